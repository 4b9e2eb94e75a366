/*
 * Holds the page that lists financial liquidations between two dates. The constructor builds the
 * filters, grid, totals footer and context menu, restores the saved grid state and dates from the
 * user's ini file, and runs the first filter. BFILTRARClick builds a FiltroLiquidacaoOP from the
 * state combo, the dates, the grid's index field and the search text, then reloads the rows and
 * the three totals. Confirmar and Cancelar go through mudaSituacao, which hands the current row's
 * key, company and state to a ServicosOP member and then reloads and reselects the row. FormClose
 * saves the grid state and the dates.
 */
#include "payorders/pesqopsliquidacao.h"

#include "core/mensagens.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/caixalocaliza.h"
#include "core/ui/campos.h"
#include "core/ui/configuracolunas.h"
#include "core/ui/gradedados.h"
#include "core/ui/paginakit.h"
#include "core/ui/imagensgrade.h"
#include "core/ui/uticketimp.h"
#include "payorders/paginasop.h"
#include "payorders/servicosop.h"
#include "shell/trataexcecao.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Section of the user's ini file under which the grid state and the two dates are saved and
// restored.
const QString Secao = QStringLiteral("PesqOPSLiquidacao");
const QString ArquivoGrade = QStringLiteral("GridPesqOpsLiquidacao.ini");
// DATA is the default order field; when it is the index field, the search box switches to date
// mode.
const QString CampoPadrao = QStringLiteral("DATA");

} // namespace

QWidget* CriaPesqOpsLiquidacao(QWidget* parent) {
    return new Tfrmpesqopsliquidacao(parent);
}

