/*
 * Account-movement page: the user picks an account, a period, a kind, a currency and whether
 * reversals are shown, and MovimentoConta::Busca fills sqlconta and resultado_, shown in the grid
 * and the footer totals. The last successful search is kept in busca_ and contaBusca_, and the
 * popup and statement actions work on those rather than on what the boxes show now. Actions that
 * change postings set sessao().UltimoIdConta and call AtualizaPesquisa, which searches again and
 * puts back the marks and the cursor. Dialogs are run through the hooks abreLancamento, executa,
 * exibeDialogoExtrato and enviaWhatsApp, set in the constructor and replaceable.
 */
#include "accounts/umovimentoconta.h"

#include "accounts/acoeslancamento.h"
#include "accounts/paginasconta.h"
#include "accounts/UFextratocliente.h"
#include "accounts/ulancclientes.h"
#include "accounts/ulanczerarconta.h"
#include "accounts/ulistafechvenda.h"
#include "accounts/umovimentoprecovenda.h"
#include "core/mensagens.h"
#include "core/servicosconta.h"
#include "core/ui/configuracolunas.h"
#include "core/ui/gerarplanilha.h"
#include "core/ui/uticketimp.h"
#include "shell/upesqcli.h"
#include "core/formato.h"
#include "core/relatorios.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/gradedados.h"
#include "shell/trataexcecao.h"
#include "shell/paginaprincipal.h"
#include "shell/uprincipal.h"
#include "whatsapp/enviorelatoriowhatsapp.h"

#include "core/ui/modelotabela.h"
#include "core/ui/paginakit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Secao and ArquivoGrade name where estado() keeps the page's state and the grid's layout.
const QString Secao = QStringLiteral("Mov");
const QString ArquivoGrade = QStringLiteral("GridMov");
// MascaraSaldo formats every footer amount and the result panel; MascaraMedia formats only the
// average purity in eMFino.
const QString MascaraSaldo = QStringLiteral(" ,0.00;- ,0.00");
const QString MascaraMedia = QStringLiteral("% ,0.00;-% ,0.00");
// The grid's columns that hold dates.
const QStringList ColunasData{QStringLiteral("DATA"), QStringLiteral("DATADIGITACAO")};

// The default abreLancamento: builds the posting dialog, sets it up for this page and account with
// LancamentoDaPagina, then applies only the parts of AberturaLancamento that were filled, so empty
// strings and false flags leave the dialog as it was set up. It runs modally and its result is
// ignored; callers refresh through UltimoIdConta and their own calls.
void abreLancamentoPadrao(TFMovimentoConta& tela, const TFMovimentoConta::AberturaLancamento& a) {
    TFlancClientes d(&tela);
    LancamentoDaPagina(d, tela, a.tipoConta, a.codigoConta, a.idContaEdicao);
    if (a.operacaoFixa)
        LancamentoSimples(d);
    if (!a.titulo.isEmpty())
        d.setWindowTitle(a.titulo);
    if (!a.codCliente.isEmpty()) {
        d.ecodCliente->setText(a.codCliente);
        d.eNomeCliente->setText(a.nomeCliente);
    }
    if (!a.codCredito.isEmpty()) {
        d.ecodCredito->setText(a.codCredito);
        d.enomeCredito->setText(a.nomeCredito);
    }
    if (a.limpaHistorico)
        d.ehistorico->setCurrentText(QString());
    if (a.focoTipo)
        QMetaObject::invokeMethod(d.cbtipo, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
    d.exec();
}

} // namespace

void RegistraTelaMovimentoConta() {
    RegistraPaginaComLancamento<TFMovimentoConta>(QStringLiteral("actP003"), QStringLiteral("actL002"));
}

// The hooks get their default behaviour here and can be replaced after construction.
// RestauraPagina needs the grid and both date boxes, so it must follow montaTela.
TFMovimentoConta::TFMovimentoConta(QWidget* parent) : PaginaFechavel(parent) {
    setObjectName(QStringLiteral("FMovimentoConta"));
    setWindowTitle(QStringLiteral("Conta corrente"));
    setAttribute(Qt::WA_DeleteOnClose);
    abreLancamento = abreLancamentoPadrao;
    executa = [](QDialog& d) { return d.exec(); };
    exibeDialogoExtrato = [](QDialog& d) { return d.exec(); };
    enviaWhatsApp = [this](const QString& pdf, const QString& mensagem) {
        EnviaRelatorioWhatsApp(pdf, mensagem, this);
    };
    montaTela();
    RestauraPagina(DBGrid1, estado(), QStringLiteral("DATA"), true);
}

// The section, the grid file and the two date boxes are saved by FormClose and restored by the
// constructor as one set.
EstadoPagina TFMovimentoConta::estado() const {
    return {Secao, ArquivoGrade, {dtinicio, dtfinal}};
}

TFMovimentoConta::~TFMovimentoConta() {
    fechaPagina();
}

void TFMovimentoConta::FormClose() {
    Protegido([this] { GravaPagina(DBGrid1, estado()); });
}

