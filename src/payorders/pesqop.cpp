/*
 * The payment-order list page. It builds the filter bar, the grid over TbOp_temp and the footer
 * totals; on show it restores the layout, the sort and the period, then filters once. Filtering,
 * searches, marks and totals go through ConsultaOP. State changes on the marked orders go through
 * ServicosOP inside executaEstado, which reads the list again and returns to the remembered order
 * whatever happens. The static Acoes table lets a registered action take the place of any named
 * command; without one, the page's own handler runs. Order forms, receipts and the
 * proof-of-payment file are reached from buttons, the two context menus and the keys caught on the
 * grid and on the account codes.
 */
#include "payorders/pesqop.h"
#include "core/ui/campos.h"
#include "core/formato.h"
#include "core/mensagens.h"
#include "core/parametrosempresa.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/caixalocaliza.h"
#include "core/ui/configuracolunas.h"
#include "core/ui/gerarplanilha.h"
#include "core/ui/gradedados.h"
#include "core/ui/paginakit.h"
#include "core/ui/imagensgrade.h"
#include "core/ui/progressbar.h"
#include "core/ui/uticketimp.h"
#include "payorders/comprovantesop.h"
#include "payorders/gravacaoop.h"
#include "payorders/paginasop.h"
#include "payorders/pesqopficha.h"
#include "payorders/pesqopliquidacao.h"
#include "payorders/uFrelOps.h"
#include "payorders/servicosop.h"
#include "shell/upesqcli.h"
#include "shell/trataexcecao.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The section of the user's INI file where the sort and the period are kept. ArquivoGrade is the
// file of the grid's columns.
const QString Secao = QStringLiteral("PesqOP");
const QString ArquivoGrade = QStringLiteral("GridPesqOP.ini");

} // namespace

// A function-local static, so the table exists from its first use. executaAcao looks here before
// its own handlers, so an entry under a state name such as "Confirmar" replaces the batch of
// executaEstado.
QHash<QString, TFrmPesqOP::Acao>& TFrmPesqOP::Acoes() {
    static QHash<QString, Acao> a;
    return a;
}

QWidget* CriaPesqOP(QWidget* parent) {
    return new TFrmPesqOP(parent);
}

// The query object must exist before montaTela, which gives TbOp_temp its structure through it.
// FormShow then runs the first filter. imprimeReciboLiquidacao is a replaceable callback that
// defaults to the liquidation receipt with fixed flags.
TFrmPesqOP::TFrmPesqOP(QWidget* parent) : PaginaFechavel(parent) {
    IniciaPagina(this, QStringLiteral("FrmPesqOP"), QStringLiteral("ORDENS DE PAGAMENTO"));
    consulta_ = std::make_unique<ConsultaOP>(DM().trans(), sessao().CodEmpresa);
    imprimeReciboLiquidacao = [](const QString& cod) { ImprimeReciboLiquidacao(true, false, true, cod, false); };
    montaTela();
    FormShow();
}

TFrmPesqOP::~TFrmPesqOP() {
    fechaPagina();
}

// Read from the parameters record on every call, so each CaixaParaCampo decision follows the value
// as it is now.
bool TFrmPesqOP::usaContaFechamento() const {
    return DM().qrParametros.texto(QStringLiteral("OPS_USACONTAFECHAMENTO")) == QLatin1String("S");
}

