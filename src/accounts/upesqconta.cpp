/*
 * Builds and drives the money cash book page. The constructor puts the company, the excluded
 * account codes and the gold-display flag into parametros_, lays out the filters, grid, totals
 * footer and context menu, and restores the saved dates and sort. Buscaconta fills sqlconta
 * through CaixaDinheiro::Busca using the grid's current sort field and direction, keeps the totals
 * and the searched period for the print, and fills the footer. Edit, delete and reverse go through
 * AcoesLancamento, then reload the rows and bring the cursor back through sessao().UltimoIdConta
 * or a grid position taken before the reload. The posting dialog and the statement run through the
 * replaceable abreLancamento and abreExtrato functions.
 */
#include "accounts/upesqconta.h"

#include "accounts/acoeslancamento.h"
#include "accounts/paginasconta.h"
#include "accounts/uFextratocaixa.h"
#include "accounts/ulancclientes.h"
#include "core/buscapessoa.h"
#include "core/formato.h"
#include "core/mensagens.h"
#include "core/servicosconta.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/configuracolunas.h"
#include "core/ui/gradedados.h"
#include "core/ui/paginakit.h"
#include "core/ui/uticketimp.h"
#include "shell/trataexcecao.h"
#include "shell/paginaprincipal.h"
#include "shell/uprincipal.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTime>
#include <QVBoxLayout>

namespace {

// Section of the saved page state (dates and sort) and the file of the grid's column layout; the
// constructor restores both through estado() and FormClose saves them under the same names.
const QString Secao = QStringLiteral("PesqConta");
const QString ArquivoGrade = QStringLiteral("GridPesqConta");

// The filter field of a sort column: the credit and debit columns search the amount.
QString campoFiltro(const QString& campo) {
    // The name is compared upper-cased, so any case maps: a sort on CREDITOR or debito filters and
    // locates on VALOR, while DATA stays DATA.
    const QString c = campo.toUpper();
    if (c == u"CREDITOR" || c == u"DEBITOR" || c == u"CREDITO" || c == u"DEBITO")
        return QStringLiteral("VALOR");
    return c;
}

// Default abreLancamento. It builds the posting dialog for this page and, when no idConta is given
// (a new posting from the Lançamento button), makes it a simple posting before running it modally.
void abreLancamentoPadrao(TFpesqConta& tela, const QString& codigo, const QString& idConta) {
    TFlancClientes d(&tela);
    LancamentoDaPagina(d, tela, 0, codigo, idConta);
    if (idConta.isEmpty())
        LancamentoSimples(d);
    d.exec();
}

} // namespace

QWidget* CriaPesqConta(QWidget* parent) {
    return new TFpesqConta(parent);
}

void RegistraTelaPesqConta() {
    // actP002 opens the page; actL002 is the posting action paired with it.
    RegistraPaginaComLancamento<TFpesqConta>(QStringLiteral("actP002"), QStringLiteral("actL002"));
}