void TFMovimentoConta::montaTela() {
    KitPagina kit(this);
    const KitPagina::Conta conta = kit.conta(QStringLiteral("Conta"), QStringLiteral("ecodigo"), QStringLiteral("enome"));
    ecodigo = conta.codigo;
    enome = conta.nome;
    dtinicio = kit.data(QStringLiteral("dtinicio"), QStringLiteral("Data inicial"));
    dtfinal = kit.data(QStringLiteral("dtfinal"), QStringLiteral("Data final"));
    const KitPagina::TipoMoeda tipoMoeda = kit.tipoMoeda();
    cbTipo = tipoMoeda.tipo;
    cbMoeda = tipoMoeda.moeda;
    ckEstornos = new QCheckBox(QStringLiteral("Mostrar Estornos?"), this);
    ckEstornos->setObjectName(QStringLiteral("ckEstornos"));
    // Reversals are listed unless the user clears the box before searching.
    ckEstornos->setChecked(true);
    kit.item(ckEstornos);
    const KitPagina::Localiza loc = kit.localiza();
    caixaLocaliza = loc.caixa;
    elocTexto = loc.texto;
    elocData = loc.data;
    kit.botoes({{&bPesquisar, QStringLiteral("bPesquisar"), QStringLiteral("Pesquisar")},
                {&bExtrato, QStringLiteral("bExtrato"), QStringLiteral("Extrato")},
                {&bLancamento, QStringLiteral("bLancamento"), QStringLiteral("Lançamento")},
                {&bFechamento, QStringLiteral("bFechamento"), QStringLiteral("Fechamento")},
                {&bRemessa, QStringLiteral("bRemessa"), QStringLiteral("Remessa")},
                {&bSair, QStringLiteral("bSair"), QStringLiteral("Sair")}});
    kit.fechaFiltros();

    DBGrid1 = kit.grade(QStringLiteral("DBGrid1"));
    ColunaGrade caixa = ColunaLancamento(QStringLiteral("LOOKTIPO4"));
    caixa.textos = MovimentoConta::TextosCaixa();
    ColunaGrade operacao = ColunaLancamento(QStringLiteral("LOOKOPERACAO"));
    operacao.textos = MovimentoConta::TextosOperacao();
    // Field order is column order. With the right to view sale quotes, PRECOFECHAMENTO goes just
    // before CODORIGEMCONTA, so it sits between HORARIO and CODORIGEMCONTA; without it the field
    // is not listed at all.
    QStringList campos{"TIPO1", "DATA", "TRANSFERENCIA", "HISTORICO", "TIPO2", "CREDITO", "DEBITO", "FINO",
                       "SUBTOTALR", "SUBTOTALO", "TEOR", "BRUTO", "MIL", "USUARIO", "DATADIGITACAO", "IDCONTA",
                       "ESTORNADO", "LOOKTIPO4", "ORIGEM_CONTA", "LOOKOPERACAO", "HORARIO", "CODORIGEMCONTA",
                       "NOMEORIGEMCONTA"};
    if (sessao().LibVisualizaCotacaoVenda)
        campos.insert(campos.indexOf(u"CODORIGEMCONTA"), QStringLiteral("PRECOFECHAMENTO"));
    const QList<ColunaGrade> colunas = ColunasLancamento(
        campos, {{QStringLiteral("TIPO1"), QStringLiteral("?")}, {QStringLiteral("TRANSFERENCIA"), QStringLiteral("?")},
                 {QStringLiteral("TIPO2"), QStringLiteral("?")}},
        {ColunaTeorMilesimos(), caixa, operacao, {"CODORIGEMCONTA", "Id.C.Partida", 80},
         {"NOMEORIGEMCONTA", "Nome C. Partida", 160}, {"PRECOFECHAMENTO", "Pr.Fech", 80, "#,##0.00"}});
    DBGrid1->defineDados(&sqlconta, colunas);
    // The footer under CREDITO shows the sum of that column.
    DBGrid1->defineRodape(QStringLiteral("CREDITO"), TGradeDados::Rodape::Soma);
    QStringList ignorados;
    // Only these eight fields are tested; those TituloIgnorado accepts do not sort when their
    // title is clicked.
    for (const char* c2 : {"SUBTOTALR", "SUBTOTALO", "TRANSFERENCIA", "LOOKTIPO4", "ORIGEM_CONTA", "LOOKOPERACAO",
                              "CODORIGEMCONTA", "NOMEORIGEMCONTA"})
        if (MovimentoConta::TituloIgnorado(QString::fromLatin1(c2)))
            ignorados << QString::fromLatin1(c2);
    DBGrid1->ignoraOrdenacao(ignorados);
    // A title click sorts by searching again with the grid's new order rather than sorting the
    // rows in memory; ordena keeps the cursor on the same posting.
    DBGrid1->defineOrdenador([this](const QString&, const QString&) { ConsultaProtegida([&] { ordena(); }); });
    // The grid's keys go to eventFilter for the popup menu key and for Space, which toggles the
    // mark.
    DBGrid1->installEventFilter(this);

    PopupMenu1 = MenuDaGrade(DBGrid1, this);
    const auto item = [&](const QString& nome, const QString& texto, std::function<void()> f) {
        return ItemMenu(PopupMenu1, nome, texto, std::move(f));
    };
    // An item without the right stays in the menu, disabled, with a tooltip naming the right it
    // needs.
    const auto semDireito = [](QAction* a, bool direito, const QString& motivo) {
        a->setEnabled(direito);
        if (!direito)
            a->setToolTip(motivo);
    };
    const Sessao& s = sessao();
    item(QStringLiteral("Marcar"), QStringLiteral("Marcar"), [this] { MarcaRegistro(true); });
    item(QStringLiteral("Desmarcar"), QStringLiteral("Desmarcar"), [this] { MarcaRegistro(false); });
    item(QStringLiteral("MarcarTodos"), QStringLiteral("Marcar todos"), [this] { MarcaTodos(true); });
    item(QStringLiteral("DesmarcarTodos"), QStringLiteral("Desmarcar todos"), [this] { MarcaTodos(false); });
    PopupMenu1->addSeparator();
    item(QStringLiteral("ImprimirRecibo"), QStringLiteral("Imprimir Recibo"), [this] { ImprimeRecibo(false, false); });
    item(QStringLiteral("EnviarWhatsAppRecibo"), QStringLiteral("Enviar WhatsApp Recibo"),
         [this] { ImprimeRecibo(true, false); });
    PopupMenu1->addSeparator();
    item(QStringLiteral("Editar"), QStringLiteral("Editar"), [this] { EditaConta(); });
    item(QStringLiteral("Apagar"), QStringLiteral("Apagar"), [this] { DeletaConta(); });
    item(QStringLiteral("Estornar"), QStringLiteral("Estornar"), [this] { EstornaConta(); });
    item(QStringLiteral("Transferir"), QStringLiteral("Transferir"), [this] { TransfereConta(); });
    PopupMenu1->addSeparator();
    item(QStringLiteral("ExportarPlanilha"), QStringLiteral("Exportar Planilha"), [this] { ExportarPlanilha(); });
    PopupMenu1->addSeparator();
    item(QStringLiteral("CotacaoVenda"), QStringLiteral("Cotação de venda"), [this] { CotacaoVenda(); });
    item(QStringLiteral("CotacaoCompra"), QStringLiteral("Cotação de compra"), [this] { CotacaoCompra(); });
    item(QStringLiteral("VisualizaCotacoesVenda"), QStringLiteral("Visualiza cotações de venda"),
         [this] { VisualizaCotacoesVenda(); });
    PopupMenu1->addSeparator();
    // LimparFicha and ZerarFicha test the same rights again, so the disabled item is not the only
    // guard.
    semDireito(item(QStringLiteral("LimparFicha"), QStringLiteral("Limpar Ficha"), [this] { LimparFicha(); }),
               s.LibLimpaMovimento, QStringLiteral("Requer o direito \"Limpar Movimento de Conta\"."));
    semDireito(item(QStringLiteral("ZerarFicha"), QStringLiteral("Zerar Fichar"), [this] { ZerarFicha(); }),
               s.LibZerarConta, QStringLiteral("Requer o direito \"Zerar Conta\"."));
    PopupMenu1->addSeparator();
    QAction* layout = item(QStringLiteral("EditarLayoutRecibo"), QStringLiteral("Editar Layout Recibo"),
                           [this] { ImprimeRecibo(false, true); });
    // Only the user named ADMIN sees layout editing; ImprimeRecibo refuses it to anyone else as
    // well.
    layout->setVisible(s.NomeUsuario == u"ADMIN");
    item(QStringLiteral("ConfigurarColunas"), QStringLiteral("Configurar Colunas"), [this] { ConfigurarColunas(); });

    kit.amostrasRealFino(AmostraTotal, AmostraTotal);
    const KitPagina::TotaisRealFino totais = kit.totaisRealFino(
        {QStringLiteral("Saldo anterior:"), QStringLiteral("Debitos:"), QStringLiteral("Creditos:"),
         QStringLiteral("Saldo:"), QStringLiteral("Saldo Período:")},
        {QStringLiteral("Anterior"), QStringLiteral("Debitos"), QStringLiteral("Creditos"), QStringLiteral("Saldo"),
         QStringLiteral("Periodo")});
    QGridLayout* rodape = totais.layout;
    // Both lists follow the label order: previous balance, debits, credits, balance, period; the
    // first list gets the money boxes and the second the fine-gold boxes.
    totais.atribui({&eAnteriorR, &eDebitosR, &eCreditosR, &eSaldoR, &ePeriodoR},
                   {&eAnteriorF, &eDebitosF, &eCreditosF, &eSaldoF, &ePeriodoF});
    rodape->addWidget(new QLabel(QStringLiteral("M. Fino:"), this), 0, 6);
    eMFino = kit.total(QStringLiteral("eMFino"), QStringLiteral("-% 999,99")); // the average purity
    rodape->addWidget(eMFino, 1, 6);
    lblRegistros = new QLabel(QStringLiteral("Regs: 0.00"), this);
    lblRegistros->setObjectName(QStringLiteral("lblRegistros"));
    rodape->addWidget(lblRegistros, 2, 6);
    // The result panel is shown or hidden on each FormShow according to LibVisualizaLucro.
    pResultado = new QWidget(this);
    pResultado->setObjectName(QStringLiteral("pResultado"));
    auto* res = new QGridLayout(pResultado);
    res->addWidget(new QLabel(QStringLiteral("R E S U L T A D O"), pResultado), 0, 0, 1, 2, Qt::AlignCenter);
    res->addWidget(new QLabel(QStringLiteral("Total"), pResultado), 1, 0);
    res->addWidget(new QLabel(QStringLiteral("M Grama"), pResultado), 1, 1);
    eTotal = TotalPagina(QStringLiteral("eTotal"), pResultado);
    eMGrama = TotalPagina(QStringLiteral("eMGrama"), pResultado);
    res->addWidget(eTotal, 2, 0);
    res->addWidget(eMGrama, 2, 1);
    rodape->addWidget(pResultado, 0, 7, 3, 1);
    rodape->setColumnStretch(8, 1);

    // The button searches with coresTitulos true, so BuscaConta re-applies the grid's order
    // through defineOrdem; sorting by a title passes false.
    connect(bPesquisar, &QPushButton::clicked, this, ProtegeConsulta([this] { BuscaConta(true); }));
    connect(bSair, &QPushButton::clicked, this, [this] { close(); });
    connect(bExtrato, &QPushButton::clicked, this, Protege([this] { bextratoClick(); }));
    connect(bLancamento, &QPushButton::clicked, this, Protege([this] { Lancamento(); }));
    connect(bFechamento, &QPushButton::clicked, this, Protege([this] { Fechamento(); }));
    connect(bRemessa, &QPushButton::clicked, this, Protege([this] { Remessa(); }));
    // editingFinished also fires when focus leaves; only a code typed by the user and not yet
    // looked up is searched. Clearing the modified flag first keeps a second editingFinished, or
    // the Enter already handled by eventFilter, from repeating the lookup.
    connect(ecodigo, &QLineEdit::editingFinished, this, Protege([this] {
                if (ecodigo->isModified() && !ecodigo->text().trimmed().isEmpty()) {
                    ecodigo->setModified(false);
                    ConsultaProtegida([this] { LocalizaConta(); });
                }
            }));
    // Each keystroke in either locate box filters the listed rows again.
    connect(elocTexto, &QLineEdit::textEdited, this, Protege([this] { localiza(); }));
    connect(elocData, &QLineEdit::textEdited, this, Protege([this] { localiza(); }));
    // Enter on the lists, the check box and the "Localizar:" boxes moves on, as it does
    // everywhere but where the page's own filter decides.
    TeclasPadrao(this, {cbTipo, cbMoeda, ckEstornos, elocTexto, elocData, bPesquisar, bExtrato, bLancamento, bFechamento,
                        bRemessa, bSair});
    FiltraTeclas(this, {ecodigo, dtinicio, dtfinal, bPesquisar, bSair, bLancamento, bFechamento, bRemessa, elocTexto,
                        elocData, bExtrato});
    OrdemTab({ecodigo, dtinicio, dtfinal, cbTipo, cbMoeda, ckEstornos, elocTexto, elocData, bPesquisar, bExtrato,
              bLancamento, bFechamento, bRemessa, bSair, DBGrid1});
    kit.focoInicial(ecodigo);
}