void TFrmPesqOP::montaTela() {
    KitPagina kit(this);
    QVBoxLayout* raiz = kit.raiz();
    auto* topo = new QGridLayout;
    raiz->addLayout(topo);
    int c = 0;
    // rotulo puts the label on row 0 and the widget on row 1 of column c, then moves c on. Button5
    // and Button4 take their columns without a label.
    auto rotulo = [&](const QString& t, QWidget* w) {
        topo->addWidget(new QLabel(t, this), 0, c);
        topo->addWidget(w, 1, c++);
    };
    datainicial = new QDateEdit(this);
    datainicial->setObjectName(QStringLiteral("datainicial"));
    datainicial->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    datainicial->setCalendarPopup(true);
    rotulo(QStringLiteral("Data Inicial:"), datainicial);
    datafinal = new QDateEdit(this);
    datafinal->setObjectName(QStringLiteral("datafinal"));
    datafinal->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    datafinal->setCalendarPopup(true);
    rotulo(QStringLiteral("Data Final:"), datafinal);
    // "T" loads the company's default period (Button5Click) and "H" loads today (Button4Click).
    Button5 = BotaoPagina(QStringLiteral("Button5"), QStringLiteral("T"), this);
    Button4 = BotaoPagina(QStringLiteral("Button4"), QStringLiteral("H"), this);
    Button5->setMaximumWidth(32);
    Button4->setMaximumWidth(32);
    topo->addWidget(Button5, 1, c++);
    topo->addWidget(Button4, 1, c++);
    cbmarcadas = new QComboBox(this);
    cbmarcadas->setObjectName(QStringLiteral("cbmarcadas"));
    cbmarcadas->addItems({"Todas", "Marcadas", "Desmarcadas"});
    rotulo(QStringLiteral("Mostrar"), cbmarcadas);
    cbsituacao = new QComboBox(this);
    cbsituacao->setObjectName(QStringLiteral("cbsituacao"));
    cbsituacao->addItems({"Todos", "Aberta", "Enviada", "Fechada", "Cancelada"});
    rotulo(QStringLiteral("Situação"), cbsituacao);
    cbtipoPagamento = new QComboBox(this);
    cbtipoPagamento->setObjectName(QStringLiteral("cbtipoPagamento"));
    cbtipoPagamento->addItems({"Todos", "Deposito", "Boleto", "Em Mãos", "Pix"});
    rotulo(QStringLiteral("Tipo Pag."), cbtipoPagamento);
    caixaBusca = new TCaixaLocaliza(this);
    // The three inner boxes are kept as members because filtroAtual and localizaDigitado read them
    // directly.
    elocTexto = caixaBusca->elocTexto;
    elocData = caixaBusca->elocData;
    eLocLista = caixaBusca->eLocLista;
    caixaBusca->setMinimumWidth(180);
    rotulo(QStringLiteral("Localizar:"), caixaBusca);
    // The accounts and the commands on a second line, the kit's filter bar: one line does not fit a
    // 1366-pixel screen.
    topo->setColumnStretch(c, 1);
    // Builds one account row: a short code box and a read-only, unfocusable name box side by side
    // in the kit's filter bar. Leaving the code box calls SaiContaOP with both boxes to fill in
    // the name.
    auto conta = [&](const QString& nomeCod, const QString& nomeNome, const QString& titulo, QLineEdit*& cod,
                     QLineEdit*& nome) {
        cod = new QLineEdit(this);
        cod->setObjectName(nomeCod);
        cod->setMaximumWidth(70);
        MarcaSemColuna(cod); // a code to look up, saved nowhere
        cod->setMinimumWidth(50);
        nome = new QLineEdit(this);
        nome->setObjectName(nomeNome);
        MostraInicio(nome)->setReadOnly(true);
        nome->setFocusPolicy(Qt::NoFocus);
        auto* w = new QWidget(this);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(cod);
        nome->setMinimumWidth(140);
        h->addWidget(nome);
        kit.campo(titulo, w);
        connect(cod, &QLineEdit::editingFinished, this, [cod, nome] { SaiContaOP(cod, nome); });
    };
    conta(QStringLiteral("ecodDebito"), QStringLiteral("eNomeDebito"), QStringLiteral("Conta Débito"), ecodDebito,
          eNomeDebito);
    conta(QStringLiteral("ecodCredito"), QStringLiteral("eNomeCredito"), QStringLiteral("Conta Crédito"),
          ecodCredito, eNomeCredito);
    LimitaAoCampo(ecodDebito, QStringLiteral("OPS"), QStringLiteral("DEBITO_CODIGO"));
    LimitaAoCampo(ecodCredito, QStringLiteral("OPS"), QStringLiteral("CREDITO_CODIGO"));
    // Buttons needed only by the kit and the connections below stay local. kit.botoes fills each
    // pointer it is given.
    QPushButton* bExtrato = nullptr;
    QPushButton* bPlanilha = nullptr;
    QPushButton* bLiq = nullptr;
    QPushButton* bSair = nullptr;
    kit.botoes({{&BFILTRAR, "BFILTRAR", "Filtrar"},
                {&bExtrato, "bImprimirOps", "Extrato OPS"},
                {&bPlanilha, "BitBtn1", "Gerar Planilha"},
                {&bLiq, "SpeedButton1", "Liq.Financeira"},
                {&bSair, "bSair", "Sair"}});
    kit.fechaFiltros();

    auto* meio = new QHBoxLayout;
    raiz->addLayout(meio, 1);
    auto* esquerda = new QVBoxLayout;
    meio->addLayout(esquerda);
    bIncluirOps = BotaoPagina(QStringLiteral("bIncluirOps"), QStringLiteral("Incluir"), this);
    auto* bApagar = BotaoPagina(QStringLiteral("bApagarOps"), QStringLiteral("Apagar"), this);
    bEditarOps = BotaoPagina(QStringLiteral("bEditarOps"), QStringLiteral("Editar"), this);
    auto* bConfirmar = BotaoPagina(QStringLiteral("bConfirmarOps"), QStringLiteral("Confirmar"), this);
    auto* bCancelar = BotaoPagina(QStringLiteral("bCancelarOps"), QStringLiteral("Cancelar"), this);
    auto* bFechar = BotaoPagina(QStringLiteral("bFecharOps"), QStringLiteral("Fechar"), this);
    for (QPushButton* b : {bIncluirOps, bApagar, bEditarOps, bConfirmar, bCancelar, bFechar})
        esquerda->addWidget(b);
    esquerda->addStretch(1);

    Grid = new TGradeDados(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    meio->addWidget(Grid, 1);
    // The dataset gets its structure before defineDados, because the columns below name its
    // fields, the calculated ones included.
    consulta_->preparaEstrutura(TbOp_temp);
    const QList<ColunaGrade> colunas{
        {"SEL", " ", 22},
        ColunaGrade::icone("IMGSITUACAO", ImagensGrade::situacaoOP(), " "),
        ColunaGrade::icone("COMPROVANTE", ImagensGrade::comprovanteOP(), " "),
        {"CODOPS", "CÓD.OP", 60},
        {"EMISSAO", "Emissão", 150},
        {"CALCTIPOPAGAMENTO", "Tipo Pag.", 70},
        ColunaLancamento("VALOR"),
        ColunaLancamento("TAXA"),
        {"FAVORECIDO", "Favorecido", 180},
        {"REMETENTE", "Remetente", 150},
        {"CALCDOCPAGAMENTO", "Conta / Pix  / Documento", 150},
        {"AGENCIA", "Agencia", 60},
        {"BANCO", "Banco", 90},
        {"CALCPIXTIPO", "Tipo Chave Pix", 90},
        {"DOCUMENTO", "Documento", 100},
        {"CONTA", "Conta", 90},
        {"CIDADE", "Cidade", 100},
        {"BAIRRO", "Bairro", 100},
        {"ENDERECO", "Endereço", 150},
        {"USUARIO", "Usuário", 80},
        {"CPFCNPJFAVORECIDO", "CPF/CNPJ", 110},
        {"COMPRAOURO", "Fechamento", 120},
        {"OBSER1", "Observação", 150},
        {"PIXCHAVE", "Pix Chave", 120},
        ColunaLancamento("FINO"),
        ColunaLancamento("MIL"),
        {"DEBITO_DESCRICAO", "Conta Debito", 150},
    };
    Grid->defineDados(&TbOp_temp, colunas);
    ConfiguraOrdenacaoOP(*Grid, usaContaFechamento());
    Grid->viewport()->installEventFilter(this);

    totMarcado = kit.totalRodape(QStringLiteral("editmarcado"), QStringLiteral("Marcado:"));
    totNaoMarcado = kit.totalRodape(QStringLiteral("editnaomarcado"), QStringLiteral("Não Marcado:"));
    totGeral = kit.totalRodape(QStringLiteral("edittotalgeral"), QStringLiteral("Total Geral:"));
    // The order of these calls sets the footer order: Marcado, Não Marcado, Total Geral, the three
    // states, then Taxa.
    TotaisSituacaoOP(kit, totAberto, totConfirmado, totFechado);
    totTaxa = kit.totalRodape(QStringLiteral("edittaxa"), QStringLiteral("Taxa:"));
    kit.fechaRodape();

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(QStringLiteral("Marcar todas"), this, [this] { MarcaTodas(true); });
    PopupMenu1->addAction(QStringLiteral("Desmarcar Todas"), this, [this] { MarcaTodas(false); });
    PopupMenu1->addAction(QStringLiteral("Imprimir Recibo"), this, [this] { ImprimeRecibo(false, false, false); });
    PopupMenu1->addAction(QStringLiteral("Enviar WhatsApp Recibo"), this,
                          [this] { ImprimeRecibo(false, false, true); });
    // The receipt layout editor and the adjusting of closed orders are visible only to the ADMIN
    // user. Both stay in the menu, only hidden.
    const bool admin = UsuarioAdminOP();
    QAction* layout = PopupMenu1->addAction(QStringLiteral("Editar Layout Recibo"), this,
                                            [this] { ImprimeRecibo(false, true, false); });
    layout->setObjectName(QStringLiteral("EditarLayoutRecibo"));
    layout->setVisible(admin);
    QAction* ajustar = PopupMenu1->addAction(QStringLiteral("AJustar OPS Fechadas"), this,
                                             [this] { executaAcao(QStringLiteral("AJustar OPS Fechadas")); });
    ajustar->setObjectName(QStringLiteral("AjustarOPSFechada"));
    ajustar->setVisible(admin);
    PopupMenu1->addAction(QStringLiteral("Configurar Colunas"), this,
                          [this] { ConfiguraColunasGrid(Grid, ArquivoGrade, this); });
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right click on the COMPROVANTE column makes that row current and opens the proof menu. A
    // click anywhere else, including outside any cell, opens the general menu.
    connect(Grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        const QModelIndex i = Grid->indexAt(p);
        if (i.isValid() && Grid->campoDaColuna(i.column()).toUpper() == QLatin1String("COMPROVANTE")) {
            Grid->defineLinhaAtual(i.row());
            PopupMenu2->popup(Grid->viewport()->mapToGlobal(p));
        } else {
            PopupMenu1->popup(Grid->viewport()->mapToGlobal(p));
        }
    });
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    QAction* ver = PopupMenu2->addAction(QStringLiteral("Visualizar"), this, [this] { AbreComprovante(); });
    QAction* inserir = PopupMenu2->addAction(QStringLiteral("Inserir"), this, [this] { GravaComprovante(); });
    QAction* excluir = PopupMenu2->addAction(QStringLiteral("Excluir"), this, [this] { ApagaComprovante(); });
    // The proof menu is set up each time it opens, from the current row. COMPROVANTE "2" offers
    // viewing and deleting; any other value, or no current row, offers inserting only.
    connect(PopupMenu2, &QMenu::aboutToShow, this, [this, ver, inserir, excluir] {
        const bool tem = !TbOp_temp.vazio() && Grid->linhaAtual() >= 0 &&
                         db::textoDe(Grid->valorAtual(QStringLiteral("COMPROVANTE"))) == QLatin1String("2");
        ver->setVisible(tem);
        excluir->setVisible(tem);
        inserir->setVisible(!tem);
    });

    connect(Button5, &QPushButton::clicked, this, &TFrmPesqOP::Button5Click);
    connect(Button4, &QPushButton::clicked, this, &TFrmPesqOP::Button4Click);
    connect(BFILTRAR, &QPushButton::clicked, this, &TFrmPesqOP::BFILTRARClick);
    connect(bIncluirOps, &QPushButton::clicked, this, &TFrmPesqOP::bIncluirOpsClick);
    connect(bEditarOps, &QPushButton::clicked, this, &TFrmPesqOP::bEditarOpsClick);
    connect(bPlanilha, &QPushButton::clicked, this, &TFrmPesqOP::GerarPlanilha);
    // These buttons go through executaAcao by name, so a registered action can replace each of
    // them.
    connect(bApagar, &QPushButton::clicked, this, [this] { executaAcao(QStringLiteral("Apagar")); });
    connect(bConfirmar, &QPushButton::clicked, this, [this] { executaAcao(QStringLiteral("Confirmar")); });
    connect(bCancelar, &QPushButton::clicked, this, [this] { executaAcao(QStringLiteral("Cancelar")); });
    connect(bFechar, &QPushButton::clicked, this, [this] { executaAcao(QStringLiteral("Fechar")); });
    connect(bLiq, &QPushButton::clicked, this, [this] { executaAcao(QStringLiteral("Liq.Financeira")); });
    connect(bExtrato, &QPushButton::clicked, this, [this] { executaAcao(QStringLiteral("Extrato OPS")); });
    connect(bSair, &QPushButton::clicked, this, &QWidget::close);
    connect(Grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex&) { GridDblClick(); });
    // A click on SEL toggles the mark of the current row. A click on COMPROVANTE opens the proof
    // menu at the cursor, but only when the list has rows.
    connect(Grid, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
        const QString campo = Grid->campoDaColuna(i.column()).toUpper();
        if (campo == QLatin1String("SEL"))
            MarcaDesmarcaOP();
        else if (campo == QLatin1String("COMPROVANTE") && !TbOp_temp.vazio())
            PopupMenu2->popup(QCursor::pos());
    });
    // A new sort column can need a different kind of search box (date, list or text).
    connect(Grid, &TGradeDados::ordemAlterada, this, [this] { atualizaCaixaBusca(); });
    connect(caixaBusca, &TCaixaLocaliza::localizar, this, &TFrmPesqOP::localizaDigitado);
    // Clearing the search reads every order of the company again, because a blank text searches
    // nothing. It does not apply the period, the combos or the accounts, then it applies the
    // grid's sort once more.
    connect(caixaBusca, &TCaixaLocaliza::limpou, this, [this] {
        consulta_->localizaTexto(TbOp_temp, QStringLiteral("CODOPS"), {});
        Grid->defineOrdem(Grid->campoIndex(), Grid->orderBy());
    });
    connect(caixaBusca, &TCaixaLocaliza::desceParaGrade, this, [this] { Grid->setFocus(); });
    // The search box stands for its three boxes: a key they leave to their parents (Esc in the
    // list) comes to it.
    TeclasPadrao(this,
                 {datainicial, datafinal,   Button5,     Button4,    cbmarcadas, cbsituacao, cbtipoPagamento,
                  caixaBusca,  ecodDebito,  ecodCredito, BFILTRAR,   bExtrato,   bPlanilha,  bLiq,
                  bSair,       bIncluirOps, bApagar,     bEditarOps, bConfirmar, bCancelar,  bFechar});
    // The code boxes and the grid pass their keys to eventFilter: Enter on the codes, Space,
    // Delete and Esc on the grid.
    FiltraTeclas(this, {ecodDebito, ecodCredito, Grid});
    kit.focoInicial(datainicial);
}

