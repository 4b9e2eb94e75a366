#pragma once
// TFlancClientes (caption "Lancamento Clientes"): the modal dialog through which every money or
// gold posting of a current account is typed: a debit, a credit or a transfer between two
// accounts, for the operations cash ("Caixa"), gold remittance ("Remessa") and closing
// ("Travamento"). The rules live in lancamento.h (arithmetic, triggers, checks) and
// gravalancamento.h (saving); this form only reads and shows.
//
// How an opener calls it:
//
//   auto* d = new TFlancClientes(opener);
//   d->TipoConta = 0;                 // account group: 0 money (main window, cash book, movement),
//                                     // 2 gold remittance, 3 gold screens, 4 closing of a client
//                                     // account, 5 closing of any other account
//   d->CodigoConta = "20";            // optional: the opener's account (preset in the destination
//                                     // for group 3; names the leg returned in UltimoIdConta)
//   d->IdContaEdicao = "123";         // optional: a stored posting to edit (closes after the save)
//   d->Tag = 1;                       // optional: 1 closes after the first successful save
//   d->OnAtualiza = [opener] { opener->AtualizaPesquisa(); };  // optional refresh, run about two
//   d->DonoTarefa = opener;           // seconds after each save by a TMyTask owned by the opener
//   d->ecodCliente->setText(...);     // optional presets (texts, read-only state, caption,
//   d->cboperacao->setCurrentIndex(...);  // operation item) before exec()
//   d->exec();
//   // sessao().UltimoIdConta names the posting last saved
//   delete d;
//
// Keyboard: Enter moves through the fields (on an empty account field it opens the account picker;
// on the history it asks "Deseja salvar o registro ?"), Esc goes back one field and, on the type
// field (on the first field that takes the focus when the type is fixed), closes the dialog.

#include "accounts/gravalancamento.h"
#include "accounts/lancamento.h"
#include "core/buscapessoa.h"
#include "core/ui/campos.h"

#include <QDialog>
#include <QPointer>
#include <functional>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;

class CodigoComNome;

class TFlancClientes : public QDialog {
    Q_OBJECT

public:
    explicit TFlancClientes(QWidget* parent = nullptr);
    ~TFlancClientes() override;

    // ---- Set by the opener
    int TipoConta = 0;
    QString IdContaEdicao;
    QString CodigoConta;
    std::function<void()> OnAtualiza;
    QPointer<QObject> DonoTarefa; // owner of the refresh task (the opener)
    int Tag = 0;

    // ---- Components
    QComboBox* cbtipo;
    QComboBox* cboperacao;
    QLabel* Label1;
    QLineEdit* ecodCliente;
    QLineEdit* eNomeCliente;
    QLabel* Label14;
    QLineEdit* ecodCredito;
    QLineEdit* enomeCredito;
    QComboBox* cbtipolanc;
    EditData* edata;
    QLabel* lbvalor;
    EditValor* evalor; // 4 decimals kept, 2 shown
    QLabel* lbbruto;
    EditValor* ebruto;
    QLabel* lbouromil;
    EditValor* eouromil;
    QLabel* lbteor;
    EditValor* eteor;
    EditValor* efino;
    QComboBox* ehistorico; // editable, its line edit an EditMaiusculo
    QLabel* lblimite;
    QLabel* lbdebito;
    QLabel* lbdebito2;
    QLabel* lbsaldo;
    QLabel* lbsituacao;
    QLabel* lbmoeda;
    QFrame* pnlTampaSaldo;
    QLabel* lbstatus;

