#pragma once
// TFpesqConta ("Caixa Dinheiro"): the money cash book, a page of the main window. The search, the
// opening balance and the subtotals are CaixaDinheiro's (caixadinheiro.h); the row actions are
// AcoesLancamento's; this form holds the controls. "Imprimir" opens TFextratocaixa, which prints
// the cash statement from this screen's rows without touching the grid.

#include "accounts/caixadinheiro.h"
#include "core/memdataset.h"
#include "core/ui/paginakit.h"

#include <QDate>
#include <QElapsedTimer>
#include <QWidget>
#include <functional>

class EditData;
class EditMaiusculo;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class TGradeDados;

class TFpesqConta : public PaginaFechavel<QWidget> {
    Q_OBJECT
public:
    explicit TFpesqConta(QWidget* parent = nullptr);
    ~TFpesqConta() override;

    MemDataSet sqlconta;
    TGradeDados* Grid = nullptr;
    EditData* datacaixa = nullptr;
    EditData* datafinal = nullptr;
    QStackedWidget* caixaLocaliza = nullptr;
    EditMaiusculo* elocTexto = nullptr;
    QLineEdit* elocData = nullptr;
    QLabel* lblFiltro = nullptr;
    QPushButton* bPesquisar = nullptr;
    QPushButton* bImprimir = nullptr;
    QPushButton* bLancamento = nullptr;
    QPushButton* bSair = nullptr;
    QLineEdit* eSaldoAnteriorR = nullptr;
    QLineEdit* eDebitosR = nullptr;
    QLineEdit* eCreditosR = nullptr;
    QLineEdit* eSaldoR = nullptr;
    QLineEdit* eSaldoAnteriorF = nullptr;
    QLineEdit* eDebitosF = nullptr;
    QLineEdit* eCreditosF = nullptr;
    QLineEdit* eSaldoF = nullptr;
    QLabel* lblTempo = nullptr;
    QLabel* lblRegistros = nullptr;
    QMenu* PopupMenu1 = nullptr;

    // The search; `coresTitulos` repaints the sort title.
    void Buscaconta(bool coresTitulos);
    // The posting dialog's refresh: the search, then the cursor on UltimoIdConta (else the last row).
    // Shows its own error.
    void AtualizaPesquisa();
    void DeletaConta();
    void EstonaConta();
    void EditaConta();
    void Lancamento();
    void Imprimir();
    void ImprimeRecibo(bool whatsApp, bool editaLayout);
    void ConfigurarColunas();

    // The totals of the last search and the period it covered (the print's).
    const TotaisExtrato& totais() const { return totais_; }
    QDate inicioBusca() const { return inicioBusca_; }
    QDate fimBusca() const { return fimBusca_; }
    const ParametrosCaixaDinheiro& parametros() const { return parametros_; }
    // IDCONTA of the current row, empty when none.
    QString idAtual() const;

    // The main window's "Conta Corrente" enabled state (the posting right); set by the opener.
    std::function<bool()> podeLancar;
    // What the dialogs run modally (tests replace them): the posting dialog and the statement.
    std::function<void(TFpesqConta&, const QString& codigo, const QString& idConta)> abreLancamento;
    std::function<void(TFpesqConta&)> abreExtrato;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void FormShow() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void montaTela();
    EstadoPagina estado() const;
    void FormClose() override;
    void ordena(const QString& campo, const QString& direcao);
    void localiza();
    void atualizaCaixaLocaliza();
    void mostraTotais();

    TotaisExtrato totais_;
    ParametrosCaixaDinheiro parametros_;
    QDate inicioBusca_;
    QDate fimBusca_;
};

QWidget* CriaPesqConta(QWidget* parent);
// Plugs the screen into the main window's "Caixa Dinheiro" (actP002).
void RegistraTelaPesqConta();