// The panel's visibility is applied on every show, not only on the first.
void TFMovimentoConta::FormShow() {
    pResultado->setVisible(sessao().LibVisualizaLucro);
    atualizaCaixaLocaliza();
    ecodigo->setFocus();
}

// Clearing conta_ and the name first means a failed lookup leaves no earlier account behind for
// BuscaConta or the actions.
void TFMovimentoConta::LocalizaConta() {
    const QString codigo = ecodigo->text().trimmed();
    conta_ = TRetPessoa{};
    enome->clear();
    // The account found, with the account it is linked to. A copy of the link: the lookup clears
    // the record's linked fields before reading.
    const auto mostraConta = [this] {
        const QString vinculada = conta_.FornecedorCodPessoa;
        if (!vinculada.isEmpty())
            BuscaContaVinculada(DM().trans(), sessao().CodEmpresa, vinculada, conta_);
        enome->setText(conta_.Nome);
    };
    if (!codigo.isEmpty()) {
        BuscaPessoa(DM(), codigo, FiltroPessoa::Todos, conta_);
        // An account of type "O" is treated as not found. A found account is also stored as the
        // session's last pick.
        if (!conta_.CodPessoa.isEmpty() && conta_.Tipo != u"O") {
            sessao().PesqCodPessoa = conta_.CodPessoa;
            sessao().PesqNome = conta_.Nome;
            mostraConta();
            dtinicio->setFocus();
            return;
        }
        conta_ = TRetPessoa{};
        MsgAtencao(QStringLiteral("Conta não localizada !"), QStringLiteral("Atenção"));
    }
    // No code, or none found: the account picker, money accounts.
    if (PesquisaPessoa(QStringLiteral("L"))) {
        const Sessao& s = sessao();
        ecodigo->setText(s.PesqCodPessoa);
        ecodigo->setModified(false);
        BuscaPessoa(DM(), s.PesqCodPessoa, FiltroPessoa::Todos, conta_);
        // When the picked code cannot be read again, the picker's session fields fill the account
        // so the page still has a code, name, type and linked account.
        if (conta_.CodPessoa.isEmpty()) {
            // The picker's own results, when the holder cannot be read again.
            conta_.CodPessoa = s.PesqCodPessoa;
            conta_.Nome = s.PesqNome;
            conta_.Tipo = s.PesqTipo;
            conta_.FornecedorCodPessoa = s.PesqFornecedor;
        }
        mostraConta();
    } else {
        conta_ = TRetPessoa{};
        ecodigo->clear();
        enome->clear();
    }
    dtinicio->setFocus();
}

