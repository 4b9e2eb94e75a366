#pragma once
// What the employee and expense account pages share: the account box with its lookup and picker,
// the two dates, "Tipo" and "Moeda", "Enviar WhatsApp?", the buttons, the grid, the bottom panel,
// the key walk and the INI state. Each page gives its search (pesqcontacasa.h), its statement and
// its posting dialog.
//
// Keys: Enter on "Pesquisar" searches, on "Extrato" prints, in an empty account box opens the
// account picker, elsewhere moves on; Esc in the account box closes the page, in the end date goes
// to the start date, in the start date to the account box, elsewhere one field back.

#include "accounts/extrato.h"
#include "accounts/pesqcontacasa.h"
#include "core/memdataset.h"
#include "core/ui/paginakit.h"

#include <QDate>
#include <QWidget>
#include <functional>
#include <memory>

class EditData;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class TGradeDados;

class TelaContaCasa : public PaginaFechavel<QWidget> {
    Q_OBJECT
public:
    ~TelaContaCasa() override;

    MemDataSet sqlconta;
    TGradeDados* Grid = nullptr;
    QLineEdit* ecod = nullptr;
    QLineEdit* enome = nullptr;
    EditData* dtinicio = nullptr;
    EditData* dtfinal = nullptr;
    QComboBox* cbTipo = nullptr;
    QComboBox* cbMoeda = nullptr;
    QCheckBox* ckWhatsApp = nullptr;
    QPushButton* bPesquisar = nullptr;
    QPushButton* bLancamento = nullptr;
    QPushButton* bExtrato = nullptr;
    QPushButton* bEditarLayout = nullptr;
    QPushButton* bSair = nullptr;
    QLineEdit *eSaldoAnteriorR = nullptr, *eDebitosR = nullptr, *eCreditosR = nullptr, *eSaldoR = nullptr;
    QLineEdit *eSaldoAnteriorF = nullptr, *eDebitosF = nullptr, *eCreditosF = nullptr, *eSaldoF = nullptr;

    // Looks the typed code up (active, this page's kind, the company); false (after the warning,
    // the boxes cleared and the focus back) when not found.
    bool LocalizaConta();
    // The search; `coresTitulos` ("Pesquisar") also returns to the default order.
    void BuscaConta(bool coresTitulos);
    // "Extrato" (`editar`: "Editar Layout", the layout editor).
    void Extrato(bool editar);
    void Lancamento();

    const TotaisExtrato& totais() const { return totais_; }
    // The parameters of the last search (the statement's account and period).
    const ParametrosContaCasa& ultimaBusca() const { return busca_; }

    // The main window's posting action enabled state; set by the opener.
    std::function<bool()> podeLancar;
    // Opens the posting dialog modally with the account (empty when none chosen); tests replace it.
    std::function<void(TelaContaCasa&, const QString& codigo, const QString& nome)> abreLancamento;
    // Sends the statement's PDF by WhatsApp (the program's flow, empty initial message); tests
    // replace it.
    std::function<void(const QString& pdf)> enviaWhatsApp;

protected:
    struct Config {
        QString secao;          // INI section
        QString tipoConta;      // "F", "D"
        QString rotuloConta;    // "Funcionário", "Conta:"
        QString naoLocalizada;  // lookup failure
        QString semConta;       // search without account
        QString semContaExtrato;
        QString rotuloLancamento;
        QString arquivoGrade = {}; // the grid's column layout file; empty: not kept
    };
    TelaContaCasa(const Config& c, QWidget* parent);
    // Builds the controls, the grid with the page's columns.
    void montaTela();
    virtual QList<ColunaGrade> colunas() const = 0;
    // A title click: the loaded rows sorted in memory; the third step (no direction) searches again
    // in the query's order.
    virtual void ordena(const QString& campo, const QString& direcao);
    // Search checks beyond the account (the expense page's dates); false stops silently after them.
    virtual bool validaBusca() { return true; }
    virtual TotaisExtrato busca(db::Transaction& t, const ParametrosContaCasa& p) = 0;
    // The statement of the rows shown; the PDF path is empty unless sent by WhatsApp.
    virtual bool imprime(bool editar, const QString& pdf) = 0;
    virtual QString prefixoPdf() const = 0;
    virtual void depoisDaBusca() {}
    void restauraEstado();
    void mostraTotais();
    bool eventFilter(QObject* o, QEvent* e) override;
    void FormShow() override;
    void FormClose() override;

    Config cfg_;
    TotaisExtrato totais_;
    ParametrosContaCasa busca_;
    QString codigoLocalizado_;
    QString nomeBusca_; // the account name of the last search
};

// The statement of an employee ("extratofuncionario.lrf", with the TEMP_REL header row built in
// memory) or an expense account ("extratolanccontas.lrf", running subtotals over the TIPO4 "C"
// rows) from the rows `linhas` shows, in that order. Report variables: NomeRel, CodConta,
// NomeConta, DataIniLanc, DataFinlanc and the eight totals of the bottom panel. `pdf` not empty:
// the PDF is written there (no preview). Returns whether the report ran (false in the editor).
struct ExtratoContaCasa {
    const MemDataSet& linhas;
    TotaisExtrato totais;
    QString codigo;
    QString nome;
    QDate inicio;
    QDate fim;
};
bool ImprimeExtratoFuncionario(const ExtratoContaCasa& e, bool editar, const QString& pdf);
bool ImprimeExtratoDespesa(const ExtratoContaCasa& e, bool editar, const QString& pdf);

// The posting dialog of a page (`criado`, owned from here on) on the account chosen in the page,
// when there is one: code and name filled in, the focus on the posting type.
template <class Dialogo>
void AbreLancamentoNaConta(Dialogo* criado, const QString& codigo, const QString& nome) {
    std::unique_ptr<Dialogo> d(criado);
    if (!codigo.isEmpty()) {
        d->ecod->setText(codigo);
        d->Edit1->setText(nome);
        QMetaObject::invokeMethod(d->cbtipo, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
    }
    d->exec();
}
