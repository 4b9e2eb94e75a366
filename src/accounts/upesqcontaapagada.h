#pragma once
// TFpesqcontaapagada ("Contas apagadas"): the archive copies of deleted postings, by account, kind,
// currency and posting or deletion date, with their totals, and the statement of the listed rows
// through TFextratoclienteapagado ("Extrado conta cliente apagado"). Modal, from the main window's
// "Contas Apagadas" (actK014). The query and the totals are ContasApagadas's (contasapagadas.h).
//
// An archived posting is no live posting: its id may since have been drawn again for another
// posting in CONTA. "Apagar" and the receipt items therefore never hand it to the posting deletion
// or the receipt printer; they say the posting is not there.

#include "accounts/contasapagadas.h"
#include "core/memdataset.h"
#include "core/ui/paginakit.h"

#include <QDialog>
#include <functional>

class EditData;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class TCaixaLocaliza;
class TGradeDados;

// The statement's choices (TFextratoclienteapagado).
struct OpcoesExtratoApagado {
    int totais = 0;   // 0 "Todos", 1 "Real", 2 "Ouro"
    int subTotal = 0; // 0 "Real", 1 "Fino" (counts only with "Todos")
    bool preco = true; // "Mostra preço do mil ?" "Sim"
    bool editar = false;
    bool somentePdf = false; // "Exportar PDF"
    bool whatsApp = false;
    QString codConta, nomeConta, dataIni, dataFin;
};

// Prints "extratocontapagado.lrf" from the visible rows of `linhas` (the grid's order and filter)
// with the totals `t`. With WhatsApp the PDF "CONTA_APAGADO_" + account of the PDF folder is handed
// to `enviaWhatsApp`. `arquivoPdf` (tests) writes that file and shows nothing. Errors are raised
// again as "Erro: " + message.
bool ImprimeExtratoContaApagada(const MemDataSet& linhas, const TotaisContasApagadas& t,
                                const OpcoesExtratoApagado& o,
                                const std::function<void(const QString& pdf)>& enviaWhatsApp = {},
                                const QString& arquivoPdf = {});

class TFpesqcontaapagada : public PaginaFechavel<QDialog> {
    Q_OBJECT
public:
    explicit TFpesqcontaapagada(QWidget* parent = nullptr);
    ~TFpesqcontaapagada() override;

    MemDataSet sqlconta;
    QLineEdit* ecod = nullptr;
    QLineEdit* edNome = nullptr;
    EditData* dtinicio = nullptr;
    EditData* dtfinal = nullptr;
    QComboBox* cbTipo = nullptr;
    QComboBox* cbMoeda = nullptr;
    QComboBox* cbDataFiltro = nullptr;
    TCaixaLocaliza* caixaLocaliza = nullptr;
    QLabel* lblFiltro = nullptr;
    QPushButton* bPesquisar = nullptr;
    QPushButton* bExtrato = nullptr;
    QPushButton* bSair = nullptr;
    TGradeDados* DBGrid1 = nullptr;
    QLabel* lblRegistros = nullptr;
    QLineEdit *eDebitosR = nullptr, *eCreditosR = nullptr, *eSaldoR = nullptr, *eSaldoPeriodoR = nullptr;
    QLineEdit *eDebitosF = nullptr, *eCreditosF = nullptr, *eSaldoF = nullptr, *eSaldoPeriodoF = nullptr;
    QMenu* PopupMenu1 = nullptr;

    void BuscaConta(bool corTitulos);
    void Extrato();
    void Apagar();
    void ImprimeRecibo();
    void LocalizaConta();
    const TotaisContasApagadas& totais() const { return totais_; }
    const FiltroContasApagadas& ultimaBusca() const { return ultima_; }
    const QString& nomeUltimaBusca() const { return nomeBusca_; }
    // The statement dialog (tests replace it).
    std::function<void(TFpesqcontaapagada&)> abreExtrato;
    std::function<void(const QString& pdf)> enviaWhatsApp;

protected:
    void FormShow() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void ordena(const QString& campo, const QString& direcao);
    void localiza();
    void mostraCaixaLocaliza();
    void mostraTotais();
    void FormClose() override;
    TotaisContasApagadas totais_;
    FiltroContasApagadas ultima_;
    QString nomeBusca_;
    bool buscou_ = false;
    bool codEntrou_ = false;
};

class TFextratoclienteapagado : public QDialog {
    Q_OBJECT
public:
    explicit TFextratoclienteapagado(TFpesqcontaapagada& tela, QWidget* parent = nullptr);

    QRadioButton *rdTodos = nullptr, *rdReal = nullptr, *rdOuro = nullptr;
    QWidget* grupoSubTotal = nullptr;
    QRadioButton *rdSubReal = nullptr, *rdSubFino = nullptr;
    QRadioButton *rdPrecoSim = nullptr, *rdPrecoNao = nullptr;
    QCheckBox* chkWhatsApp = nullptr;
    QPushButton* bEditar = nullptr;
    QPushButton* BREIMPRIMIR = nullptr;
    QPushButton* bExportarPDF = nullptr;
    QPushButton* BSAIR = nullptr;

    void BREIMPRIMIRClick(QPushButton* origem);

private:
    TFpesqcontaapagada& tela_;
};

// Plugs the window into the main window's "Contas Apagadas" (actK014).
void RegistraTelaContasApagadas();