// Stops without searching on bad dates, an empty code, no matching account or an account blocked
// for the user. The search uses the boxes and the grid's current sort column and order. On success
// busca_ and contaBusca_ take the new search; on failure the SQL is logged and the error rethrown,
// and both keep the previous search.
void TFMovimentoConta::BuscaConta(bool coresTitulos) {
    if (!DatasValidas(this))
        return;
    QString codigo = ecodigo->text().trimmed();
    if (codigo.isEmpty()) {
        MsgAtencao(QStringLiteral("Cliente não selecionado para a pesquisa !"), QStringLiteral("Atenção"));
        ecodigo->setFocus();
        return;
    }
    // The lookup runs only when the typed code is not the account already held, e.g. after the
    // user typed a new code without leaving the box.
    if (conta_.CodPessoa != codigo) {
        LocalizaConta();
        // The picker may have chosen another account.
        codigo = ecodigo->text().trimmed();
    }
    // E.g. code "123" is not found and the picker returns "456": codigo is read again as "456",
    // conta_ matches it and the search goes on with "456". A cancelled picker leaves conta_ empty
    // and the search stops.
    if (conta_.CodPessoa.isEmpty() || conta_.CodPessoa != codigo)
        return;
    if (PessoaBloqueadaUsuario(DM(), codigo)) {
        MsgAtencao(QStringLiteral("Conta restrita para esse usuário !"), QStringLiteral("Atenção"));
        ecodigo->setFocus();
        return;
    }
    ParametrosMovimentoConta p;
    p.codEmpresa = sessao().CodEmpresa;
    p.codigo = codigo;
    p.contaVinculada = conta_.FornecedorCodPessoa;
    p.inicio = dtinicio->data();
    p.fim = dtfinal->data();
    p.tipo = cbTipo->currentText();
    p.moeda = cbMoeda->currentText();
    p.mostraEstornos = ckEstornos->isChecked();
    p.campoIndex = DBGrid1->campoIndex();
    p.orderBy = DBGrid1->orderBy();
    db::Transaction& t = DM().trans();
    try {
        resultado_ = MovimentoConta::Busca(t, sqlconta, p);
        // The mark column SEL, keyed by IDCONTA, is defined only while the rows have no mark
        // field, and marked rows are drawn green.
        if (sqlconta.campoMarca() < 0) {
            sqlconta.defineMarca(QStringLiteral("SEL"), QStringLiteral("IDCONTA"));
            DBGrid1->modelo()->defineCorMarcadas(QColor(0x00, 0xE1, 0x05));
        }
        t.commitRetaining();
    } catch (const std::exception& e) {
        // The log goes to the session's PastaSqlLog or, when that is empty, to "SqlLog", with the
        // SQL and parameters built for the same search.
        ParametrosSQL params;
        MovimentoConta::GravaSqlLog(CaminhoIni(sessao().PastaSqlLog.isEmpty() ? QStringLiteral("SqlLog")
                                                                              : sessao().PastaSqlLog),
                                    MovimentoConta::SqlLinhas(p, params), QDateTime::currentDateTime());
        throw std::runtime_error((QStringLiteral("Erro: ") + TextoExcecao(e)).toStdString());
    }
    busca_ = p;
    contaBusca_ = conta_;
    mostraTotais();
    if (coresTitulos)
        DBGrid1->defineOrdem(DBGrid1->campoIndex(), DBGrid1->orderBy(), false);
    atualizaCaixaLocaliza();
    // The cursor and focus go to the grid only when rows came back; an empty result leaves focus
    // where it was.
    if (!sqlconta.vazio()) {
        DBGrid1->defineLinhaAtual(0);
        DBGrid1->setFocus();
    }
}