void TFrmPesqOP::FormShow() {
    CarregaColunasGrid(Grid, ArquivoGrade);
    // EMISSAO ascending is set before the saved state is restored. A saved column that
    // CampoOrdenacaoValido rejects falls back to it again. For example, a saved "USUARIO" is not
    // searchable, so the check returns "EMISSAO" and the sort returns to EMISSAO ascending.
    Grid->defineOrdem(QStringLiteral("EMISSAO"), QStringLiteral("ASC"), false);
    if (!sessao().ArquivoIniUsuario.isEmpty())
        RestauraEstadoGrade(Grid, Secao, QStringLiteral("EMISSAO"), true);
    const QString salvo = Grid->campoIndex();
    if (CampoOrdenacaoValido(salvo) != salvo)
        Grid->defineOrdem(QStringLiteral("EMISSAO"), QStringLiteral("ASC"), false);
    // The three lists for the list search box are read once here. abreFicha adds any new value
    // saved in an order form.
    editBanco = ValoresDistintosOP(DM().trans(), QStringLiteral("OPS_BANCO"));
    editcidade = ValoresDistintosOP(DM().trans(), QStringLiteral("OPS_CIDADES"));
    EditCompraOuro = ValoresDistintosOP(DM().trans(), QStringLiteral("OPS_COMPRAOURO"));
    const Registro& p = DM().qrParametros;
    // The default period is the session's posting date, or today when the session has none.
    const QDate hoje = sessao().DataLancamento.isValid() ? sessao().DataLancamento : QDate::currentDate();
    datainicial->setDate(hoje);
    datafinal->setDate(hoje);
    // "Data do sistema ?" unticked: the company's default period (a date left empty stays the posting date).
    if (!p.isEmpty() && !parametros::DataDoSistemaOPS(p.texto(QStringLiteral("DATADOSISTEMA_OPS")))) {
        const QDate i = p.data(QStringLiteral("DATAINICIALOPS")), f = p.data(QStringLiteral("DATAFINALOPS"));
        if (i.isValid())
            datainicial->setDate(i);
        if (f.isValid())
            datafinal->setDate(f);
    }
    // The search box kind must match the restored sort column before the first filter reads its
    // text.
    atualizaCaixaBusca();
    BFILTRARClick();
}