Tfrmpesqopsliquidacao::Tfrmpesqopsliquidacao(QWidget* parent) : PaginaFechavel(parent), consulta_(DM().trans()) {
    IniciaPagina(this, QStringLiteral("frmpesqopsliquidacao"), QStringLiteral("Liquidação Financeira"));
    // Default receipt call: the first and third flags are fixed to true and the last to false, so
    // only edita and the code change between the print and layout-edit entries.
    imprimeRecibo = [](bool edita, const QString& cod) {
        ImprimeReciboLiquidacao(true, edita, true, cod, false);
    };

    KitPagina kit(this);
    datainicial = kit.data(QStringLiteral("datainicial"), QStringLiteral("Data Inicial:"));
    datafinal = kit.data(QStringLiteral("datafinal"), QStringLiteral("Data Final:"));
    cbsituacao = kit.lista(QStringLiteral("cbsituacao"), QStringLiteral("Situação"),
                           {"Todos", "Aberto", "Confirmado", "Cancelado"});
    caixaBusca = new TCaixaLocaliza(this);
    caixaBusca->setMinimumWidth(200);
    kit.campo(QStringLiteral("Localizar:"), caixaBusca);
    kit.botoes({{&BFILTRAR, "BFILTRAR", "Filtrar"},
                {&bImprimir, "bImprimir", "Imprimir"},
                {&bSair, "bSair", "Sair"}});
    kit.fechaFiltros();

    Grid = kit.grade(QStringLiteral("Grid"));
    consulta_.preparaEstrutura(qrOpsLiquidacao);
    // Icon per SITUACAO text: 0 open, 1 confirmed (ConfirmaLiquidacao sets 1), 2 cancelled
    // (CancelaLiquidacao sets 2).
    const QHash<QString, QString> estados{
        {"0", ImagensGrade::OPAberta}, {"1", ImagensGrade::OPFechada}, {"2", ImagensGrade::OPCancelada}};
    Grid->defineDados(&qrOpsLiquidacao, ColunasLancamento({"SITUACAO", "CODOPLIQUIDACAO", "DATA", "TOTAL",
                                                           "NOME", "CPFCNPJ", "RGIE", "HORA", "USUARIO"},
                                                          {},
                                                          {ColunaGrade::icone("SITUACAO", estados),
                                                           {"CODOPLIQUIDACAO", "Código", 70},
                                                           {"TOTAL", "Total", 100, "#,##0.00"},
                                                           {"CPFCNPJ", "CPF/CNPJ", 130},
                                                           {"RGIE", "RG/IE", 110}}));
    Grid->ignoraOrdenacao({"USUARIO", "SITUACAO"});
    Grid->defineCampoSemOrdem(CampoPadrao);
    CarregaColunasGrid(Grid, ArquivoGrade);

    TotaisSituacaoOP(kit, totAberto, totConfirmado, totFechado);
    kit.fechaRodape();

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(QStringLiteral("Confirmar"), this, Protege([this] { Confirmar(); }));
    PopupMenu1->addAction(QStringLiteral("Cancelar"), this, Protege([this] { Cancelar(); }));
    QAction* layout = PopupMenu1->addAction(QStringLiteral("Editar Layout Impressão"), this,
                                            Protege([this] { Imprimir(true); }));
    layout->setObjectName(QStringLiteral("EditarLayoutImpressao"));
    // The layout-edit entry is hidden from non-admins; Imprimir checks the same rule again,
    // because the method can be called directly.
    layout->setVisible(UsuarioAdminOP());
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(Grid->viewport()->mapToGlobal(p)); });

    connect(BFILTRAR, &QPushButton::clicked, this, ProtegeConsulta([this] { BFILTRARClick(); }));
    connect(bImprimir, &QPushButton::clicked, this, Protege([this] { Imprimir(false); }));
    connect(bSair, &QPushButton::clicked, this, &QWidget::close);
    connect(Grid, &TGradeDados::ordemAlterada, this, [this] { atualizaCaixaBusca(); });
    connect(caixaBusca, &TCaixaLocaliza::localizar, this, ProtegeConsulta([this] { BFILTRARClick(); }));
    connect(caixaBusca, &TCaixaLocaliza::limpou, this, ProtegeConsulta([this] { BFILTRARClick(); }));
    connect(caixaBusca, &TCaixaLocaliza::desceParaGrade, this, [this] { Grid->setFocus(); });
    // The search box stands for its three boxes: a key they leave to their parents (Esc in the
    // list) comes to it.
    TeclasPadrao(this, {datainicial, datafinal, cbsituacao, caixaBusca, BFILTRAR, bImprimir, bSair});
    FiltraTeclas(this, {Grid});

    // Names are read once, when the page is built, and feed the NOME search list; later filters do
    // not refresh them.
    nomes_ = consulta_.nomes();
    Grid->defineOrdem(CampoPadrao, QStringLiteral("ASC"), false);
    // Both dates default to today and are only replaced when the session has a user ini file; the
    // saved grid state is restored in that same case.
    QDate inicio = QDate::currentDate(), fim = QDate::currentDate();
    const QString ini = sessao().ArquivoIniUsuario;
    if (!ini.isEmpty()) {
        RestauraEstadoGrade(Grid, Secao, CampoPadrao, true);
        inicio = LeIniData(Secao, ini, QStringLiteral("datainicial"));
        fim = LeIniData(Secao, ini, QStringLiteral("datafinal"));
    }
    datainicial->defineData(inicio);
    datafinal->defineData(fim);
    atualizaCaixaBusca();
    // The first load happens before the initial focus is set, so the page opens already filled.
    BFILTRARClick();
    kit.focoInicial(datainicial);
}

Tfrmpesqopsliquidacao::~Tfrmpesqopsliquidacao() {
    fechaPagina();
}

void Tfrmpesqopsliquidacao::FormClose() {
    GravaEstadoPaginaOP(Grid, Secao, ArquivoGrade, datainicial->data(), datafinal->data());
}

// The search box's mode follows the grid's index field: DATA gives a date picker, NOME gives the
// list of known names, and any other field gives free text.
void Tfrmpesqopsliquidacao::atualizaCaixaBusca() {
    const QString c = Grid->campoIndex().toUpper();
    if (c == QLatin1String("DATA"))
        caixaBusca->mostraData();
    else if (c == QLatin1String("NOME"))
        caixaBusca->mostraLista(nomes_);
    else
        caixaBusca->mostraTexto();
}