// Marks are taken only when rows exist and are put back by key after the new search. A BuscaConta
// that stops or throws leaves the marks and the cursor unrestored.
void TFMovimentoConta::AtualizaPesquisa() {
    TListaMovContaSel marcas;
    if (sqlconta.campoCount() > 0)
        GuardaSelecao(sqlconta, marcas);
    // The posting acted on (UltimoIdConta), or its neighbour when it is gone.
    const TGradeDados::Posicao antes = DBGrid1->posicao(QStringLiteral("IDCONTA"));
    BuscaConta(true);
    // No fields means the search did not run or left no result, so there is nothing to mark or
    // position.
    if (sqlconta.campoCount() == 0)
        return;
    RestauraSelecao(sqlconta, marcas);
    posicionaId(antes, sessao().UltimoIdConta);
}

// Goes back to idConta, or to the row voltaPara chooses from the saved position; an empty id or a
// failed return puts the cursor on the last row. An empty list leaves the cursor alone.
void TFMovimentoConta::posicionaId(const TGradeDados::Posicao& antes, const QString& idConta) {
    if (sqlconta.vazio() || (!idConta.isEmpty() && DBGrid1->voltaPara(antes, idConta)))
        return;
    DBGrid1->defineLinhaAtual(sqlconta.count() - 1);
}

void TFMovimentoConta::ordena() {
    const TGradeDados::Posicao antes = DBGrid1->posicao(QStringLiteral("IDCONTA"));
    BuscaConta(false);
    // The key of the row that was current before the new order, so the cursor follows that posting
    // to its new place.
    posicionaId(antes, antes.chaveAtual());
    atualizaCaixaLocaliza();
}

void TFMovimentoConta::atualizaCaixaLocaliza() {
    const QString campo = DBGrid1->campoIndex();
    // Before the first search the rows have no fields to tell a date column by: the page opens on
    // the saved sort column, so its own date columns are known by name.
    if (sqlconta.campoCount() == 0)
        caixaLocaliza->setCurrentWidget(ColunasData.contains(campo) ? static_cast<QWidget*>(elocData) : elocTexto);
    else
        AjustaLocaliza(caixaLocaliza, sqlconta, campo);
}

// Filters on the current sort column, reading the date box when it is the one shown and the text
// box otherwise.
void TFMovimentoConta::localiza() {
    FiltraLocaliza(sqlconta, DBGrid1->campoIndex(), caixaLocaliza->currentWidget() == elocData, elocTexto->text(),
                   elocData->text());
}

// The current balance and the period balance are derived by TotaisExtrato from the stored totals;
// the labels show only the last successful search.
void TFMovimentoConta::mostraTotais() {
    const TotaisExtrato& t = resultado_.totais;
    const SaldoExtrato atual = t.atual();
    const SaldoExtrato periodo = t.periodo();
    const auto f = [](const Decimal& d) { return ptbr::formataMascara(d, MascaraSaldo); };
    eAnteriorR->setText(f(t.anterior.valor));
    eDebitosR->setText(f(t.debitos.valor));
    eCreditosR->setText(f(t.creditos.valor));
    eSaldoR->setText(f(atual.valor));
    ePeriodoR->setText(f(periodo.valor));
    eAnteriorF->setText(f(t.anterior.fino));
    eDebitosF->setText(f(t.debitos.fino));
    eCreditosF->setText(f(t.creditos.fino));
    eSaldoF->setText(f(atual.fino));
    ePeriodoF->setText(f(periodo.fino));
    eMFino->setText(ptbr::formataMascara(resultado_.mediaFino, MascaraMedia));
    eTotal->setText(f(resultado_.totalRetencao));
    eMGrama->setText(f(resultado_.mGrama));
    lblRegistros->setText(QStringLiteral("Regs: ") + QString::number(resultado_.registros));
}

bool TFMovimentoConta::eventFilter(QObject* o, QEvent* e) {
    if (e->type() != QEvent::KeyPress)
        return QWidget::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    const bool esc = k->key() == Qt::Key_Escape;
    // Only the menu key, or Shift+F10 with Shift alone, opens the popup from the keyboard.
    if (o == DBGrid1 && (k->key() == Qt::Key_Menu || (k->key() == Qt::Key_F10 && k->modifiers() == Qt::ShiftModifier))) {
        // The popup from the keyboard, at the current cell.
        const QRect r = DBGrid1->visualRect(DBGrid1->currentIndex());
        // With no current cell the menu opens at the top-left of the grid's view.
        const QPoint p = r.isValid() ? r.center() : QPoint(0, 0);
        PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(p));
        return true;
    }
    // Space with any modifier is left to the grid.
    if (o == DBGrid1 && k->key() == Qt::Key_Space && k->modifiers() == Qt::NoModifier) {
        Protegido([this] { MarcaRegistro(); });
        return true;
    }
    // Esc in a locate box returns to the final date rather than closing.
    if (esc && (o == elocTexto || o == elocData)) {
        dtfinal->setFocus();
        return true;
    }
    if (enter) {
        if (o == ecodigo) {
            // Clearing the flag keeps the editingFinished that follows from looking the code up a
            // second time.
            ecodigo->setModified(false);
            ConsultaProtegida([this] { LocalizaConta(); });
        } else if (o == dtinicio) {
            dtfinal->setFocus();
        } else if (o == dtfinal) {
            // Focus moves to the button before searching; a search with rows then moves it on to
            // the grid.
            bPesquisar->setFocus();
            ConsultaProtegida([this] { BuscaConta(true); });
        } else {
            return QWidget::eventFilter(o, e);
        }
        return true;
    }
    if (esc) {
        // Esc on the account box closes the page; on the other boxes and buttons it steps back
        // toward the account box.
        if (o == ecodigo)
            close();
        else if (o == dtinicio || o == bPesquisar || o == bSair || o == bLancamento || o == bFechamento ||
                 o == bRemessa || o == bExtrato)
            ecodigo->setFocus();
        else if (o == dtfinal)
            dtinicio->setFocus();
        else
            return QWidget::eventFilter(o, e);
        return true;
    }
    return QWidget::eventFilter(o, e);
}

// podeLancar is optional; when unset the posting is always allowed. Without an account held the
// dialog opens with no client and no focus request.
void TFMovimentoConta::Lancamento() {
    if (podeLancar && !podeLancar())
        return;
    AberturaLancamento a;
    a.tipoConta = 0;
    a.operacaoFixa = true;
    a.titulo = QStringLiteral("Lancamento de Contas");
    if (!conta_.CodPessoa.isEmpty()) {
        a.codigoConta = conta_.CodPessoa;
        a.codCliente = conta_.CodPessoa;
        a.nomeCliente = conta_.Nome;
        a.focoTipo = true;
    }
    abreLancamento(*this, a);
}