void TFrmPesqOP::FormClose() {
    GravaEstadoPaginaOP(Grid, Secao, ArquivoGrade, datainicial->date(), datafinal->date());
}

// The combo indexes map straight onto FiltroOP's encoding, where 0 means all. For example,
// "Fechada" is index 3, which filters SITUACAO 2.
FiltroOP TFrmPesqOP::filtroAtual() const {
    FiltroOP f;
    f.marcadas = cbmarcadas->currentIndex();
    f.situacao = cbsituacao->currentIndex();
    f.tipoPagamento = cbtipoPagamento->currentIndex();
    f.dataInicial = datainicial->date();
    f.dataFinal = datafinal->date();
    f.campoBusca = Grid->campoIndex();
    const QString c = f.campoBusca.toUpper();
    // The text comes from the list box when the column uses one (CIDADE, BANCO, and COMPRAOURO
    // without the closing account). Every other column reads the text box.
    f.textoBusca = CaixaParaCampo(c, usaContaFechamento()) == CaixaBuscaOP::Lista ? eLocLista->currentText()
                                                                                 : elocTexto->text();
    f.codDebito = ecodDebito->text();
    f.codCredito = ecodCredito->text();
    return f;
}

// The totals take only the period and the accounts, not the combos or a search. So they do not
// follow the rows the grid shows.
void TFrmPesqOP::BFILTRARClick() {
    consulta_->filtra(TbOp_temp, filtroAtual());
    ReordenaNoInicioOP(Grid, TbOp_temp);
    FiltraOps();
}

