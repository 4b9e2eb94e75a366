#pragma once
// TFMovimentoConta ("Conta corrente"): one account's movement, a page of the main window. The
// search, opening balance, retention and subtotals are MovimentoConta's (movimentoconta.h); this
// form holds the controls.

#include "accounts/movimentoconta.h"
#include "accounts/uextratoconta.h"
#include "core/buscapessoa.h"
#include "core/memdataset.h"
#include "core/ui/gradedados.h"
#include "core/ui/paginakit.h"

#include <QWidget>
#include <functional>

class EditData;
class EditMaiusculo;
class QAction;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class TGradeDados;

class TFMovimentoConta : public PaginaFechavel<QWidget> {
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
    QStackedWidget* caixaLocaliza = nullptr; // "Localizar:": text, or date for a date sort column
    EditMaiusculo* elocTexto = nullptr;
    QLineEdit* elocData = nullptr;
    QMenu* PopupMenu1 = nullptr;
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

    // ---- The grid's popup menu. Every action works on the account, period and filters of the
    // last search, never on what the boxes show since.
    void MarcaRegistro(); // toggles "N"/"S" on the current row (never the opening row)
    void MarcaRegistro(bool marca);
    void MarcaTodos(bool marca);
    void ImprimeRecibo(bool whatsApp, bool editaLayout);
    void EditaConta();
    void DeletaConta();
    void EstornaConta();
    void TransfereConta();
    void ExportarPlanilha();
    void CotacaoVenda();
    void CotacaoCompra();
    void VisualizaCotacoesVenda();
    void LimparFicha();
    void ZerarFicha();
    void ConfigurarColunas();
    // IDCONTA of the current row; empty when none (the opening row answers "0").
    QString idAtual() const;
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
        QString idContaEdicao; // a stored posting to edit; empty: a new one
        QString codigoConta, codCliente, nomeCliente, codCredito, nomeCredito, titulo;
        bool operacaoFixa = false, limpaHistorico = false, focoTipo = false;
    };
    std::function<void(TFMovimentoConta&, const AberturaLancamento&)> abreLancamento;
    // Runs a modal dialog of the popup actions (price, zeroing, closings list, spreadsheet export)
    // and returns its result; tests replace it to answer without a window.
    std::function<int(QDialog&)> executa;

    const TRetPessoa& conta() const { return conta_; }
    const ParametrosMovimentoConta& ultimaBusca() const { return busca_; }
    // The account of the last search (the code box may show another since).
    const TRetPessoa& contaPesquisada() const { return contaBusca_; }
    const ResultadoMovimentoConta& resultado() const { return resultado_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void FormShow() override;

private:
    void montaTela();
    EstadoPagina estado() const;
    void mostraTotais();
    void FormClose() override;
    void extratoConta(const QString& tipo);
    // Stands on posting `idConta` or, when it is gone, on its neighbour at `antes`; else (no id,
    // or neither found) on the last row.
    void posicionaId(const TGradeDados::Posicao& antes, const QString& idConta);
    void ordena();
    void localiza();
    void atualizaCaixaLocaliza();
    void aplicaCotacao(bool venda);
    TRetPessoa conta_;
    ParametrosMovimentoConta busca_;
    TRetPessoa contaBusca_; // the account of the last search
    ResultadoMovimentoConta resultado_;
};

// Registers the screen on the main window's "Conta corrente" page action.
void RegistraTelaMovimentoConta();
