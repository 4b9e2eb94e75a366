/*
 * Two screens list the assays of a period in a grid, each with a totals panel from
 * TotaisMovimentoTela: one for melted gold and one for unmelted gold. On the melted screen,
 * Pesquisar checks the dates, refuses periods with days lacking a quote, and searches. It then
 * computes the totals, adding the retention from the closing price only when retention is shown,
 * and loads the period's deleted assays. The report and the reprint then use those results. The
 * quote buttons open the quote dialog and search again when it is confirmed.
 */
#include "gold/UFanalize_movimento.h"

#include "core/formato.h"
#include "core/parametrosempresa.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/gradedados.h"
#include "core/ui/paginakit.h"
#include "core/ui/uticketimp.h"
#include "gold/relatorioanalise.h"
#include "gold/uanlizecotacao.h"
#include "shell/paginaprincipal.h"
#include "shell/trataexcecao.h"
#include "shell/uprincipal.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString MascaraReal = u"R$ ,0.00;-R$ ,0.00"_s;
const QString MascaraTeor = u"% ,0.00;-% ,0.00"_s;
// The weights of the movement lists: "Peso Real", wider than the catalogue's.
const QList<ColunaGrade> PesoMovimento{{u"PESOREAL"_s, u"Peso Real"_s, 75, u"#,##0.00"_s}};

// A company parameter as trimmed text, read from DM().qrParametros.
QString parametro(const char* nome) {
    return DM().qrParametros.texto(QString::fromLatin1(nome)).trimmed();
}

// The totals panel: label over field, left to right, each box wide enough for the widest amount
// in its format ("R$" money, "KG" weights).
QLineEdit* total(QGridLayout* g, int linha, int coluna, const char* nome, const QString& rotulo, QWidget* pai,
                 const QString& amostra, QLabel** etiqueta = nullptr) {
    // The label sits in the given cell, above its field. So the widget at (linha, coluna) is the
    // label, and the cast gives null for anything else.
    QLineEdit* e = TotalComTitulo(g, linha, coluna, QString::fromLatin1(nome), rotulo, pai, amostra);
    if (etiqueta)
        *etiqueta = qobject_cast<QLabel*>(g->itemAtPosition(linha, coluna)->widget());
    return e;
}

} // namespace

// Five boxes in row 0, columns 0 to 4; callers stretch column 5 to keep them packed to the left.
void TotaisMovimentoTela::criaTotais(QGridLayout* g, const QString& tituloPeso, QWidget* pai) {
    // The average is shown in "R$" or in "KG" by the screen: room for the wider of the two.
    eFinoMedio = total(g, 0, 0, "eFinoMedio", u"Fino Médio:"_s, pai, AmostraTotalFino);
    eTeorMedio = total(g, 0, 1, "eTeorMedio", u"Teor Médio:"_s, pai, AmostraTotal);
    ePesoTotal = total(g, 0, 2, "ePesoTotal", tituloPeso, pai, AmostraTotalFino);
    eTotalFino = total(g, 0, 3, "eTotalFino", u"Total de Fino:"_s, pai, AmostraTotalFino);
    eTotalPago = total(g, 0, 4, "eTotalPago", u"Total Pago:"_s, pai, AmostraTotalReais);
}

void TotaisMovimentoTela::mostraTotais(const TotaisMovimento& t) const {
    // The total of fino follows the session's mask when one is set, else MascaraTotalFino.
    const QString fino = sessao().MascaraFino.isEmpty() ? MascaraTotalFino : sessao().MascaraFino;
    eFinoMedio->setText(ptbr::formataMascara(t.finoMedio, MascaraReal));
    eTeorMedio->setText(ptbr::formataMascara(t.teorMedio, MascaraTeor));
    ePesoTotal->setText(ptbr::formataMascara(t.pesoTotal, MascaraTotalFino));
    eTotalFino->setText(ptbr::formataMascara(t.totalDeFino, fino));
    eTotalPago->setText(ptbr::formataMascara(t.totalPago, MascaraReal));
}

// ---- Melted gold