void TFrmPesqOP::AbreDataSet() {
    // The order acted on, or its neighbour when it is gone.
    const TGradeDados::Posicao antes = Grid->posicao(QStringLiteral("CODOPS"));
    BFILTRARClick();
    Grid->voltaPara(antes);
}

void TFrmPesqOP::FiltraOps() {
    const TotaisOP t = consulta_->totais(datainicial->date(), datafinal->date(), ecodDebito->text(),
                                         ecodCredito->text());
    totMarcado->setText(ptbr::formata(t.marcado, 2));
    totNaoMarcado->setText(ptbr::formata(t.naoMarcado, 2));
    totGeral->setText(ptbr::formata(t.totalGeral(), 2));
    MostraSituacaoOP(totAberto, totConfirmado, totFechado, t);
    totTaxa->setText(ptbr::formata(t.taxa, 2));
}

void TFrmPesqOP::Button5Click() {
    const Registro& p = DM().qrParametros;
    const QDate i = p.data(QStringLiteral("DATAINICIALOPS")), f = p.data(QStringLiteral("DATAFINALOPS"));
    // A parameter date that is missing or invalid falls back to today's date, not to the session's
    // posting date used in FormShow.
    datainicial->setDate(i.isValid() ? i : QDate::currentDate());
    datafinal->setDate(f.isValid() ? f : QDate::currentDate());
}

void TFrmPesqOP::Button4Click() {
    datainicial->setDate(QDate::currentDate());
    datafinal->setDate(QDate::currentDate());
}

void TFrmPesqOP::atualizaCaixaBusca() {
    const QString c = Grid->campoIndex().toUpper();
    switch (CaixaParaCampo(c, usaContaFechamento())) {
    case CaixaBuscaOP::Data: caixaBusca->mostraData(); break;
    case CaixaBuscaOP::Lista:
        caixaBusca->mostraLista(c == QLatin1String("CIDADE")  ? editcidade
                                : c == QLatin1String("BANCO") ? editBanco
                                                              : EditCompraOuro);
        break;
    default: caixaBusca->mostraTexto(); break;
    }
}

void TFrmPesqOP::localizaDigitado() {
    // A text that is not a date reads nothing. After the warning, the list stays as it was and its
    // sort is not applied again.
    if (caixaBusca->tipo() == TCaixaLocaliza::Tipo::Data) {
        if (!consulta_->localizaData(TbOp_temp, Grid->campoIndex(), elocData->text())) {
            MsgAtencao(QStringLiteral("Data inválida: ") + elocData->text(), QStringLiteral("Atenção"));
            return;
        }
    } else {
        // The text search ignores the period, the combos and the accounts. A blank text brings
        // every order of the company.
        consulta_->localizaTexto(TbOp_temp, Grid->campoIndex(), caixaBusca->texto());
    }
    ReordenaNoInicioOP(Grid, TbOp_temp);
}

QString TFrmPesqOP::codOpsAtual() const {
    return ValorLinhaAtualOP(Grid, TbOp_temp, QStringLiteral("CODOPS"));
}

// The mark is written and committed at once, so the totals, which depend on the marks, are read
// again right after.
void TFrmPesqOP::MarcaDesmarcaOP() {
    if (TbOp_temp.vazio() || Grid->linhaAtual() < 0)
        return;
    consulta_->alternaMarca(TbOp_temp, Grid->linhaAtual());
    FiltraOps();
}