// Uses conta_, the account last looked up, which can differ from the one listed. A type "C"
// account is the credit side with its linked account as client (type 4); any other type is the
// client with the linked account as credit (type 5).
void TFMovimentoConta::Fechamento() {
    const QString recusa =
        MovimentoConta::RecusaFechamento(conta_.CodPessoa, conta_.Tipo, conta_.FornecedorCodPessoa, conta_.FornecedorTipo);
    if (!recusa.isEmpty()) {
        MsgAtencao(recusa, QStringLiteral("Atenção"));
        ecodigo->setFocus();
        return;
    }
    AberturaLancamento a;
    a.limpaHistorico = true;
    if (conta_.Tipo == u"C") {
        a.tipoConta = 4;
        a.codCliente = conta_.FornecedorCodPessoa;
        a.nomeCliente = conta_.FornecedorNome;
        a.codCredito = conta_.CodPessoa;
        a.nomeCredito = conta_.Nome;
    } else {
        a.tipoConta = 5;
        a.codCliente = conta_.CodPessoa;
        a.nomeCliente = conta_.Nome;
        a.codCredito = conta_.FornecedorCodPessoa;
        a.nomeCredito = conta_.FornecedorNome;
    }
    abreLancamento(*this, a);
}

void TFMovimentoConta::Remessa() {
    if (podeLancar && !podeLancar())
        return;
    // A non-empty text is the refusal, shown as is.
    const QString recusa = MovimentoConta::RecusaRemessa(conta_.Tipo);
    if (!recusa.isEmpty()) {
        MsgAtencao(recusa, QStringLiteral("Atenção"));
        ecodigo->setFocus();
        return;
    }
    AberturaLancamento a;
    a.tipoConta = 2;
    a.codigoConta = conta_.CodPessoa;
    a.codCredito = conta_.CodPessoa;
    a.nomeCredito = conta_.Nome;
    abreLancamento(*this, a);
}

// ---- Popup menu

QString TFMovimentoConta::idAtual() const {
    return LinhaLancamento::de(sqlconta, DBGrid1->linhaAtual()).idConta;
}

// Before the first search there is no mark field, and an out-of-range cursor also does nothing.
void TFMovimentoConta::MarcaRegistro() {
    const int l = DBGrid1->linhaAtual();
    if (l < 0 || l >= sqlconta.count() || sqlconta.campoMarca() < 0)
        return;
    MarcaRegistro(!sqlconta.marcada(l));
}

void TFMovimentoConta::MarcaRegistro(bool marca) {
    const int l = DBGrid1->linhaAtual();
    // l is a row of the grid's view; real(l) maps it to the stored row that LinhaSintetica reads,
    // and synthetic rows are never marked.
    if (l < 0 || l >= sqlconta.count() || sqlconta.campoMarca() < 0 || LinhaSintetica(sqlconta, sqlconta.real(l)))
        return;
    sqlconta.marca(l, marca);
}

void TFMovimentoConta::MarcaTodos(bool marca) {
    if (sqlconta.campoMarca() < 0)
        return;
    const int atual = DBGrid1->linhaAtual();
    // Synthetic rows are skipped here too, so select-all never marks them.
    for (int i = 0; i < sqlconta.count(); ++i)
        if (!LinhaSintetica(sqlconta, sqlconta.real(i)))
            sqlconta.marca(i, marca);
    if (atual >= 0 && atual < sqlconta.count())
        DBGrid1->defineLinhaAtual(atual);
}

void TFMovimentoConta::ImprimeRecibo(bool whatsApp, bool editaLayout) {
    const QString id = idAtual();
    // Nothing prints for an empty id or the synthetic row.
    if (id.isEmpty() || id == IdContaSintetica)
        return;
    if (editaLayout && sessao().NomeUsuario != u"ADMIN")
        return;
    if (whatsApp) {
        const int l = DBGrid1->linhaAtual();
        const QString historico = db::textoDe(sqlconta.valor(l, QStringLiteral("HISTORICO")));
        // Built from the searched code and name and the row's history, lines split by CR LF, e.g.
        // "Recibo", "Cliente 12 - X", "Histórico ...".
        const QString msg = QStringLiteral("Recibo \r\nCliente ") + busca_.codigo + QStringLiteral(" - ") +
                            contaBusca_.Nome + QStringLiteral("\r\nHistórico ") + historico;
        ImprimeReciboConta(true, false, false, id, true, msg);
        return;
    }
    ImprimeReciboConta(true, editaLayout, false, id, false);
}

void TFMovimentoConta::EditaConta() {
    const LinhaLancamento l = LinhaLancamento::de(sqlconta, DBGrid1->linhaAtual());
    if (!AcoesLancamento(mensagens(), sessao()).permite(AcaoLancamento::Editar, l))
        return;
    // A refusal reloads the page: it comes back to this posting (a save names the one it saved).
    sessao().UltimoIdConta = l.idConta;
    AberturaLancamento a;
    // The dialog is opened for the searched account, not for whatever the code box holds now.
    a.codigoConta = busca_.codigo;
    a.idContaEdicao = l.idConta;
    abreLancamento(*this, a);
}

void TFMovimentoConta::DeletaConta() {
    const int linha = DBGrid1->linhaAtual();
    const LinhaLancamento l = LinhaLancamento::de(sqlconta, linha);
    if (!AcoesLancamento(mensagens(), sessao()).permite(AcaoLancamento::Apagar, l))
        return;
    if (!Confirma(QStringLiteral("Confirma apagar lançamento?"), QStringLiteral("Confirmação")))
        return;
    ServicosConta servicos(DM(), mensagens());
    if (servicos.ApagaConta(l.idConta)) {
        // The id of the row after the deleted one is set before the refresh, so the cursor lands
        // on the neighbour; a failed delete changes nothing and does not refresh.
        sessao().UltimoIdConta = LinhaLancamento::idSeguinte(sqlconta, linha);
        AtualizaPesquisa();
    }
    if (!sqlconta.vazio())
        DBGrid1->setFocus();
}