TFanalize_movimento::TFanalize_movimento(QWidget* parent) : TelaRelatorioAnalises(parent) {
    setObjectName(u"Fanalize_movimento"_s);
    setWindowTitle(u"Movimento de Análise de ouro queimado"_s);
    cbgarimpo = lista(u"cbgarimpo"_s, u"&Garimpo"_s, 160);
    cbnome = lista(u"cbnome"_s, u"&Cliente"_s, 160);
    criaWhatsApp();
    linhaFiltros()->addStretch(1);
    botoes({{&BitBtn2, u"BitBtn2"_s, u"&Pesquisar"_s}, {&breimpresssao, u"breimpresssao"_s, u"Re-&Imprimir"_s}});
    criaBotoesRelatorio();
    botoes({{&bCotacao, u"bCotacao"_s, u"C&otação"_s}, {&bFechamento, u"bFechamento"_s, u"Cotação Fec&hamento"_s}});
    BitBtn3 = botaoSair(u"BitBtn3"_s, u"&Sair"_s);

    auto* g = new QGridLayout;
    criaTotais(g, u"Peso Total:"_s, this);
    // Seven boxes of 13-digit amounts do not fit the window's width in one line: the informed
    // total and the retention start a second one.
    eTotalInformado = total(g, 2, 0, "eTotalInformado", u"Total Informado:"_s, this, AmostraTotalReais);
    // With each label above its field, the first line of totals fills rows 0 and 1, so the second
    // line starts at row 2.
    eRetencao = total(g, 2, 1, "eRetencao", u"Retenção"_s, this, AmostraTotalReais, &lbRetencao);
    lbRetencao->setObjectName(u"lbRetencao"_s);
    g->setColumnStretch(5, 1);
    raiz()->addLayout(g);

    // Opens the quote dialog modally in the given mode (callers use 0 and 2). Tag starts at 0, so
    // the result is true only when the dialog set it to 1.
    abreCotacao = [this](int modo) {
        Tfanlizecotacao d(this);
        d.TipoCotacao = modo;
        d.setProperty("Tag", 0);
        d.exec();
        return d.Tag() == 1;
    };
    imprimeTicket = [](const QString& id) { ImprimeTicketAnalise(true, false, false, id, false); };

    connect(BitBtn2, &QPushButton::clicked, this, Protege([this] { BitBtn2Click(); }));
    connect(breimpresssao, &QPushButton::clicked, this, Protege([this] { breimpresssaoClick(); }));
    connect(bCotacao, &QPushButton::clicked, this, Protege([this] { bCotacaoClick(); }));
    connect(bFechamento, &QPushButton::clicked, this, Protege([this] { bFechamentoClick(); }));
    // Accepting a grid row reprints that row's ticket.
    connect(DBGrid1, &TGradeDados::linhaAceita, this, Protege([this] { breimpresssaoClick(); }));
}

bool TFanalize_movimento::mostraRetencao() const {
    return parametro("MOSTRARETENCAOANALISE") == u"S";
}

void TFanalize_movimento::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!e->spontaneous())
        Protegido([this] { FormShow(); });
}

// Runs on every program-started show: both dates return to the session's posting date, and the two
// lists are read again.
void TFanalize_movimento::FormShow() {
    const Sessao& s = sessao();
    edtInicial->defineData(s.DataLancamento);
    edtFinal->defineData(s.DataLancamento);
    db::Transaction& t = DM().trans();
    cbgarimpo->clear();
    cbgarimpo->addItems(ListaAnalises::Garimpos(t));
    cbnome->clear();
    cbnome->addItems(ListaAnalises::Clientes(t));
    const bool cotacao = UtilizaCotacaoAnalise();
    bCotacao->setVisible(cotacao);
    // The price column is PRECOFINO when quotes are in use, else PRECOMIL.
    colunas(ColunasAnalise({u"DATA"_s, u"PESOREAL"_s, u"PRECOGRAMA"_s, u"TOTALPAGO"_s,
                            cotacao ? u"PRECOFINO"_s : u"PRECOMIL"_s, u"TEOR"_s, u"PESOFINO"_s, u"TOTALINFORMADO"_s,
                            u"CLIENTE"_s, u"GARIMPO"_s, u"USUARIO"_s},
                           {}, PesoMovimento));
    // Needs both the parameter set to "S" and the user's permission; the closing-quote button
    // appears and hides with the retention.
    const bool retencao = mostraRetencao() && s.LibVisualizaRetencao;
    lbRetencao->setVisible(retencao);
    eRetencao->setVisible(retencao);
    bFechamento->setVisible(retencao);
    edtInicial->setFocus();
}

// Returns false without searching when a date is bad or missing, or when a day of the period has
// no quote. For example, a period with two days lacking a quote lists those two days and leaves
// the grid as it was.
bool TFanalize_movimento::BitBtn2Click() {
    const Sessao& s = sessao();
    db::Transaction& t = DM().trans();
    if (!t.isActive())
        t.start();
    if (!DatasValidas(this))
        return false;
    for (EditData* d : {edtInicial, edtFinal})
        if (!d->data().isValid()) {
            MsgAtencao(u"Data não informada !"_s, u"Atenção"_s);
            d->setFocus();
            return false;
        }
    // The assay state comes from the session's MostraAvulsoFechamento; the period and the two
    // lists then narrow the filter.
    FiltroAnalises f = FiltroAnalises::daSessao(s, EstadoMovimento(s.MostraAvulsoFechamento));
    f.inicio = edtInicial->data();
    f.fim = edtFinal->data();
    f.garimpo = cbgarimpo->currentText();
    f.cliente = cbnome->currentText();
    const bool cotacao = UtilizaCotacaoAnalise();
    if (cotacao) {
        const QList<QDate> datas = ListaAnalises::DatasSemCotacao(t, f);
        if (!datas.isEmpty()) {
            MsgAtencao(ListaAnalises::MensagemSemCotacao(datas), u"Atenção"_s);
            return false;
        }
    }
    busca(f);
    // The closing price counts only when retention is shown; otherwise zero is passed.
    totais_ = CalculaTotaisMovimento(
        qrtickets, cotacao, mostraRetencao() ? DM().qrParametros.decimal(u"PRECO_FECHAMENTO"_s) : Decimal(0));
    mostraTotaisMovimento();
    // The deleted assays of the period for the report's second page (everyone's).
    FiltroAnalises apagadas = f;
    apagadas.apagadas = true;
    apagadas.codUsuario.clear();
    try {
        ListaAnalises::Busca(t, qrticketsApagados, apagadas, s.MascaraFino);
        // commitRetaining keeps the transaction open for later searches. On any failure the
        // transaction is rolled back and the exception goes on to the caller.
        t.commitRetaining();
    } catch (...) {
        if (t.isActive())
            t.rollbackRetaining();
        throw;
    }
    // With results, the first row becomes current, ready for a reprint.
    if (!qrtickets.vazio())
        DBGrid1->defineLinhaAtual(0);
    return true;
}