    // ---- State
    bool EmEdicao = false;
    int LancDinheiro = 0;
    TRetPessoa ContaDebito;
    TRetPessoa ContaCredito;
    Decimal SaldoConta;
    Decimal LimiteConta;
    Decimal Disponivel;
    int MoedaSaldo = 2;
    Decimal UltimoMil;
    Decimal PrecoFechamentoLanc;
    QString UsuarioLanc;
    QDate DataDigitacaoLanc;
    QTime HorarioLanc;
    QString IdLancDebito;
    QString IdLancCredito;
    bool ReiniciaEntrada = false;
    bool Gravado = false;
    int TipoAnterior = 0;
    QString StatusTarefa;
    Registro qrContaD;
    Registro qrContaC;
    // The keys of a new posting whose save was cut by a lost connection.
    QString PendenteDebito;
    QString PendenteCredito;

    // ---- Routines
    void Incluir();
    void Cancelar();
    void LimpaCampos();
    void LeituraCampos(bool ativo);
    void tipolanca(int dinheiro);
    void ChecaCliente();
    void ChecaCredito();
    void VerificaLimite(const QString& codigo);
    void calculalancamento(int modo);
    void Gravar();
    void ConfiguraModo();
    void CarregaLancamento(const QString& idConta);
    void DefineStatus(const QString& status);
    // After an edit refused because another workstation changed the posting: the opener refreshes,
    // and the dialog shows the posting as it is now, or closes when it was deleted or reversed.
    void RecarregaEdicao();

    // A posting to edit that is gone or reversed (at another workstation) is not opened: the
    // message and Rejected.
    int exec() override;

    void cbtipoChange();
    void cbtipoEnter();
    void cbtipolancExit();
    void ecodClienteEnter();
    void ecodClienteExit(QWidget* para);
    void ecodCreditoExit(QWidget* para);
    void ehistoricoEnter();

    // The numbers of the five fields as they stand (evalor with its 4 kept places).
    ValoresLancamento valores() const;
    // The tab order of the entry (object names), which decides "backwards".
    QStringList ordemTab() const;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void focoMudou(QWidget* antes, QWidget* agora);
    void saidaNumero(EditValor* campo, QWidget* para);
    void teclaEnter(QWidget* w);
    void proximo(QWidget* w, bool frente = true);
    // The next (previous) field of the entry that can take the focus; nullptr: none.
    QWidget* vizinho(QWidget* w, bool frente) const;
    void pesquisa(QLineEdit* codigo, QLineEdit* nome, bool credito);
    void regraFoco();
    // Puts `historico` first among the histories of the combo's list (empty: only refills it).
    void lembraHistorico(const QString& historico);
    QString filtro(bool credito, bool picker) const;
    static Decimal numero(const EditValor* e) { return e->valor(); }
    static void defineNumero(EditValor* e, const Decimal& v) { e->defineValor(v); }
    static void reexibe(EditValor* e) { e->defineValor(e->valor()); }
    EditValor* campoNumerico(const QString& nome, TipoValor tipo);
    EditValor* campoValor(QWidget* w) const;
    OperacaoLanc operacao() const;
    TipoLanc tipo() const;
    bool ehOuro() const { return LancDinheiro == 0; }

    // A code typed over and left forward where the entry's own lookups stand aside (an edit): its
    // account and name only. Left back towards the type or operation, a code is not looked up.
    bool localizaNome(QLineEdit* codigo, QLineEdit* nome, bool credito);

    bool mostrado_ = false;
    bool semReinicio_ = false; // focus moved by the dialog itself: no reset of the entry
    QList<QWidget*> ordem_;
    CodigoComNome* vigiaCliente_ = nullptr;
    CodigoComNome* vigiaCredito_ = nullptr;
};

// A failed check of a save (Verifica) shown on `tela`: its message in a warning box (caption
// "Atenção"; none for a quiet check that showed its own), then the focus on the child named by
// its field. The posting dialogs built on this one show their check lists' failures so.
void MostraFalhaVerificacao(QWidget* tela, const FalhaVerificacao& falha);

// The main window's action "Conta Corrente": group 0, "Caixa" fixed, caption
// "Lancamento de Clientes".
TFlancClientes* CriaLancamentoClientes(QWidget* parent);