void TFMovimentoConta::EstornaConta() {
    const LinhaLancamento l = LinhaLancamento::de(sqlconta, DBGrid1->linhaAtual());
    if (!AcoesLancamento(mensagens(), sessao()).permite(AcaoLancamento::Estornar, l))
        return;
    if (!Confirma(QStringLiteral("Confirma estornar o lançamento?"), QStringLiteral("Confirmação")))
        return;
    ServicosConta servicos(DM(), mensagens());
    // Set before the call so the refresh comes back to the reversed posting; the page is searched
    // again only when the reversal succeeds.
    sessao().UltimoIdConta = l.idConta;
    if (servicos.EstornaConta(l.idConta))
        AtualizaPesquisa();
    if (!sqlconta.vazio())
        DBGrid1->setFocus();
}

void TFMovimentoConta::TransfereConta() {
    const int linha = DBGrid1->linhaAtual();
    const LinhaLancamento l = LinhaLancamento::de(sqlconta, linha);
    // Moving a posting to another holder changes it as an edit does: the same right.
    if (!AcoesLancamento(mensagens(), sessao()).permite(AcaoLancamento::Editar, l))
        return;
    // A row with either transfer link filled is itself a transfer and cannot be moved.
    if (!sqlconta.texto(linha, "DEBITO_IDCONTA").isEmpty() ||
        !sqlconta.texto(linha, "CREDITO_IDCONTA").isEmpty()) {
        MsgAtencao(QStringLiteral("Lançamento é uma transferência"), QStringLiteral("Impossível continuar."));
        return;
    }
    if (PesquisaPessoa(QStringLiteral("C"))) {
        const QString destino = sessao().PesqCodPessoa.trimmed();
        // Codes are compared trimmed, so "12 " and "12" count as the same account.
        if (destino == busca_.codigo.trimmed()) {
            MsgErro(QStringLiteral("Destino não pode ser igual a origem"), QStringLiteral("Impossível continuar"));
        } else {
            ServicosConta servicos(DM(), mensagens());
            // The page is not searched again here; the moved posting stays listed until the next
            // search.
            servicos.TransfereConta(l.idConta, destino);
        }
    }
    DBGrid1->setFocus();
}

void TFMovimentoConta::ExportarPlanilha() {
    // Needs a successful search with rows loaded.
    if (busca_.codigo.isEmpty() || sqlconta.campoCount() == 0)
        return;
    // resumo lives on this stack frame and f.ResumoData points to it, so it is valid only while
    // executa(f) runs the dialog.
    MemDataSet resumo;
    MovimentoConta::ResumoPagEnt(DM().trans(), busca_, resumo);
    DM().trans().commitRetaining();
    const QString nome = contaBusca_.Nome.trimmed();
    TfrmGerarPlanilha f(this);
    f.Origem = QStringLiteral("CCR");
    f.Titulo = busca_.codigo + QStringLiteral(" - ") + nome;
    f.TipoConta = contaBusca_.Tipo;
    // E.g. code 12 and name X give "12_X_" followed by the 14-digit timestamp and a final "_".
    f.PrefixoArquivo = busca_.codigo + QStringLiteral("_") + nome + QStringLiteral("_") +
                       QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyyhhmmss")) + QStringLiteral("_");
    f.MensagemWhatsApp = QStringLiteral("Ficha Vrb \r\nCliente ") + busca_.codigo + QStringLiteral(" - ") + nome;
    f.Grade = DBGrid1;
    f.Dados = &sqlconta;
    f.ResumoData = &resumo;
    f.editModelo->setEnabled(true);
    executa(f);
}

void TFMovimentoConta::aplicaCotacao(bool venda) {
    const int linha = DBGrid1->linhaAtual();
    const QString id = idAtual();
    if (id.isEmpty() || id == IdContaSintetica)
        return;
    sessao().UltimoIdConta = id;
    // A sale reads PRECOFECHAMENTO and a purchase reads MIL from the current row; a value that is
    // not a Decimal, such as an empty field, starts the dialog at 0.
    const db::Value& atual = sqlconta.valor(linha, venda ? QStringLiteral("PRECOFECHAMENTO") : QStringLiteral("MIL"));
    TFMovimentoPrecoVenda d(this);
    if (!venda)
        d.setWindowTitle(QStringLiteral("Cotação de compra"));
    if (const auto* p = std::get_if<Decimal>(&atual))
        d.definePreco(*p);
    else
        d.definePreco(Decimal(0));
    if (executa(d) != QDialog::Accepted)
        return;
    // An empty price counts as 0. The scope is the selected row unless the dialog asks for the
    // marked rows or all rows.
    const Decimal preco = d.preco().value_or(Decimal(0));
    MovimentoConta::ReplicaCotacao r = MovimentoConta::ReplicaCotacao::Selecionado;
    if (d.replicar() == TFMovimentoPrecoVenda::Marcados)
        r = MovimentoConta::ReplicaCotacao::Marcados;
    else if (d.replicar() == TFMovimentoPrecoVenda::Todos)
        r = MovimentoConta::ReplicaCotacao::Todos;
    ServicosConta servicos(DM(), mensagens());
    // A sale passes the price as the last argument with 0 before it; a purchase passes it first
    // with 0 after it.
    const bool ok = venda ? MovimentoConta::AplicaCotacao(servicos, sqlconta, linha, r, Decimal(0), preco)
                          : MovimentoConta::AplicaCotacao(servicos, sqlconta, linha, r, preco, Decimal(0));
    if (ok)
        AtualizaPesquisa();
}

void TFMovimentoConta::CotacaoVenda() {
    // Only sale quotes need a right here; purchase quotes go straight to aplicaCotacao.
    if (!sessao().LibEditaCotacaoVenda) {
        MsgAtencao(QStringLiteral("Usuário sem permissão para editar cotação de venda"), TituloAcessoNegado);
        return;
    }
    aplicaCotacao(true);
}

void TFMovimentoConta::CotacaoCompra() {
    aplicaCotacao(false);
}

void TFMovimentoConta::VisualizaCotacoesVenda() {
    if (!sessao().LibVisualizaCotacaoVenda) {
        MsgAtencao(QStringLiteral("Usuário sem permissão para visualizar de venda"), TituloAcessoNegado);
        return;
    }
    TFListaFechVenda d(this);
    executa(d);
}