void TFanalize_movimento::mostraTotaisMovimento() {
    mostraTotais(totais_);
    eTotalInformado->setText(ptbr::formataMascara(totais_.totalInformado, MascaraReal));
    eRetencao->setText(ptbr::formataMascara(totais_.retencao, MascaraReal));
}

// Does nothing when no row is current; afterwards the grid gets the focus back.
void TFanalize_movimento::breimpresssaoClick() {
    const QString id = idAtual();
    if (id.isEmpty())
        return;
    imprimeTicket(id);
    DBGrid1->setFocus();
}

// Filters are taken as the widgets read now, but the totals come from the last Pesquisar.
void TFanalize_movimento::relatorio(bool editar) {
    DadosRelatorioMovimento d;
    d.inicio = edtInicial->data();
    d.fim = edtFinal->data();
    d.cliente = cbnome->currentText();
    d.garimpo = cbgarimpo->currentText();
    d.utlCotacao = parametro("UTILIZACOTACAOANALIZE");
    d.finoMedio = totais_.finoMedio;
    d.teorMedio = totais_.teorMedio;
    d.totalFino = totais_.totalDeFino;
    d.pesoTotal = totais_.pesoTotal;
    d.totalPago = totais_.totalPago;
    ImprimeMovimentoAnalise(qrtickets, qrticketsApagados, d, opcoesRelatorio(editar));
}

void TFanalize_movimento::bCotacaoClick() {
    if (abreCotacao(0))
        BitBtn2Click();
}

// The company parameters are reloaded before the search, so it reads PRECO_FECHAMENTO afresh.
void TFanalize_movimento::bFechamentoClick() {
    if (!abreCotacao(2))
        return;
    parametros::CarregaParametros(DM(), sessao());
    BitBtn2Click();
}

// ---- Unmelted gold

TFanalize_movourinho::TFanalize_movourinho(QWidget* parent) : TelaAnalises(parent) {
    setObjectName(u"Fanalize_movourinho"_s);
    setWindowTitle(u"Movimento de analize de ouro não queimado"_s);
    linhaFiltros()->addStretch(1);
    botoes({{&BitBtn2, u"BitBtn2"_s, u"&Pesquisar"_s}, {&breimpresssao1, u"breimpresssao1"_s, u"&Imprimir"_s}});
    BitBtn3 = botaoSair(u"BitBtn3"_s, u"&Sair"_s);
    colunas(ColunasAnalise({u"DATA"_s, u"PESOREAL"_s, u"PRECOGRAMA"_s, u"TOTALPAGO"_s, u"PRECOFINO"_s, u"PRECOMIL"_s,
                            u"TEOR"_s, u"PESOFINO"_s, u"CLIENTE"_s, u"GARIMPO"_s, u"USUARIO"_s},
                           {{u"DATA"_s, u"DATA"_s}}, PesoMovimento));
    auto* g = new QGridLayout;
    criaTotais(g, u"Peso Total"_s, this);
    g->setColumnStretch(5, 1);
    raiz()->addLayout(g);
    connect(BitBtn2, &QPushButton::clicked, this, Protege([this] { BitBtn2Click(); }));
    // Imprimir only closes the screen with accept.
    connect(breimpresssao1, &QPushButton::clicked, this, &QDialog::accept);
}

void TFanalize_movourinho::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (e->spontaneous())
        return;
    // The period is set to today on each program-started show.
    datasDeHoje();
    edtInicial->setFocus();
}

// Unmelted assays of the period: no quote check, and a zero closing price, so there is no
// retention.
void TFanalize_movourinho::BitBtn2Click() {
    FiltroAnalises f = filtroPeriodo(EstadoAnalise::NaoFundida);
    busca(f);
    totais_ = CalculaTotaisMovimento(qrtickets, false, Decimal(0));
    mostraTotais(totais_);
}

// Registers the melted screen under actR007 and the unmelted one under actR011.
void RegistraTelasMovimentoAnalise() {
    RegistraPagina<TFanalize_movimento>(u"actR007"_s);
    RegistraPagina<TFanalize_movourinho>(u"actR011"_s);
}