void TFrmPesqOP::MarcaTodas(bool marcar) {
    if (TbOp_temp.vazio())
        return;
    // The current order is remembered by CODOPS before the batch and looked up again afterwards.
    // This puts the cursor back on the same order.
    const QString atual = codOpsAtual();
    setEnabled(false);
    TFProgressBar progresso(TbOp_temp.count(), this);
    progresso.show();
    // If the batch throws, the page is enabled and the grid focused before the exception goes on,
    // so the page never stays disabled.
    try {
        consulta_->marcaTodas(TbOp_temp, marcar, [&progresso](int i, int n) {
            progresso.avanca(i);
            if (i == n)
                progresso.mensagem(QStringLiteral("Aplicando alterações"));
        });
    } catch (...) {
        setEnabled(true);
        Grid->setFocus();
        throw;
    }
    setEnabled(true);
    // Disabling the page took the focus away from whatever held it.
    Grid->setFocus();
    // When the remembered code is empty or not found, the lookup gives a negative row and the
    // current row stays where it is.
    const int l = TbOp_temp.localiza(TbOp_temp.campoObrigatorio(QStringLiteral("CODOPS")), atual);
    if (l >= 0)
        Grid->defineLinhaAtual(l);
    FiltraOps();
}

void TFrmPesqOP::ImprimeRecibo(bool pergunta, bool edita, bool whatsApp) {
    // Without a current order nothing is printed or sent.
    const QString cod = codOpsAtual();
    if (cod.isEmpty())
        return;
    ImprimeReciboOP(true, edita, pergunta, cod, whatsApp);
}

void TFrmPesqOP::GerarPlanilha() {
    TfrmGerarPlanilha f(this);
    f.Origem = QStringLiteral("OPS");
    f.PrefixoArquivo = QStringLiteral("Ops_");
    f.Grade = Grid;
    f.Dados = &TbOp_temp;
    f.exec();
}

// Collects only the rows whose SEL reads "1", in the dataset's order. FINO and VALOR are taken as
// raw text, and an empty one gives a default Decimal instead of being parsed.
QList<MarcadaOP> TFrmPesqOP::ordensMarcadas() const {
    QList<MarcadaOP> l;
    const int sel = TbOp_temp.campoObrigatorio(QStringLiteral("SEL"));
    for (int i = 0; i < TbOp_temp.count(); ++i) {
        if (db::textoDe(TbOp_temp.valor(i, sel)).compare(QStringLiteral("1"), Qt::CaseInsensitive) != 0)
            continue;
        MarcadaOP m;
        m.codOps = db::textoDe(TbOp_temp.valor(i, QStringLiteral("CODOPS")));
        m.situacao = db::textoDe(TbOp_temp.valor(i, QStringLiteral("SITUACAO"))).toInt();
        m.debitoCodigo = db::textoDe(TbOp_temp.valor(i, QStringLiteral("DEBITO_CODIGO")));
        const QString fino = MemDataSet::textoBruto(TbOp_temp.valor(i, QStringLiteral("FINO")));
        m.fino = fino.isEmpty() ? Decimal() : Decimal::fromString(fino);
        m.geroLiquidacao = db::textoDe(TbOp_temp.valor(i, QStringLiteral("GEROULIQUIDACAO")));
        const QString valor = MemDataSet::textoBruto(TbOp_temp.valor(i, QStringLiteral("VALOR")));
        m.valor = valor.isEmpty() ? Decimal() : Decimal::fromString(valor);
        m.remetente = db::textoDe(TbOp_temp.valor(i, QStringLiteral("REMETENTE")));
        l << m;
    }
    return l;
}

// The batch frame of the state changes: controls disabled, the progress window over the marked
// orders, then (whatever happened) the list read again, the remembered order current, the totals
// refreshed and the controls enabled.
void TFrmPesqOP::executaEstado(const QString& nome) {
    // Taken before the batch, so Restaura can return to the same order, or to its neighbour when
    // that order was deleted. "Apagar" also takes its key from here.
    const TGradeDados::Posicao antes = Grid->posicao(QStringLiteral("CODOPS"));
    ServicosOP srv(DM(), mensagens(), sessao());
    const QList<MarcadaOP> marcadas = ordensMarcadas();
    std::unique_ptr<TFProgressBar> progresso;
    // The progress window is created on the first report and sized by that report's n, so a batch
    // that reports nothing shows no window.
    srv.progresso = [&](int i, int n) {
        if (!progresso) {
            progresso = std::make_unique<TFProgressBar>(n, this);
            progresso->show();
        }
        progresso->avanca(i);
        if (i == n)
            progresso->mensagem(QStringLiteral("Aplicando alterações"));
    };
    // After each save the service reports, the footer totals are read again.
    srv.gravado = [this] { FiltraOps(); };
    setEnabled(false);
    // Restaura does its work in its destructor, which runs when executaEstado returns or a service
    // throws. The list is enabled and read again in both cases.
    struct Restaura {
        TFrmPesqOP& f;
        const TGradeDados::Posicao& antes;
        ~Restaura() {
            f.setEnabled(true);
            // The batch's button lost the focus when the page was disabled: the grid takes it back.
            f.Grid->setFocus();
            // A destructor raises nothing: a lost connection goes to the handler from here, and the
            // list is searched again once the connection is back.
            ConsultaProtegida([this] {
                f.BFILTRARClick();
                f.Grid->voltaPara(antes);
            });
        }
    } restaura{*this, antes};
    if (nome == QLatin1String("Confirmar"))
        srv.Confirmar(marcadas);
    else if (nome == QLatin1String("Fechar"))
        srv.Fechar(marcadas);
    else if (nome == QLatin1String("Cancelar"))
        srv.Cancelar(marcadas);
    else if (nome == QLatin1String("AJustar OPS Fechadas"))
        srv.Ajustar(marcadas);
    else if (nome == QLatin1String("Apagar"))
        srv.Apagar(antes.chaveAtual());
}