// Acts on the searched account and re-checks the right. It searches again with BuscaConta, not
// AtualizaPesquisa, so marks and cursor are not put back.
void TFMovimentoConta::LimparFicha() {
    const QString codigo = busca_.codigo.trimmed();
    if (codigo.isEmpty() || !sessao().LibLimpaMovimento)
        return;
    if (!Confirma(QStringLiteral("Confirma limpar movimento da ficha?"), QStringLiteral("Confirmação")))
        return;
    ServicosConta servicos(DM(), mensagens());
    MovimentoConta::LimpaFicha(servicos, DM().trans(), sessao().CodEmpresa, codigo);
    BuscaConta(true);
}

void TFMovimentoConta::ZerarFicha() {
    if (!sessao().LibZerarConta)
        return;
    const QString id = idAtual();
    // Needs rows and a current posting, a searched account and a valid end date of that search.
    if (sqlconta.campoCount() == 0 || id.isEmpty()) {
        MsgErro(QStringLiteral("Falta de dados"), QStringLiteral("Atenção"));
        return;
    }
    if (busca_.codigo.trimmed().isEmpty()) {
        MsgErro(QStringLiteral("Cliente não selecionado para a pesquisa !"));
        return;
    }
    if (!busca_.fim.isValid()) {
        MsgErro(QStringLiteral("Data Inválida"));
        return;
    }
    DBGrid1->defineLinhaAtual(sqlconta.count() - 1);
    // The balance runs up to the search's end date; the zeroing date is the account's last
    // movement date, or that end date when there is none.
    const MovimentoConta::SaldoZeramento saldo =
        MovimentoConta::SaldoAte(DM().trans(), busca_.codEmpresa, busca_.codigo, busca_.fim);
    DM().trans().commitRetaining();
    TFLancZerarConta d(this);
    d.CodigoConta = busca_.codigo;
    d.TipoPessoa = contaBusca_.Tipo;
    d.SaldoValor = saldo.valor;
    d.SaldoFino = saldo.fino;
    d.DataZeramento = saldo.ultimaData.isValid() ? saldo.ultimaData : busca_.fim;
    // The dialog writes its rows before closing with OK; a rejected dialog leaves the page as it
    // was.
    if (executa(d) != QDialog::Accepted)
        return;
    // The cursor goes to the zeroing posting of the account.
    if (!d.IdsGravados.isEmpty())
        sessao().UltimoIdConta = d.IdsGravados.first();
    AtualizaPesquisa();
}

void TFMovimentoConta::ConfigurarColunas() {
    ConfiguraColunasGrid(DBGrid1, QStringLiteral("GridPesqContaCliente.ini"), this);
}

void TFMovimentoConta::bextratoClick() {
    // The statement prints what the last search listed; an account box emptied since (a code not
    // found, the picker left with Esc) means no account is chosen.
    if (ecodigo->text().trimmed().isEmpty()) {
        MsgAtencao(QStringLiteral("Para emitir extrato e obrigatório escolher uma conta"), QStringLiteral("Atenção"));
        ecodigo->setFocus();
        return;
    }
    if (busca_.codigo.isEmpty() || sqlconta.count() == 0) {
        MsgAtencao(QStringLiteral("Não existem dados filtrados para emitir extrato"), QStringLiteral("Atenção"));
        return;
    }
    if (!DatasValidas(this))
        return;
    const QString tipo = contaBusca_.Tipo;
    // Types C, F, D and B each have a statement; any other type does nothing.
    if (tipo == u"C")
        ExtratoCliente();
    else if (tipo == u"F")
        ExtratoFuncionario();
    else if (tipo == u"D")
        ExtratoDespesa();
    else if (tipo == u"B")
        ExtratoBanco();
}

void TFMovimentoConta::ExtratoCliente() {
    TFextratocliente d(this);
    // The dialog is shown again after each send until it is closed without OK; the options go
    // through opcoesExtrato because EnviaExtratoWhatsApp reads them from there.
    while (exibeDialogoExtrato(d) == QDialog::Accepted) {
        opcoesExtrato = d.opcoes(contaBusca_.CodPessoa, contaBusca_.Nome);
        Protegido([this] { EnviaExtratoWhatsApp(); });
    }
}

void TFMovimentoConta::ExtratoFuncionario() {
    extratoConta(QStringLiteral("F"));
}

void TFMovimentoConta::ExtratoDespesa() {
    extratoConta(QStringLiteral("D"));
}

void TFMovimentoConta::ExtratoBanco() {
    extratoConta(QStringLiteral("B"));
}

void TFMovimentoConta::extratoConta(const QString& tipo) {
    TFExtratoConta d(this);
    while (exibeDialogoExtrato(d) == QDialog::Accepted) {
        // The options are rebuilt from the type and account each round and applied back to the
        // dialog before sending.
        opcoesExtrato = OpcoesExtratoTipo(tipo, contaBusca_.CodPessoa, contaBusca_.Nome);
        d.aplica(opcoesExtrato);
        Protegido([this] { EnviaExtratoWhatsApp(); });
    }
}

void TFMovimentoConta::EnviaExtratoWhatsApp() {
    // Uses the options of the last round, the dates of the last search and its totals, not the
    // boxes as they stand now.
    const OpcoesExtrato o = opcoesExtrato;
    QString pdf;
    bool somentePdf = o.pdf;
    // WhatsApp always needs a PDF: its name is made under PastaPDF from the options' prefix, and
    // only the PDF is produced.
    if (o.whatsApp) {
        pdf = NomeArquivoPDF(sessao().PastaPDF + QStringLiteral("/") + o.prefixoPdf);
        somentePdf = true;
    }
    DadosExtrato d;
    d.tipo = contaBusca_.Tipo;
    d.codigo = contaBusca_.CodPessoa;
    d.nome = contaBusca_.Nome;
    d.inicio = busca_.inicio;
    d.fim = busca_.fim;
    d.totais = resultado_.totais;
    d.mediaFino = resultado_.mediaFino;
    const bool rodou = ImprimeExtratoConta(sqlconta, d, o, pdf, somentePdf);
    // The PDF is sent only when printing ran and the hook is set.
    if (o.whatsApp && rodou && enviaWhatsApp)
        enviaWhatsApp(pdf, o.mensagemWhatsApp);
}