TFpesqConta::TFpesqConta(QWidget* parent) : PaginaFechavel(parent) {
    setObjectName(QStringLiteral("FpesqConta"));
    setWindowTitle(QStringLiteral("Caixa Dinheiro"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Both dialog openers are set before montaTela, so the buttons and menu items connected there
    // always have something to call; either can be replaced afterwards.
    abreLancamento = abreLancamentoPadrao;
    abreExtrato = [](TFpesqConta& t) {
        TFextratocaixa d(t, &t);
        d.exec();
    };
    parametros_.codEmpresa = sessao().CodEmpresa;
    // The session value is trimmed before it is split into codes, so stray spaces around it don't
    // form a bad code.
    parametros_.contasExcluidas = CodigosContaLista(sessao().ContaRemessaOuro.trimmed());
    // Gold is shown unless the parameter is exactly "N"; an empty value keeps it shown.
    parametros_.mostraOuro = DM().qrParametros.texto(QStringLiteral("MOSTRAOURO_CAIXA_DH")) != u"N";
    montaTela();
    // The saved dates are read with the sort state; the server date replaces them when shown.
    RestauraPagina(Grid, estado(), QStringLiteral("DATA"), false);
}

EstadoPagina TFpesqConta::estado() const {
    return {Secao, ArquivoGrade, {datacaixa, datafinal}};
}

TFpesqConta::~TFpesqConta() {
    fechaPagina();
}

void TFpesqConta::montaTela() {
    KitPagina kit(this);
    datacaixa = kit.data(QStringLiteral("datacaixa"), QStringLiteral("Data Inicial:"));
    datafinal = kit.data(QStringLiteral("datafinal"), QStringLiteral("Data Final:"));
    const KitPagina::Localiza loc = kit.localiza();
    caixaLocaliza = loc.caixa;
    elocTexto = loc.texto;
    elocData = loc.data;
    caixaLocaliza->setMinimumWidth(160);
    lblFiltro = new QLabel(this);
    lblFiltro->setObjectName(QStringLiteral("lblFiltro"));
    // Row 2, column 2 of the filter grid, spanning three columns.
    kit.filtros()->addWidget(lblFiltro, 2, 2, 1, 3);
    kit.botoes({{&bPesquisar, QStringLiteral("bPesquisar"), QStringLiteral("Pesquisar")},
                {&bImprimir, QStringLiteral("bImprimir"), QStringLiteral("Imprimir")},
                {&bLancamento, QStringLiteral("bLancamento"), QStringLiteral("Lançamento")},
                {&bSair, QStringLiteral("bSair"), QStringLiteral("Sair")}});
    kit.fechaFiltros();

    Grid = kit.grade(QStringLiteral("Grid"));
    // The second list renames SUBTOTALR and IDCONTA; the third gives NOME and SUBTOTALF a title
    // and width, and SUBTOTALF a number mask.
    const QList<ColunaGrade> colunas = ColunasLancamento(
        {"TIPO1", "TIPO2", "TRANSFERENCIA", "DATA", "CODIGO", "NOME", "LOOKHISTORICO", "CREDITOR", "DEBITOR",
         "SUBTOTALR", "MIL", "BRUTO", "TEOR", "FINO", "DATADIGITACAO", "USUARIO", "IDCONTA", "ESTORNADO",
         "ORIGEM_CONTA", "SUBTOTALF"},
        {{QStringLiteral("SUBTOTALR"), QStringLiteral("SubTotal R")}, {QStringLiteral("IDCONTA"), QStringLiteral("Id.Lanc")}},
        {{"NOME", "Destino", 180}, {"SUBTOTALF", "SubTotal F", 90, "#,##0.00"}});
    // The structure comes from the query; an empty search gives the grid its columns at once.
    Grid->defineDados(&sqlconta, colunas);
    // Fields CaixaDinheiro lists as unsortable get no title-click sort.
    Grid->ignoraOrdenacao(CaixaDinheiro::CamposSemOrdenacao());
    // A title click doesn't sort the loaded rows: ordena runs the search again, and Buscaconta
    // takes the sort from the grid's campoIndex and orderBy.
    Grid->defineOrdenador([this](const QString& campo, const QString& direcao) {
        ConsultaProtegida([&] { ordena(campo, direcao); });
    });
    // Lets eventFilter see the grid's keys, so Delete on the grid deletes the current posting.
    Grid->installEventFilter(this);

    kit.amostrasRealFino(AmostraTotalReais, AmostraTotalFino);
    const KitPagina::TotaisRealFino totais = kit.totaisRealFino(TitulosSaldo(), NomesSaldo());
    QGridLayout* rodape = totais.layout;
    // Order follows TitulosSaldo/NomesSaldo: opening balance, debits, credits, balance; the first
    // list is the real row, the second the fino row.
    totais.atribui({&eSaldoAnteriorR, &eDebitosR, &eCreditosR, &eSaldoR},
            {&eSaldoAnteriorF, &eDebitosF, &eCreditosF, &eSaldoF});
    lblTempo = new QLabel(QStringLiteral("Tempo "), this);
    lblTempo->setObjectName(QStringLiteral("lblTempo"));
    lblRegistros = new QLabel(QStringLiteral("Registros "), this);
    lblRegistros->setObjectName(QStringLiteral("lblRegistros"));
    rodape->addWidget(lblTempo, 1, 5);
    rodape->addWidget(lblRegistros, 2, 5);
    // Column 6 takes the spare width, so the time and record labels stay in column 5 next to the
    // totals.
    rodape->setColumnStretch(6, 1);

    PopupMenu1 = MenuDaGrade(Grid, this);
    const auto item = [&](const QString& nome, const QString& texto, std::function<void()> f) {
        return ItemMenu(PopupMenu1, nome, texto, std::move(f));
    };
    item(QStringLiteral("ImprimirRecibo"), QStringLiteral("Imprimir Recibo"), [this] { ImprimeRecibo(false, false); });
    item(QStringLiteral("EnviarWhatsAppRecibo"), QStringLiteral("Enviar WhatsApp Recibo"),
         [this] { ImprimeRecibo(true, false); });
    QAction* layout = item(QStringLiteral("EditarLayoutRecibo"), QStringLiteral("Editar Layout Recibo"),
                           [this] { ImprimeRecibo(false, true); });
    // Only ADMIN gets the layout editor enabled; ImprimeRecibo checks the user again before
    // opening it.
    layout->setEnabled(sessao().NomeUsuario == u"ADMIN");
    if (!layout->isEnabled())
        layout->setToolTip(QStringLiteral("Somente o usuário ADMIN edita o layout do recibo."));
    PopupMenu1->addSeparator();
    item(QStringLiteral("Editar"), QStringLiteral("Editar"), [this] { EditaConta(); });
    item(QStringLiteral("Apagar"), QStringLiteral("Apagar"), [this] { DeletaConta(); });
    item(QStringLiteral("Estornar"), QStringLiteral("Estornar"), [this] { EstonaConta(); });
    PopupMenu1->addSeparator();
    item(QStringLiteral("ConfigurarColunas"), QStringLiteral("Configurar Colunas"), [this] { ConfigurarColunas(); });

    // Pesquisar passes true so the sort title is repainted after the search.
    connect(bPesquisar, &QPushButton::clicked, this, ProtegeConsulta([this] { Buscaconta(true); }));
    connect(bImprimir, &QPushButton::clicked, this, Protege([this] { Imprimir(); }));
    connect(bLancamento, &QPushButton::clicked, this, Protege([this] { Lancamento(); }));
    connect(bSair, &QPushButton::clicked, this, [this] { close(); });
    connect(elocTexto, &QLineEdit::textEdited, this, Protege([this] { localiza(); }));
    connect(elocData, &QLineEdit::textEdited, this, Protege([this] { localiza(); }));
    FiltraTeclas(this, {bPesquisar, bImprimir, datacaixa});
    OrdemTab({datacaixa, datafinal, elocTexto, elocData, bPesquisar, bImprimir, bLancamento, bSair, Grid});
    kit.focoInicial(datacaixa);
}

void TFpesqConta::FormShow() {
    // Every show sets both dates to the session's typing date, overriding the dates restored in
    // the constructor, and searches at once.
    datacaixa->defineData(sessao().DataDigitacao);
    datafinal->defineData(sessao().DataDigitacao);
    ConsultaProtegida([this] { Buscaconta(true); });
    atualizaCaixaLocaliza();
    datacaixa->setFocus();
}

void TFpesqConta::Buscaconta(bool coresTitulos) {
    if (!DatasValidas(this))
        return;
    // Only the start date is required; the final date is passed as read.
    if (datacaixa->data().isNull()) {
        MsgAtencao(QStringLiteral("Informe uma data para o caixa."), QStringLiteral("Atenção"));
        datacaixa->setFocus();
        return;
    }
    // The timer covers the search and the footer fill. fim runs on both the success and the error
    // path and shows the elapsed time as hh:mm:ss, e.g. 1500 ms gives "Tempo 00:00:01", plus the
    // record count.
    QElapsedTimer relogio;
    relogio.start();
    const auto fim = [&] {
        lblTempo->setText(QStringLiteral("Tempo ") + QTime(0, 0).addMSecs(int(relogio.elapsed())).toString("hh:mm:ss"));
        lblRegistros->setText(QStringLiteral("Registros ") + QString::number(sqlconta.totalRegistros()));
    };
    try {
        const QDate inicio = datacaixa->data();
        const QDate final = datafinal->data();
        db::Transaction& t = DM().trans();
        totais_ = CaixaDinheiro::Busca(t, sqlconta, parametros_, inicio, final, Grid->campoIndex(), Grid->orderBy());
        // The period is stored only after Busca returns, so a failed search leaves the print on
        // the last good period.
        inicioBusca_ = inicio;
        fimBusca_ = final;
        mostraTotais();
        // The read is committed while the transaction stays open, after the totals are on screen.
        t.commitRetaining();
        if (coresTitulos)
            Grid->defineOrdem(Grid->campoIndex(), Grid->orderBy(), false);
    } catch (const std::exception& e) {
        fim();
        // The timing labels are updated first, then the error is rethrown as a runtime_error with
        // the "Erro:" prefix.
        throw std::runtime_error((QStringLiteral("Erro:") + TextoExcecao(e)).toStdString());
    }
    fim();
}

void TFpesqConta::mostraTotais() {
    MostraSaldosRealFino(totais_, {eSaldoAnteriorR, eDebitosR, eCreditosR, eSaldoR},
                         {eSaldoAnteriorF, eDebitosF, eCreditosF, eSaldoF});
}

QString TFpesqConta::idAtual() const {
    return LinhaLancamento::de(sqlconta, Grid->linhaAtual()).idConta;
}

void TFpesqConta::ordena(const QString& campo, const QString& direcao) {
    Q_UNUSED(campo);
    Q_UNUSED(direcao);
    // The position is taken by IDCONTA before the reload, so the cursor returns to the same
    // posting once the rows come back in the new order.
    const TGradeDados::Posicao antes = Grid->posicao(QStringLiteral("IDCONTA"));
    // false: the grid has just painted its own sort title.
    Buscaconta(false);
    Grid->voltaPara(antes);
    // The locate box switches between text and date input to match the new sort field.
    atualizaCaixaLocaliza();
}

void TFpesqConta::AtualizaPesquisa() {
    try {
        // The posting acted on (UltimoIdConta), or its neighbour when it is gone: never a row
        // nobody chose, where the Delete key deletes at once.
        const TGradeDados::Posicao antes = Grid->posicao(QStringLiteral("IDCONTA"));
        Buscaconta(true);
        const QString id = sessao().UltimoIdConta;
        // With no stored id, or when voltaPara finds neither it nor the old position, the cursor
        // goes to the last row: count() - 1, which is -1 on an empty result.
        if (id.isEmpty() || !Grid->voltaPara(antes, id))
            Grid->defineLinhaAtual(sqlconta.count() - 1);
    } catch (const std::exception& e) {
        // A lost connection is rethrown; any other error is shown here and the page stays.
        if (ConexaoPerdida(e))
            throw; // for the reconnection: what was typed stays
        MsgErro(TextoExcecao(e), QStringLiteral("Erro"));
    }
}

void TFpesqConta::atualizaCaixaLocaliza() {
    AjustaLocaliza(caixaLocaliza, sqlconta, campoFiltro(Grid->campoIndex()));
}

void TFpesqConta::localiza() {
    lblFiltro->clear();
    const QString campo = campoFiltro(Grid->campoIndex());
    // Date mode is chosen by which editor the stacked box is showing.
    const QString texto = FiltraLocaliza(sqlconta, campo, caixaLocaliza->currentWidget() == elocData,
                                         elocTexto->text(), elocData->text());
    // e.g. field VALOR and text 100 give "VALOR = '*100*'"; an empty result leaves the label
    // cleared.
    if (!texto.isEmpty())
        lblFiltro->setText(QStringLiteral("%1 = '*%2*'").arg(campo, texto));
}

void TFpesqConta::Lancamento() {
    // When podeLancar is unset there is no rights check.
    if (podeLancar && !podeLancar())
        return;
    // Empty code and id open a new posting.
    abreLancamento(*this, {}, {});
}

void TFpesqConta::EditaConta() {
    const LinhaLancamento l = LinhaLancamento::de(sqlconta, Grid->linhaAtual());
    if (!AcoesLancamento(mensagens(), sessao()).permite(AcaoLancamento::Editar, l))
        return;
    // A refusal reloads the page: it comes back to this posting (a save names the one it saved).
    sessao().UltimoIdConta = l.idConta;
    abreLancamento(*this, l.codigo, l.idConta);
}

void TFpesqConta::DeletaConta() {
    const int linha = Grid->linhaAtual();
    ServicosConta servicos(DM(), mensagens());
    if (AcoesLancamento(mensagens(), sessao()).apaga(servicos, LinhaLancamento::de(sqlconta, linha))) {
        // The neighbour's id is stored before the reload, since the deleted row is no longer in
        // the result.
        sessao().UltimoIdConta = LinhaLancamento::idSeguinte(sqlconta, linha);
        AtualizaPesquisa();
    }
    // Focus goes to the grid only while it has rows.
    if (!sqlconta.vazio())
        Grid->setFocus();
}

void TFpesqConta::EstonaConta() {
    const int linha = Grid->linhaAtual();
    const LinhaLancamento l = LinhaLancamento::de(sqlconta, linha);
    ServicosConta servicos(DM(), mensagens());
    if (AcoesLancamento(mensagens(), sessao()).estorna(servicos, l)) {
        // After a reversal the cursor goes to the neighbour row or, when there is none, back to
        // the reversed posting itself.
        const QString id = LinhaLancamento::idSeguinte(sqlconta, linha);
        const TGradeDados::Posicao antes = Grid->posicao(QStringLiteral("IDCONTA"));
        Buscaconta(false);
        Grid->voltaPara(antes, id.isEmpty() ? l.idConta : id);
    }
    if (!sqlconta.vazio())
        Grid->setFocus();
}

void TFpesqConta::ImprimeRecibo(bool whatsApp, bool editaLayout) {
    const QString id = idAtual();
    // No receipt for an empty selection or for the synthetic row (IdContaSintetica).
    if (id.isEmpty() || id == IdContaSintetica)
        return;
    if (editaLayout && sessao().NomeUsuario != u"ADMIN")
        return;
    ImprimeReciboConta(true, editaLayout, false, id, whatsApp);
}

void TFpesqConta::ConfigurarColunas() {
    ConfiguraColunasGrid(Grid, ArquivoGrade, this);
}

void TFpesqConta::Imprimir() {
    if (!DatasValidas(this))
        return;
    if (abreExtrato)
        abreExtrato(*this);
}

void TFpesqConta::keyPressEvent(QKeyEvent* e) {
    QWidget::keyPressEvent(e);
}

bool TFpesqConta::eventFilter(QObject* o, QEvent* e) {
    // Only key presses are handled here; everything else goes to the base filter.
    if (e->type() != QEvent::KeyPress)
        return QWidget::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    // Escape closes the page only from the start-date field.
    if (k->key() == Qt::Key_Escape && o == datacaixa) {
        close();
        return true;
    }
    if (k->key() == Qt::Key_Delete && o == Grid) {
        // Delete on the grid runs DeletaConta through Protegido, and the key is consumed so the
        // grid doesn't act on it too.
        Protegido([this] { DeletaConta(); });
        return true;
    }
    return QWidget::eventFilter(o, e);
}

void TFpesqConta::FormClose() {
    // Saves the dates and sort under the same state the constructor restored.
    GravaPagina(Grid, estado());
}