void TFrmPesqOP::executaAcao(const QString& nome) {
    static const QStringList Estados = {"Confirmar", "Fechar", "Cancelar", "AJustar OPS Fechadas", "Apagar"};
    // Worked cases: "Fechar" with no registered action runs executaEstado, and "Apagar" on an
    // empty list does nothing. "Liq.Financeira" and "Extrato OPS" run their own handlers only when
    // nothing is registered under their name. Any other name with no entry does nothing.
    if (Estados.contains(nome) && !Acoes().contains(nome)) {
        if (nome == QLatin1String("Apagar") && TbOp_temp.vazio())
            return;
        executaEstado(nome);
        return;
    }
    const auto a = Acoes().constFind(nome);
    if (a != Acoes().constEnd()) {
        (*a)(*this);
        return;
    }
    if (nome == QLatin1String("Liq.Financeira"))
        LiquidacaoFinanceira();
    else if (nome == QLatin1String("Extrato OPS"))
        ExtratoOps();
}

// "Liq.Financeira": the entry form over the marked orders that may be settled; after a save the
// list reads itself again and the receipt is offered.
void TFrmPesqOP::LiquidacaoFinanceira() {
    ServicosOP srv(DM(), mensagens(), sessao());
    // When PreparaLiquidacao gives no value for the marked orders, no form opens and the list is
    // not read again.
    const std::optional<LiquidacaoOP> l = srv.PreparaLiquidacao(ordensMarcadas());
    if (!l)
        return;
    TFrmPesqOPLiquidacao form(srv, *l, this);
    form.CarregaOpsLiquidacao();
    const bool gravou = form.exec() == QDialog::Accepted;
    // Read again also after a refusal: another workstation settled or changed an order.
    AbreDataSet();
    // The receipt runs only after an accepted form whose liquidation has a code, and only while
    // the callback is set.
    if (gravou && !form.liquidacao().codigo.isEmpty() && imprimeReciboLiquidacao)
        imprimeReciboLiquidacao(form.liquidacao().codigo);
}

void TFrmPesqOP::ExtratoOps() {
    TFrelOps f(*this, this);
    f.exec();
}

// The value is trimmed. Blank or repeated values are ignored, and the list is sorted again after
// each addition.
void TFrmPesqOP::AdicionaItemCombo(QStringList& lista, const QString& valor) {
    const QString v = valor.trimmed();
    if (!v.isEmpty() && !lista.contains(v)) {
        lista << v;
        lista.sort();
    }
}

// modo 1 edits, 2 includes and 3 (the double click) opens without editing. Edicao is set only for
// 1, and Tag is 2 for an inclusion and 1 otherwise.
void TFrmPesqOP::abreFicha(int modo) {
    TFrmPesqOPFicha ficha(*this);
    ficha.Edicao = modo == 1;
    ficha.Tag = modo == 2 ? 2 : 1;
    ficha.exec();
    // An order changed at another workstation: the list is read again with the cursor kept on it,
    // and the combos and ticket are skipped.
    if (ficha.AlteradaEmOutraEstacao) {
        AbreDataSet(); // shown as it is now, the cursor on it
        return;
    }
    // The rest runs only when the form leaves Tag at 1. So an inclusion goes on only after the
    // form has turned its Tag to 1.
    if (ficha.Tag != 1)
        return;
    AdicionaItemCombo(editBanco, ficha.EditBanco->currentText());
    AdicionaItemCombo(editcidade, ficha.editcidade->currentText());
    AdicionaItemCombo(EditCompraOuro, ficha.EditCompraOuro->currentText());
    // The code to find again is read before BFILTRARClick moves the current row. It is the current
    // order's code when editing, and otherwise the code the session holds as the new one.
    const QString cod = ficha.Edicao ? codOpsAtual() : sessao().NovoCodigo;
    BFILTRARClick();
    const int l = TbOp_temp.localiza(TbOp_temp.campoObrigatorio(QStringLiteral("CODOPS")), cod);
    if (l >= 0)
        Grid->defineLinhaAtual(l);
    // Only after an inclusion, and only when the IMPTICKETOPS parameter is "S", the ticket is
    // printed for the new code.
    if (modo == 2 && DM().qrParametros.texto(QStringLiteral("IMPTICKETOPS")) == QLatin1String("S"))
        ImprimeReciboOP(true, false, true, cod, false);
}

void TFrmPesqOP::bIncluirOpsClick() {
    abreFicha(2);
}

void TFrmPesqOP::bEditarOpsClick() {
    if (TbOp_temp.vazio() || Grid->linhaAtual() < 0)
        return;
    // SITUACAO 2 and 3 cannot be edited; these are the combo's "Fechada" and "Cancelada", offset
    // by one. An empty or non-numeric value reads 0 and is allowed.
    const qint64 s = db::textoDe(Grid->valorAtual(QStringLiteral("SITUACAO"))).toLongLong();
    if (s == 2 || s == 3) {
        MsgAtencao(QStringLiteral("OP não pode ser editada"), QStringLiteral("Atenção"));
        return;
    }
    abreFicha(1);
}

