#pragma once
// TFMovimentoConta ("Conta corrente"): one account's movement, a page of the main window. The
// search, opening balance, retention and subtotals are MovimentoConta's (movimentoconta.h); this
// form holds the controls.

#include "accounts/movimentoconta.h"
#include "accounts/uextratoconta.h"
#include "core/buscapessoa.h"
#include "core/memdataset.h"

#include <QWidget>
#include <functional>

class EditData;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class TGradeDados;

class TFMovimentoConta : public QWidget {
    Q_OBJECT
public:
    explicit TFMovimentoConta(QWidget* parent = nullptr);
    ~TFMovimentoConta() override;

    MemDataSet sqlconta;
    TGradeDados* DBGrid1 = nullptr;
    QLineEdit* ecodigo = nullptr;
    QLineEdit* enome = nullptr;
    EditData* dtinicio = nullptr;
    EditData* dtfinal = nullptr;
    QComboBox* cbTipo = nullptr;
    QComboBox* cbMoeda = nullptr;
    QCheckBox* ckEstornos = nullptr;
    QPushButton* bPesquisar = nullptr;
    QPushButton* bExtrato = nullptr;
    QPushButton* bLancamento = nullptr;
    QPushButton* bFechamento = nullptr;
    QPushButton* bRemessa = nullptr;
    QPushButton* bSair = nullptr;
    QLabel* lblRegistros = nullptr;
    QLineEdit *eAnteriorR = nullptr, *eDebitosR = nullptr, *eCreditosR = nullptr, *eSaldoR = nullptr,
              *ePeriodoR = nullptr;
    QLineEdit *eAnteriorF = nullptr, *eDebitosF = nullptr, *eCreditosF = nullptr, *eSaldoF = nullptr,
              *ePeriodoF = nullptr;
    QLineEdit* eMFino = nullptr;
    QWidget* pResultado = nullptr;
    QLineEdit* eTotal = nullptr;
    QLineEdit* eMGrama = nullptr;

    void LocalizaConta();
    void BuscaConta(bool coresTitulos);
    void AtualizaPesquisa();
    void Lancamento();
    void Fechamento();
    void Remessa();

    // "Extrato": the statement of the last search's account, by its kind; the kind's dialog comes
    // back after each print until "&Sair".
    void bextratoClick();
    void ExtratoCliente();
    void ExtratoFuncionario();
    void ExtratoDespesa();
    void ExtratoBanco();
    // Prints the statement with opcoesExtrato and, with WhatsApp, sends its PDF.
    virtual void EnviaExtratoWhatsApp();
    OpcoesExtrato opcoesExtrato;
    // Shows a statement dialog modally (tests script it); by default exec().
    std::function<int(QDialog&)> exibeDialogoExtrato;
    // Sends a statement's PDF with the initial message (tests script it); by default the program's
    // WhatsApp send flow.
    std::function<void(const QString& pdf, const QString& mensagem)> enviaWhatsApp;

    // The main window's "Conta Corrente" enabled state (the posting right); set by the opener.
    std::function<bool()> podeLancar;
    // Opens the posting dialog modally (tests replace it): group, then the presets.
    struct AberturaLancamento {
        int tipoConta = 0;
        QString codigoConta, codCliente, nomeCliente, codCredito, nomeCredito, titulo;
        bool operacaoFixa = false, limpaHistorico = false, focoTipo = false;
    };
    std::function<void(TFMovimentoConta&, const AberturaLancamento&)> abreLancamento;

    const TRetPessoa& conta() const { return conta_; }
    const ParametrosMovimentoConta& ultimaBusca() const { return busca_; }
    // The account of the last search (the code box may show another since).
    const TRetPessoa& contaPesquisada() const { return contaBusca_; }
    const ResultadoMovimentoConta& resultado() const { return resultado_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void montaTela();
    void mostraTotais();
    void FormClose();
    void extratoConta(const QString& tipo);
    TRetPessoa conta_;
    ParametrosMovimentoConta busca_;
    TRetPessoa contaBusca_;
    ResultadoMovimentoConta resultado_;
    bool mostrado_ = false;
    bool fechado_ = false;
};

// Registers the screen on the main window's "Conta corrente" page action.
void RegistraTelaMovimentoConta();