void Tfrmpesqopsliquidacao::BFILTRARClick() {
    // Invalid dates stop the filter before any query runs; the rows already shown stay as they
    // are.
    if (!DatasValidas(this))
        return;
    FiltroLiquidacaoOP f;
    f.situacao = cbsituacao->currentIndex();
    f.dataInicial = datainicial->data();
    f.dataFinal = datafinal->data();
    f.campoBusca = Grid->campoIndex();
    // In date mode no search text is passed, so only the period bounds the rows.
    f.textoBusca = caixaBusca->tipo() == TCaixaLocaliza::Tipo::Data ? QString() : caixaBusca->texto();
    consulta_.filtra(qrOpsLiquidacao, f);
    MostraSituacaoOP(totAberto, totConfirmado, totFechado, consulta_.totais(f.dataInicial, f.dataFinal));
    DM().trans().commitRetaining();
    // The cursor goes back to the start of the reloaded list.
    ReordenaNoInicioOP(Grid, qrOpsLiquidacao);
}

QString Tfrmpesqopsliquidacao::codigoAtual() const {
    return ValorLinhaAtualOP(Grid, qrOpsLiquidacao, QStringLiteral("CODOPLIQUIDACAO"));
}

void Tfrmpesqopsliquidacao::reabre(const QString& codigo, const QString& empresa) {
    BFILTRARClick();
    if (cbsituacao->currentIndex() != 0)
        return;
    for (int i = 0; i < qrOpsLiquidacao.count(); ++i)
        if (db::textoDe(qrOpsLiquidacao.valor(i, QStringLiteral("CODOPLIQUIDACAO"))) == codigo &&
            db::textoDe(qrOpsLiquidacao.valor(i, QStringLiteral("CODEMPRESA"))) == empresa) {
            Grid->defineLinhaAtual(i);
            return;
        }
}

void Tfrmpesqopsliquidacao::Confirmar() {
    mudaSituacao(&ServicosOP::ConfirmaLiquidacao);
}

void Tfrmpesqopsliquidacao::Cancelar() {
    mudaSituacao(&ServicosOP::CancelaLiquidacao);
}

// An empty grid gives an empty code with company empty and state 0; the service then shows its own
// "no liquidations" message. Otherwise company and state are read from the current row. The call
// goes through a new ServicosOP built over the application's DM, messages and session.
void Tfrmpesqopsliquidacao::mudaSituacao(bool (ServicosOP::*muda)(const QString&, const QString&, int)) {
    const QString cod = codigoAtual();
    const QString empresa =
        cod.isEmpty() ? QString() : db::textoDe(Grid->valorAtual(QStringLiteral("CODEMPRESA")));
    const int situacao =
        cod.isEmpty() ? 0 : int(db::textoDe(Grid->valorAtual(QStringLiteral("SITUACAO"))).toInt());
    ServicosOP srv(DM(), mensagens(), sessao());
    // The list is reloaded whenever a row was current, whether or not the change went through.
    if ((srv.*muda)(cod, empresa, situacao) || !cod.isEmpty())
        reabre(cod, empresa);
}

void Tfrmpesqopsliquidacao::Imprimir(bool edita) {
    // Nothing happens when there is no current row or no receipt call is set.
    if (edita && !UsuarioAdminOP())
        return;
    const QString cod = codigoAtual();
    if (cod.isEmpty() || !imprimeRecibo)
        return;
    imprimeRecibo(edita, cod);
}

bool Tfrmpesqopsliquidacao::eventFilter(QObject* o, QEvent* e) {
    // Esc in the grid sends focus back to the search box and the key is consumed; every other
    // event goes the usual way.
    if (o == Grid && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
        caixaBusca->focaCaixa();
        return true;
    }
    return QWidget::eventFilter(o, e);
}