void TFrmPesqOP::GridDblClick() {
    if (TbOp_temp.vazio() || Grid->linhaAtual() < 0)
        return;
    abreFicha(3);
}

void TFrmPesqOP::GravaComprovante() {
    const QString cod = codOpsAtual();
    if (cod.isEmpty())
        return;
    const QString arq = sessao().ArquivoIniUsuario;
    // The starting folder and extension come from the user's INI file, defaulting to the system
    // folder and "pdf". Without the file, those defaults are used and nothing is written back.
    const QString pasta = arq.isEmpty() ? sessao().PastaSistema
                                        : LeIniTexto(QStringLiteral("BASEDADOS"), arq, QStringLiteral("COMPROVANTES"),
                                                     sessao().PastaSistema);
    const QString extensao = arq.isEmpty() ? QStringLiteral("pdf")
                                           : LeIniTexto(QStringLiteral("BASEDADOS"), arq, QStringLiteral("EXTPADRAO"),
                                                        QStringLiteral("pdf"));
    const QString escolhido =
        mensagens().arquivoParaAbrir(QStringLiteral("Comprovante"), pasta, FiltroComprovante(extensao));
    if (escolhido.isEmpty())
        return;
    // The chosen file's folder and suffix are saved so the next dialog opens there with that
    // extension.
    if (!arq.isEmpty()) {
        GravaIniTexto(QStringLiteral("BASEDADOS"), arq, QStringLiteral("COMPROVANTES"),
                      QFileInfo(escolhido).absolutePath());
        GravaIniTexto(QStringLiteral("BASEDADOS"), arq, QStringLiteral("EXTPADRAO"), QFileInfo(escolhido).suffix());
    }
    // A lost connection is thrown on for the reconnection. Any other error is shown, and the list
    // is read again in any case so COMPROVANTE shows what is stored.
    try {
        ComprovantesOP(DM().trans(), sessao().CodEmpresa).grava(cod, escolhido);
    } catch (const std::exception& e) {
        if (ConexaoPerdida(e))
            throw; // for the reconnection: what was typed stays
        MsgAtencao(QString::fromUtf8(e.what()), QStringLiteral("Erro salvando dados"));
    }
    AbreDataSet();
}

void TFrmPesqOP::ApagaComprovante() {
    const QString cod = codOpsAtual();
    if (cod.isEmpty())
        return;
    try {
        ComprovantesOP(DM().trans(), sessao().CodEmpresa).apaga(cod);
    } catch (const std::exception& e) {
        if (ConexaoPerdida(e))
            throw; // for the reconnection: what was typed stays
        MsgAtencao(QString::fromUtf8(e.what()), QStringLiteral("Erro Excluindo"));
    }
    AbreDataSet();
}

void TFrmPesqOP::AbreComprovante() {
    const QString cod = codOpsAtual();
    // Opens only when the current row has a stored proof (COMPROVANTE "2"). With none, nothing
    // happens and no message is shown.
    if (cod.isEmpty() || db::textoDe(Grid->valorAtual(QStringLiteral("COMPROVANTE"))) != QLatin1String("2"))
        return;
    try {
        ComprovantesOP(DM().trans(), sessao().CodEmpresa).abre(cod, sessao().PastaSistema);
    } catch (const std::exception& e) {
        if (ConexaoPerdida(e))
            throw; // for the reconnection: what was typed stays
        MsgAtencao(QString::fromUtf8(e.what()), QStringLiteral("Atenção"));
    }
}

void TFrmPesqOP::pedeConta(QLineEdit* cod, QLineEdit* nome) {
    // When the person search with "C" succeeds, the code and name it left in the session fill both
    // boxes. When it is dismissed, the boxes keep what they held.
    if (PesquisaPessoa(QStringLiteral("C"))) {
        cod->setText(sessao().PesqCodPessoa);
        nome->setText(sessao().PesqNome);
    }
}

bool TFrmPesqOP::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        // Enter in an empty account code box opens the account search first. Enter in either code
        // box always moves the focus on and is consumed, so the page does not also act on it.
        if ((o == ecodDebito || o == ecodCredito) && enter) {
            auto* cod = static_cast<QLineEdit*>(o);
            if (cod->text().trimmed().isEmpty())
                pedeConta(cod, o == ecodDebito ? eNomeDebito : eNomeCredito);
            focusNextChild();
            return true;
        }
        // On the grid, Space toggles the current mark and Delete runs "Apagar" through
        // executaAcao. Esc moves the focus into the search box. Each of these keys is consumed.
        if (o == Grid) {
            if (k->key() == Qt::Key_Space) {
                MarcaDesmarcaOP();
                return true;
            }
            if (k->key() == Qt::Key_Delete) {
                executaAcao(QStringLiteral("Apagar"));
                return true;
            }
            if (k->key() == Qt::Key_Escape) {
                caixaBusca->focaCaixa();
                return true;
            }
        }
    }
    return QWidget::eventFilter(o, e);
}

void TFrmPesqOP::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    // Insert, on any key the page itself receives, opens the form for a new order. Other keys go
    // to the default handling.
    case Qt::Key_Insert: bIncluirOpsClick(); return;
    default: QWidget::keyPressEvent(e);
    }
}
