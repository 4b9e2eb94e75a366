/*
 * Shows the gold-account file: a search over one account and period fills TMP_CC_CLIENTE (the
 * statement rows) and TMP_CC_ENTREGA, paineis_ holds the totals it returns, and a pop-up menu acts
 * on the row under the cursor. conta_ holds the account last resolved by LocalizaConta, and
 * BuscaConta resolves again when the code box no longer matches it; pesquisado_ tells whether the
 * grid holds a successful search, and the row actions refuse without it. Dialogs are opened
 * through function members set in the constructor, and after a change AtualizaPesquisa reruns the
 * search keeping marks and position. The statement print and its title are also here.
 */
#include "gold/upesquisaentradaouro.h"

#include "accounts/acoeslancamento.h"
#include "accounts/extrato.h"
#include "accounts/ulancclientes.h"
#include "accounts/ulanczerarconta.h"
#include "accounts/ulistafechvenda.h"
#include "accounts/umovimentoprecovenda.h"
#include "core/formato.h"
#include "core/mensagens.h"
#include "core/relatorios.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/gerarplanilha.h"
#include "core/ui/configuracolunas.h"
#include "core/ui/gradedados.h"
#include "core/ui/paginakit.h"
#include "core/ui/urelatorio.h"
#include "gold/ulancfechamento.h"
#include "gold/ulancmanutencaoconta.h"
#include "gold/upesquisaentradaouroselext.h"
#include "shell/trataexcecao.h"
#include "shell/upesqcli.h"
#include "shell/paginaprincipal.h"
#include "shell/uprincipal.h"
#include "whatsapp/enviorelatoriowhatsapp.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString Secao = QStringLiteral("Pesquisaentradaouro");
const QString ArquivoGrade = QStringLiteral("GridPesqEntradaOuro.ini");
const QString MascaraPainel = QStringLiteral(" ,0.00;- ,0.00");
const QString Atencao = QStringLiteral("Atenção");

// linhaReal is a row of the whole dataset, not of the filtered view. An unknown field, a row out
// of range or a cell not holding a Decimal gives a default Decimal.
Decimal decimal(const MemDataSet& ds, int linhaReal, const char* campo) {
    const int c = ds.indiceCampo(QString::fromLatin1(campo));
    if (c < 0 || linhaReal < 0 || linhaReal >= ds.totalRegistros())
        return {};
    if (const auto* d = std::get_if<Decimal>(&ds.celula(linhaReal, c)))
        return *d;
    return {};
}

// The refresh a dialog runs after saving: the page may be gone by then (a deferred job).
std::function<void()> atualizaDepois(TFpesquisaentradaouro& tela) {
    // The QPointer is null once the page is destroyed, so a late call does nothing.
    return [alvo = QPointer<TFpesquisaentradaouro>(&tela)] {
        if (alvo)
            ConsultaProtegida([&] { alvo->AtualizaPesquisa(); });
    };
}

// An empty idEdicao opens a new posting; a row's id opens that posting for editing.
void abreLancamentoPadrao(TFpesquisaentradaouro& tela, const QString& codigo, const QString& idEdicao) {
    TFlancClientes d(&tela);
    d.TipoConta = 3;
    d.CodigoConta = codigo;
    d.IdContaEdicao = idEdicao;
    d.DonoTarefa = &tela;
    d.OnAtualiza = atualizaDepois(tela);
    d.exec();
}

void abreFechamentoPadrao(TFpesquisaentradaouro& tela) {
    TFlancFechamento d(&tela);
    d.OnAtualiza = atualizaDepois(tela);
    d.OperacaoLanc = QStringLiteral("F");
    // Code and name come from the page's boxes, so the closing is for the typed account even
    // before a search.
    d.PreparaFichaOuro(tela.ecod->text().trimmed(), tela.edNome->text());
    d.exec();
}

void abreManutencaoPadrao(TFpesquisaentradaouro& tela, const QString& idConta) {
    TFLancManutencaoConta d(&tela);
    d.IdContaManutencao = idConta;
    d.OnAtualiza = atualizaDepois(tela);
    d.exec();
}

} // namespace

QString TituloExtratoEntradaOuro(bool saldoEntregue, const QString& codigo, const QString& nome) {
    // The line break splits the title over two lines; for code "10" and name "X" without
    // saldoEntregue it gives "Ficha \r\nConta Ouro 10 - X".
    return (saldoEntregue ? QStringLiteral("Ficha \r\nConta Ouro / Pagamentos ") : QStringLiteral("Ficha \r\nConta Ouro ")) +
           codigo + QStringLiteral(" - ") + nome;
}

bool ImprimeExtratoEntradaOuro(const DadosExtratoEntradaOuro& d, bool saldoEntregue, bool designer,
                               const QString& pdf, bool somentePdf) {
    // The one-row totals record the layouts read.
    const PaineisEntradaOuro& p = d.paineis;
    // Each pair becomes one column named by the key in upper case, so "valorpago" is read as
    // VALORPAGO; "saldoatual" and "saldogeral" both carry saldoGeral.
    const QList<QPair<const char*, Decimal>> valores{
        {"valorpago", p.valorGasto},
        {"termedio", p.teorMedio},
        {"bruto", p.bruto},
        {"saldoanterior", p.saldoAnteriorFino},
        {"debitos", p.debitos},
        {"credito", p.creditos},
        {"saldoatual", p.saldoGeral},
        {"saldoperiodo", p.saldoPeriodo},
        {"saldogeral", p.saldoGeral},
        {"valorfino", p.valorFino},
        {"saldofechamentoanterior", p.saldoFichaAnterior},
        {"saldofechamentoperiodo", p.saldoFichaPeriodo},
        {"saldofechamentogeral", p.saldoFichaGeral},
        {"saldofechamentoresumoreal", p.resumoFicha},
        {"valorfechado", p.valorFechado},
        {"valorentregue", p.valorEntregue},
        {"valorrestante", p.valorRestante},
    };
    MemDataSet totais;
    for (const auto& v : valores) {
        Campo c;
        c.nome = QString::fromLatin1(v.first).toUpper();
        c.tipo = TipoCampo::Decimal;
        c.precisao = 18;
        c.escala = Casas::Trabalho;
        totais.adicionaCampo(c);
    }
    // One row only; column i is filled from pair i, so the list order is the column order.
    const int r = totais.acrescenta();
    for (int i = 0; i < valores.size(); ++i)
        totais.defineCelula(r, i, valores.at(i).second);

    // Stands in for TMP_CC_ENTREGA when the data has no delivery rows.
    const MemDataSet vazio;
    RelatorioPagina rel;
    rel.dados(QStringLiteral("TMP_CC_CLIENTE"), *d.ficha)
        .dados(QStringLiteral("TMP_CC_ENTREGA"), d.entrega ? *d.entrega : vazio)
        .dados(QStringLiteral("totais"), totais)
        .variaveis({{QStringLiteral("NomeRel"), QStringLiteral("Extrato de Fornecedor")},
                    {QStringLiteral("CodConta"), d.codigo},
                    {QStringLiteral("NomeConta"), d.nome},
                    {QStringLiteral("DataIniLanc"), d.dataInicial},
                    {QStringLiteral("DataFinlanc"), d.dataFinal}});
    const QString layout = saldoEntregue ? QStringLiteral("entradadeourovalorentregue.lrf")
                                         : QStringLiteral("entradadeouro.lrf");
    return rel.imprime(layout, designer, pdf, somentePdf);
}

void RegistraTelaEntradaOuro() {
    RegistraPaginaComLancamento<TFpesquisaentradaouro>(QStringLiteral("actR009"), QStringLiteral("actL002"));
}

TFpesquisaentradaouro::TFpesquisaentradaouro(QWidget* parent) : PaginaFechavel(parent) {
    IniciaPagina(this, QStringLiteral("Fpesquisaentradaouro"), QStringLiteral("Pesquisa entrada de ouro"));
    // The structures are built before montaTela because the grid is bound to TMP_CC_CLIENTE there.
    EntradaOuro::EstruturaFicha(TMP_CC_CLIENTE);
    EntradaOuro::EstruturaEntrega(TMP_CC_ENTREGA);
    abreLancamento = abreLancamentoPadrao;
    abreFechamento = abreFechamentoPadrao;
    abreManutencao = abreManutencaoPadrao;
    // True only when the zeroing dialog is accepted; BitBtn1Click refreshes only then.
    zeraConta = [](TFpesquisaentradaouro& t, const QString& codigo, const QString& tipo, const Decimal& fino,
                   const Decimal& valor, const QDate& data) {
        TFLancZerarConta d(&t);
        d.CodigoConta = codigo;
        d.TipoPessoa = tipo;
        d.SaldoFino = fino;
        d.SaldoValor = valor;
        d.DataZeramento = data;
        return d.exec() == QDialog::Accepted;
    };
    // No choice on a cancelled dialog or one that gives no price; venda false only changes the
    // title.
    pedePreco = [](TFpesquisaentradaouro& t, const Decimal& preco, bool venda) -> std::optional<EscolhaPrecoVenda> {
        TFMovimentoPrecoVenda d(&t);
        if (!venda)
            d.setWindowTitle(QStringLiteral("Cotação de compra"));
        d.definePreco(preco);
        if (d.exec() != QDialog::Accepted)
            return std::nullopt;
        const std::optional<Decimal> p = d.preco();
        if (!p)
            return std::nullopt;
        return EscolhaPrecoVenda{*p, EntradaOuro::Replicar(int(d.replicar()))};
    };
    mostraFechamentosVenda = [](TFpesquisaentradaouro& t) {
        TFListaFechVenda d(&t);
        d.exec();
    };
    opcoesExtrato = [](TFpesquisaentradaouro& t) {
        TFpesquisaentradaouroselext d(&t);
        d.exec();
        OpcoesExtratoEntradaOuro o;
        o.tag = d.Tag;
        o.saldoEntregue = d.saldoEntregue();
        o.whatsApp = d.chkWhatsApp->isChecked();
        return o;
    };
    enviaWhatsApp = [this](const QString& pdf, const QString& mensagem) {
        EnviaRelatorioWhatsApp(pdf, mensagem, this);
    };
    montaTela();
    // A column file that cannot be read leaves the default columns.
    Protegido([this] { CarregaColunasGrid(DBGrid1, ArquivoGrade); });
    RestauraDatas(Secao, {dtinicio, dtfinal});
    // paineis_ starts default, so each total box starts from an empty result.
    mostraPaineis();
}

TFpesquisaentradaouro::~TFpesquisaentradaouro() {
    // fechaPagina runs when the page is destroyed.
    fechaPagina();
}

void TFpesquisaentradaouro::montaTela() {
    KitPagina kit(this);
    const KitPagina::Conta conta = kit.conta(QStringLiteral("Conta"), QStringLiteral("ecod"), QStringLiteral("edNome"), 90);
    ecod = conta.codigo;
    edNome = conta.nome;
    edNome->setMinimumWidth(240);
    dtinicio = kit.data(QStringLiteral("dtinicio"), QStringLiteral("Data inicial"));
    dtfinal = kit.data(QStringLiteral("dtfinal"), QStringLiteral("Data final"));
    rdmoeda = kit.tipoMoeda(QString(), QStringLiteral("rdmoeda")).moeda;
    rdFinoMedio = new GrupoOpcoes(QStringLiteral("Media Fino?"),
                                  {{QStringLiteral("Não"), QStringLiteral("N")}, {QStringLiteral("Sim"), QStringLiteral("S")}},
                                  this);
    rdFinoMedio->setObjectName(QStringLiteral("rdFinoMedio"));
    // "N": the search starts without the fine average.
    rdFinoMedio->defineCodigo(QStringLiteral("N"));
    kit.itemAlto(rdFinoMedio);
    kit.botoes({{&bpesquisar, QStringLiteral("bpesquisar"), QStringLiteral("Pesquisar")},
                {&bextrato, QStringLiteral("bextrato"), QStringLiteral("Extrato")},
                {&bFechamento, QStringLiteral("bFechamento"), QStringLiteral("Fechamento")},
                {&bRemesssa, QStringLiteral("bRemesssa"), QStringLiteral("Lançamento")},
                {&BitBtn1, QStringLiteral("BitBtn1"), QStringLiteral("Zerar Ficha")},
                {&BSAIR, QStringLiteral("BSAIR"), QStringLiteral("Sair")}});
    kit.fechaFiltros();

    DBGrid1 = kit.grade(QStringLiteral("DBGrid1"));
    // The statement's own widths, and its purity to three places.
    const QList<ColunaGrade> colunas = ColunasLancamento(
        {"TIPO1", "DATA", "HISTORICO", "TIPO2", "VALOR", "FINO", "SUBTOTALGERALR", "SUBTOTALGERALF", "TEOR", "BRUTO",
         "MIL", "USUARIO", "ESTORNADO", "IDCONTA", "LOOKTIPO4", "LOOKOPERACAO"},
        {}, {{"HISTORICO", "Histórico", 260}, {"VALOR", "Valor", 95, "#,##0.00"},
             {"SUBTOTALGERALR", "Sub-Total Real", 105, "#,##0.00"}, {"SUBTOTALGERALF", "Sub-Total Fino", 95, "#,##0.00"},
             {"TEOR", "Teor", 60, ",0.000"}, {"MIL", "Mil", 75, "#,##0.00"}, {"LOOKTIPO4", "Caixa", 50},
             {"LOOKOPERACAO", "OPE", 45}});
    // The grid shows TMP_CC_CLIENTE, so filtering it changes the rows shown without a new search.
    DBGrid1->defineDados(&TMP_CC_CLIENTE, colunas);
    QStringList campos;
    for (const ColunaGrade& cg : colunas)
        campos << cg.campo;
    // The running subtotals follow the statement's order: the titles do not re-sort the rows.
    DBGrid1->ignoraOrdenacao(campos);
    // Marked rows take this colour.
    DBGrid1->modelo()->defineCorMarcadas(QColor(0x00, 0xE1, 0x05));
    // The page's eventFilter takes Space on the grid to mark the current row.
    DBGrid1->installEventFilter(this);
    // Tab leaves the grid for the buttons; the arrows walk the rows.
    DBGrid1->setTabKeyNavigation(false);

    // The file's totals, and below them the linked account's panel: side by side, boxes wide
    // enough for the widest amounts would not fit a 1366-pixel screen.
    auto* rodape = new QHBoxLayout;
    kit.raiz()->addLayout(rodape);
    auto* paineis = new QGridLayout;
    rodape->addLayout(paineis);
    rodape->addStretch(1);
    auto* rodapeVinculada = new QHBoxLayout;
    kit.raiz()->addLayout(rodapeVinculada);
    const auto painel = [&](const QString& nome, const QString& titulo, int linha, int coluna, QWidget* pai,
                            QGridLayout* g) { return TotalComTitulo(g, linha, coluna, nome, titulo, pai); };
    edsaldoanteriormil = painel(QStringLiteral("edsaldoanteriormil"), QStringLiteral("S. anterior Fino"), 0, 0, this, paineis);
    edcreditomil = painel(QStringLiteral("edcreditomil"), QStringLiteral("Créditos"), 0, 1, this, paineis);
    eddebitomil = painel(QStringLiteral("eddebitomil"), QStringLiteral("Debitos"), 0, 2, this, paineis);
    edsaldoperiodo = painel(QStringLiteral("edsaldoperiodo"), QStringLiteral("Saldo Período:"), 0, 3, this, paineis);
    edsaldogeral = painel(QStringLiteral("edsaldogeral"), QStringLiteral("Saldo Geral Fino"), 0, 4, this, paineis);
    edbruto = painel(QStringLiteral("edbruto"), QStringLiteral("Qtd Bruto"), 2, 0, this, paineis);
    edvalorgasto = painel(QStringLiteral("edvalorgasto"), QStringLiteral("Valor Gasto"), 2, 1, this, paineis);
    edteormedio = painel(QStringLiteral("edteormedio"), QStringLiteral("Teor Médio:"), 2, 2, this, paineis);
    edpercentuallucro = painel(QStringLiteral("edpercentuallucro"), QStringLiteral("P. Lucro:"), 2, 3, this, paineis);
    edvalorfino = painel(QStringLiteral("edvalorfino"), QStringLiteral("Valor Fino"), 2, 4, this, paineis);

    // The lock and file-balance boxes sit on their own panel, hidden until LocalizaConta finds an
    // account with a linked account.
    pnSaldoEntregue = new QWidget(this);
    pnSaldoEntregue->setObjectName(QStringLiteral("pnSaldoEntregue"));
    auto* trava = new QGridLayout(pnSaldoEntregue);
    trava->setContentsMargins(0, 0, 0, 0);
    trava->addWidget(new QLabel(QStringLiteral("T R A V A M E N T O"), pnSaldoEntregue), 0, 0, 1, 3, Qt::AlignCenter);
    edvalorfechado = painel(QStringLiteral("edvalorfechado"), QStringLiteral("Fechado"), 1, 0, pnSaldoEntregue, trava);
    edvalorentregue = painel(QStringLiteral("edvalorentregue"), QStringLiteral("Entregue"), 1, 1, pnSaldoEntregue, trava);
    edvalorrestante = painel(QStringLiteral("edvalorrestante"), QStringLiteral("Restante"), 1, 2, pnSaldoEntregue, trava);
    trava->addWidget(new QLabel(QStringLiteral("S A L D O   F I C H A"), pnSaldoEntregue), 0, 3, 1, 4, Qt::AlignCenter);
    edsaldofichaanterior =
        painel(QStringLiteral("edsaldofichaanterior"), QStringLiteral("Saldo Anterior:"), 1, 3, pnSaldoEntregue, trava);
    edsaldofichaperiodo = painel(QStringLiteral("edsaldofichaperiodo"), QStringLiteral("Período:"), 1, 4, pnSaldoEntregue, trava);
    edsaldofichageral = painel(QStringLiteral("edsaldofichageral"), QStringLiteral("Geral :"), 1, 5, pnSaldoEntregue, trava);
    eresumoreal = painel(QStringLiteral("eresumoreal"), QStringLiteral("Resumo Ficha:"), 1, 6, pnSaldoEntregue, trava);
    rodapeVinculada->addWidget(pnSaldoEntregue);
    rodapeVinculada->addStretch(1);
    pnSaldoEntregue->setVisible(false);

    PopupMenu1 = MenuDaGrade(DBGrid1, this);
    const auto item = [&](const QString& nome, const QString& texto, std::function<void()> f) {
        return ItemMenu(PopupMenu1, nome, texto, std::move(f));
    };
    // Marca toggles, so both "Marcar" and "Desmarcar" flip the current row whatever it holds.
    item(QStringLiteral("MenuItem9"), QStringLiteral("Marcar"), [this] { Marca(); });
    item(QStringLiteral("MenuItem10"), QStringLiteral("Desmarcar"), [this] { Marca(); });
    item(QStringLiteral("MenuItem11"), QStringLiteral("Marcar todos"), [this] { MarcaTodos(true); });
    item(QStringLiteral("MenuItem12"), QStringLiteral("Desmarcar todos"), [this] { MarcaTodos(false); });
    PopupMenu1->addSeparator();
    item(QStringLiteral("MenuItem5"), QStringLiteral("Editar"), [this] { Editar(); });
    item(QStringLiteral("MenuItem1"), QStringLiteral("Apagar"), [this] { Apagar(); });
    item(QStringLiteral("MenuItem3"), QStringLiteral("Estornar"), [this] { Estornar(); });
    item(QStringLiteral("MenuItem13"), QStringLiteral("Editar Conta"), [this] { EditarConta(); });
    PopupMenu1->addSeparator();
    item(QStringLiteral("MenuItem4"), QStringLiteral("Exportar Planilha"), [this] { ExportarPlanilha(); });
    item(QStringLiteral("MenuItem2"), QStringLiteral("Configurar Colunas"), [this] { ConfigurarColunas(); });
    PopupMenu1->addSeparator();
    item(QStringLiteral("MenuItem6"), QStringLiteral("Cotação de venda"), [this] { CotacaoVenda(); });
    item(QStringLiteral("MenuItem7"), QStringLiteral("Cotação de compra"), [this] { CotacaoCompra(); });
    item(QStringLiteral("MenuItem8"), QStringLiteral("Visualiza cotacoes de venda"), [this] { VisualizaCotacoesVenda(); });

    // The search, unlike the other buttons, runs under ProtegeConsulta.
    connect(bpesquisar, &QPushButton::clicked, this, ProtegeConsulta([this] { BuscaConta(); }));
    connect(bextrato, &QPushButton::clicked, this, Protege([this] { bextratoClick(); }));
    connect(bFechamento, &QPushButton::clicked, this, Protege([this] { bFechamentoClick(); }));
    connect(bRemesssa, &QPushButton::clicked, this, Protege([this] { bRemesssaClick(); }));
    connect(BitBtn1, &QPushButton::clicked, this, Protege([this] { BitBtn1Click(); }));
    connect(BSAIR, &QPushButton::clicked, this, [this] { close(); });
    // Changing the currency only filters the rows already loaded; the totals stay those of the
    // whole search.
    connect(rdmoeda, &QComboBox::currentIndexChanged, this, [this] { AplicaMoeda(); });
    // Leaving the code after typing in it looks the account up (Enter does it in the key handler).
    connect(ecod, &QLineEdit::editingFinished, this, Protege([this] {
                // The same modified-flag guard as Enter on the code: a pass through the field
                // without typing runs no lookup, and the lookup runs once.
                if (ecod->isModified()) {
                    ecod->setModified(false);
                    ConsultaProtegida([this] { LocalizaConta(); });
                }
            }));
    TeclasPadrao(this, {ecod, dtinicio, dtfinal, rdmoeda, bpesquisar, bextrato, bFechamento, bRemesssa, BitBtn1, BSAIR,
                        rdFinoMedio->botoes().first(), rdFinoMedio->botoes().last()});
    // ecod and dtfinal are the two fields whose Enter the page's eventFilter handles itself.
    FiltraTeclas(this, {ecod, dtfinal});
    OrdemTab({ecod, dtinicio, dtfinal, rdmoeda, rdFinoMedio->botoes().first(), rdFinoMedio->botoes().last(), bpesquisar,
              bextrato, bFechamento, bRemesssa, BitBtn1, BSAIR, DBGrid1});
    kit.focoInicial(ecod);
}

void TFpesquisaentradaouro::FormShow() {
    ecod->setFocus();
}

void TFpesquisaentradaouro::FormClose() {
    // The dates are kept for the next opening; a failure to save the columns is only logged, so
    // closing goes on.
    GravaDatas(Secao, {dtinicio, dtfinal});
    try {
        SalvaColunasGrid(DBGrid1, ArquivoGrade);
    } catch (const std::exception& ex) {
        qWarning("%s", ex.what());
    }
}

// ---- The search

void TFpesquisaentradaouro::LocalizaConta() {
    const QString codigo = ecod->text().trimmed();
    TRetPessoa achada;
    if (!codigo.isEmpty()) {
        // Only gold accounts are accepted from the typed code; one not found is followed by the
        // picker.
        BuscaPessoa(DM(), codigo, FiltroPessoa::ContaOuro, achada);
        if (achada.CodPessoa.isEmpty()) {
            MsgAtencao(QStringLiteral("Conta não localizada !"), Atencao);
            edNome->clear();
            ecod->setFocus();
        } else {
            edNome->setText(achada.Nome);
        }
    }
    if (achada.CodPessoa.isEmpty()) {
        if (PesquisaPessoa(FiltroPessoa::ContaOuro)) {
            BuscaPessoa(DM(), sessao().PesqCodPessoa, FiltroPessoa::Todos, achada);
            ecod->setText(achada.CodPessoa);
            edNome->setText(achada.Nome);
        } else {
            // A cancelled picker empties both boxes and conta_, so BuscaConta then stops.
            achada = TRetPessoa{};
            ecod->clear();
            edNome->clear();
        }
    }
    ecod->setModified(false);
    conta_ = achada;
    // The lock and file-balance panel shows only for an account with a linked account.
    pnSaldoEntregue->setVisible(!conta_.CodPessoa.isEmpty() && !conta_.FornecedorCodPessoa.isEmpty());
    if (!conta_.CodPessoa.isEmpty())
        dtinicio->setFocus();
}

void TFpesquisaentradaouro::BuscaConta() {
    if (!DatasValidas(this))
        return;
    const QString codigo = ecod->text().trimmed();
    // The plain checks run first; only when they pass is the account's block for this user
    // queried, and then the check runs again with the block flag.
    auto recusa = EntradaOuro::Recusa(codigo, dtinicio->data(), dtfinal->data(), false);
    if (recusa.texto.isEmpty() && PessoaBloqueadaUsuario(DM(), codigo))
        recusa = EntradaOuro::Recusa(codigo, dtinicio->data(), dtfinal->data(), true);
    if (!recusa.texto.isEmpty()) {
        MsgAtencao(recusa.texto, Atencao);
        // The refusal names the field at fault by object name, and the focus goes there.
        if (QWidget* w = findChild<QWidget*>(recusa.campo))
            w->setFocus();
        return;
    }
    // The code box no longer matches the account held, as when it was typed and not left; the
    // account is resolved again before searching.
    if (conta_.CodPessoa != codigo) {
        LocalizaConta();
        if (conta_.CodPessoa.isEmpty())
            return;
    }
    ParametrosEntradaOuro p;
    p.codEmpresa = sessao().CodEmpresa;
    p.codigo = conta_.CodPessoa;
    p.tipoPessoa = conta_.Tipo;
    p.contaVinculada = conta_.FornecedorCodPessoa;
    p.inicio = dtinicio->data();
    p.fim = dtfinal->data();
    // "S" in "Media Fino?" asks for the fine average.
    p.mediaFino = rdFinoMedio->codigo() == u"S";
    BuscaEntradaOuro busca;
    busca.pastaSqlLog = sessao().PastaSqlLog;
    try {
        paineis_ = busca.busca(DM().trans(), TMP_CC_CLIENTE, TMP_CC_ENTREGA, p);
        pesquisado_ = true;
    } catch (const std::exception& e) {
        // Nothing of a failed search stays on the screen.
        paineis_ = PaineisEntradaOuro{};
        pesquisado_ = false;
        mostraPaineis();
        if (ConexaoPerdida(e))
            throw; // for the reconnection: what was typed stays
        MsgErro(QStringLiteral("Erro na pesquisa: ") + TextoExcecao(e), QStringLiteral("Erro"));
        return;
    }
    // The currency filter is applied to the fresh rows before the totals are shown.
    AplicaMoeda();
    mostraPaineis();
    if (!TMP_CC_CLIENTE.vazio()) {
        DBGrid1->defineLinhaAtual(0);
        // A refresh run by a dialog over the page leaves the keyboard in the dialog.
        if (!QApplication::activeModalWidget())
            DBGrid1->setFocus();
    }
}

void TFpesquisaentradaouro::AplicaMoeda() {
    // "Real" keeps rows whose TIPO2 is R, "Ouro" those whose TIPO2 is O, and any other choice
    // shows every row.
    const QString moeda = rdmoeda->currentText();
    if (moeda == u"Real")
        TMP_CC_CLIENTE.filtra(QStringLiteral("TIPO2"), QStringLiteral("R"));
    else if (moeda == u"Ouro")
        TMP_CC_CLIENTE.filtra(QStringLiteral("TIPO2"), QStringLiteral("O"));
    else
        TMP_CC_CLIENTE.removeFiltro();
    // A filter that left no current row puts the cursor on the first.
    if (!TMP_CC_CLIENTE.vazio() && DBGrid1->linhaAtual() < 0)
        DBGrid1->defineLinhaAtual(0);
}

void TFpesquisaentradaouro::mostraPaineis() {
    const PaineisEntradaOuro& p = paineis_;
    // Every box is filled, those of the hidden panel too, so a later show of it has current
    // totals.
    const auto f = [](QLineEdit* e, const Decimal& d) { e->setText(ptbr::formataMascara(d, MascaraPainel)); };
    f(edsaldoanteriormil, p.saldoAnteriorFino);
    f(edcreditomil, p.creditos);
    f(eddebitomil, p.debitos);
    f(edsaldoperiodo, p.saldoPeriodo);
    f(edsaldogeral, p.saldoGeral);
    f(edbruto, p.bruto);
    f(edvalorgasto, p.valorGasto);
    f(edteormedio, p.teorMedio);
    f(edpercentuallucro, p.percentualLucro);
    f(edvalorfino, p.valorFino);
    f(edvalorfechado, p.valorFechado);
    f(edvalorentregue, p.valorEntregue);
    f(edvalorrestante, p.valorRestante);
    f(edsaldofichaanterior, p.saldoFichaAnterior);
    f(edsaldofichaperiodo, p.saldoFichaPeriodo);
    f(edsaldofichageral, p.saldoFichaGeral);
    f(eresumoreal, p.resumoFicha);
}

void TFpesquisaentradaouro::AtualizaPesquisa() {
    TListaMovContaSel marcas;
    // Marks are saved by key before the search and put back after it.
    GuardaSelecao(TMP_CC_CLIENTE, marcas);
    // The posting acted on (UltimoIdConta), or its neighbour when it is gone; else the last row.
    const TGradeDados::Posicao antes = DBGrid1->posicao(QStringLiteral("IDCONTA"));
    BuscaConta();
    RestauraSelecao(TMP_CC_CLIENTE, marcas);
    const QString id = sessao().UltimoIdConta;
    // With no last id, or when neither it nor its neighbour is found, the cursor goes to the last
    // row.
    if (!TMP_CC_CLIENTE.vazio() && (id.isEmpty() || !DBGrid1->voltaPara(antes, id)))
        DBGrid1->defineLinhaAtual(TMP_CC_CLIENTE.count() - 1);
}

QString TFpesquisaentradaouro::textoAtual(const char* campo) const {
    return TMP_CC_CLIENTE.texto(DBGrid1->linhaAtual(), QString::fromLatin1(campo));
}

LinhaLancamento TFpesquisaentradaouro::lancamentoAtual(int linha) const {
    LinhaLancamento l = LinhaLancamento::de(TMP_CC_CLIENTE, linha);
    // No search, or the synthetic row: the id is cleared, so each action that checks for an empty
    // id does nothing there.
    if (!pesquisado_ || l.idConta == IdContaSintetica)
        l.idConta.clear();
    return l;
}

QString TFpesquisaentradaouro::idAtual() const {
    return textoAtual("IDCONTA");
}

// ---- Marks

void TFpesquisaentradaouro::Marca() {
    const int l = DBGrid1->linhaAtual();
    // Rows whose CODIGO is "0" cannot be marked, here or in MarcaTodos; "N" becomes "S" and any
    // other value becomes "N".
    if (l < 0 || TMP_CC_CLIENTE.texto(l, "CODIGO") == u"0")
        return;
    TMP_CC_CLIENTE.defineValor(l, QStringLiteral("SEL"),
                               TMP_CC_CLIENTE.texto(l, "SEL") == u"N" ? QStringLiteral("S")
                                                                      : QStringLiteral("N"));
}

void TFpesquisaentradaouro::MarcaTodos(bool sim) {
    const int atual = DBGrid1->linhaAtual();
    // The bulk change is bracketed by the load calls, and the current row is restored after it.
    TMP_CC_CLIENTE.inicioCarga();
    for (int i = 0; i < TMP_CC_CLIENTE.count(); ++i)
        if (TMP_CC_CLIENTE.texto(i, "CODIGO") != u"0")
            TMP_CC_CLIENTE.marca(i, sim);
    TMP_CC_CLIENTE.fimCarga();
    if (atual >= 0 && atual < TMP_CC_CLIENTE.count())
        DBGrid1->defineLinhaAtual(atual);
}

// ---- Actions

void TFpesquisaentradaouro::bRemesssaClick() {
    // A new posting for the account held in conta_, with no posting id.
    abreLancamento(*this, conta_.CodPessoa, QString());
}

void TFpesquisaentradaouro::bFechamentoClick() {
    abreFechamento(*this);
}

void TFpesquisaentradaouro::BitBtn1Click() {
    // Without the permission the button does nothing, with no message.
    if (!sessao().LibZerarConta)
        return;
    if (!pesquisado_ || idAtual().isEmpty()) {
        MsgErro(QStringLiteral("Falta de dados"), Atencao);
        return;
    }
    if (ecod->text().trimmed().isEmpty()) {
        MsgErro(QStringLiteral("Cliente não selecionado para a pesquisa !"), Atencao);
        return;
    }
    if (dtfinal->data().isNull()) {
        MsgErro(QStringLiteral("Data Inválida"), Atencao);
        return;
    }
    // The final running totals of the whole statement, whatever "Moeda" shows.
    const int ultima = TMP_CC_CLIENTE.totalRegistros() - 1;
    const Decimal fino = decimal(TMP_CC_CLIENTE, ultima, "SUBTOTALGERALF");
    const Decimal valor = decimal(TMP_CC_CLIENTE, ultima, "SUBTOTALGERALR");
    QDate data;
    if (const auto* d = std::get_if<QDate>(&TMP_CC_CLIENTE.celula(ultima, TMP_CC_CLIENTE.campoObrigatorio("DATA"))))
        data = *d;
    // A last row without a valid date falls back to the final date of the filter.
    if (!data.isValid())
        data = dtfinal->data();
    if (zeraConta(*this, ecod->text().trimmed(), QStringLiteral("O"), fino, valor, data))
        AtualizaPesquisa();
}

void TFpesquisaentradaouro::Editar() {
    const LinhaLancamento l = lancamentoAtual(DBGrid1->linhaAtual());
    if (l.idConta.isEmpty())
        return;
    if (!AcoesLancamento(mensagens(), sessao()).permite(AcaoLancamento::Editar, l))
        return;
    // The refresh after the dialog returns to this posting.
    sessao().UltimoIdConta = l.idConta;
    abreLancamento(*this, ecod->text().trimmed(), l.idConta);
}

void TFpesquisaentradaouro::Apagar() {
    const int linha = DBGrid1->linhaAtual();
    const LinhaLancamento l = lancamentoAtual(linha);
    if (l.idConta.isEmpty())
        return;
    if (!AcoesLancamento(mensagens(), sessao()).permite(AcaoLancamento::Apagar, l))
        return;
    if (!Confirma(QStringLiteral("Confirma apagar lançamento?"), QStringLiteral("Confirmação")))
        return;
    const int n = TMP_CC_CLIENTE.count();
    QString destino;
    // Deleting the last of several rows aims at the row before it, any other row at the one after;
    // with five rows, deleting row 4 aims at row 3 and deleting row 1 at row 2. With a single row
    // the target is empty and the refresh goes to the last row.
    if (linha == n - 1 && n >= 2)
        destino = TMP_CC_CLIENTE.texto(linha - 1, "IDCONTA");
    else if (n >= 2)
        destino = TMP_CC_CLIENTE.texto(linha + 1, "IDCONTA");
    sessao().UltimoIdConta = destino;
    ServicosConta servicos(DM(), mensagens());
    // The search is rerun only when the delete succeeded.
    if (servicos.ApagaConta(l.idConta))
        AtualizaPesquisa();
    if (!TMP_CC_CLIENTE.vazio())
        DBGrid1->setFocus();
}

void TFpesquisaentradaouro::Estornar() {
    // Reversal reruns the plain search, not AtualizaPesquisa, so marks and the cursor position are
    // not restored.
    const LinhaLancamento l = lancamentoAtual(DBGrid1->linhaAtual());
    if (l.idConta.isEmpty())
        return;
    if (!AcoesLancamento(mensagens(), sessao()).permite(AcaoLancamento::Estornar, l))
        return;
    ServicosConta servicos(DM(), mensagens());
    servicos.EstornaConta(l.idConta);
    // Done, or refused because another workstation reversed or deleted it meanwhile: either way
    // the file shows it as it is now.
    BuscaConta();
}

void TFpesquisaentradaouro::EditarConta() {
    const LinhaLancamento l = lancamentoAtual(DBGrid1->linhaAtual());
    if (l.idConta.isEmpty())
        return;
    // Any value other than "N" counts as reversed, and a reversed posting is not moved.
    if (l.estornado != u"N") {
        MsgAtencao(TextoLancamentoEstornado, TituloLancamentoEstornado);
        return;
    }
    sessao().UltimoIdConta = l.idConta;
    abreManutencao(*this, l.idConta);
}

void TFpesquisaentradaouro::ExportarPlanilha() {
    if (!pesquisado_ || TMP_CC_CLIENTE.vazio())
        return;
    const QString codigo = ecod->text().trimmed();
    const QString nome = edNome->text().trimmed();
    TfrmGerarPlanilha f(this);
    f.Origem = QStringLiteral("CCO");
    f.TipoConta = conta_.Tipo;
    f.Titulo = codigo + QStringLiteral(" - ") + nome;
    // The file name carries the code, the name and the current time as ddMMyyyyhhmmss.
    f.PrefixoArquivo = codigo + QStringLiteral("_") + nome + QStringLiteral("_") +
                       QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyyhhmmss"));
    f.MensagemWhatsApp = QStringLiteral("Ficha AU \r\nCliente ") + codigo + QStringLiteral(" - ") + nome;
    f.Grade = DBGrid1;
    f.Dados = &TMP_CC_CLIENTE;
    // One model only: the choice is hidden with its label.
    f.editModelo->setVisible(false);
    for (QLabel* l : f.findChildren<QLabel*>())
        if (l->buddy() == f.editModelo)
            l->setVisible(false);
    f.exec();
}

void TFpesquisaentradaouro::ConfigurarColunas() {
    ConfiguraColunasGrid(DBGrid1, ArquivoGrade, this);
}

void TFpesquisaentradaouro::CotacaoVenda() {
    if (!pesquisado_ || idAtual().isEmpty())
        return;
    if (!sessao().LibEditaCotacaoVenda) {
        MsgAtencao(QStringLiteral("Usuário sem permissão para editar cotação de venda"), TituloAcessoNegado);
        return;
    }
    // The row's closing price is read from the whole dataset through the row's real index.
    reprecifica(decimal(TMP_CC_CLIENTE, TMP_CC_CLIENTE.real(DBGrid1->linhaAtual()), "PRECOFECHAMENTO"), true);
}

void TFpesquisaentradaouro::CotacaoCompra() {
    if (!pesquisado_ || idAtual().isEmpty())
        return;
    // The purchase quote starts from the last "Mil" the search returned.
    reprecifica(paineis_.ultimoMil, false);
}

void TFpesquisaentradaouro::reprecifica(const Decimal& preco, bool venda) {
    // The row is taken before the price dialog, so a change of cursor meanwhile does not move the
    // target.
    const int linha = DBGrid1->linhaAtual();
    const auto escolha = pedePreco(*this, preco, venda);
    if (!escolha)
        return;
    ServicosConta servicos(DM(), mensagens());
    // Only one of the two prices is passed: the purchase price when venda is false, the sale price
    // otherwise, the other as a zero Decimal. The search is rerun after each repricing.
    EntradaOuro::Reprecifica(servicos, DM().trans(), mensagens(), TMP_CC_CLIENTE, linha, escolha->replicar,
                             venda ? Decimal() : escolha->preco, venda ? escolha->preco : Decimal());
    AtualizaPesquisa();
}

void TFpesquisaentradaouro::VisualizaCotacoesVenda() {
    if (!pesquisado_ || idAtual().isEmpty())
        return;
    if (!sessao().LibVisualizaCotacaoVenda) {
        MsgAtencao(QStringLiteral("Usuário sem permissão para visualizar de venda"), TituloAcessoNegado);
        return;
    }
    mostraFechamentosVenda(*this);
}

void TFpesquisaentradaouro::bextratoClick() {
    if (!DatasValidas(this))
        return;
    const QString codigo = ecod->text().trimmed();
    if (codigo.isEmpty()) {
        MsgAtencao(QStringLiteral("Para emitir extrato e obrigatório escolher um cliente"), Atencao);
        return;
    }
    if (!pesquisado_ || TMP_CC_CLIENTE.vazio()) {
        MsgAtencao(QStringLiteral("Não existem dados filtrados para emitir extrato"), Atencao);
        return;
    }
    const OpcoesExtratoEntradaOuro o = opcoesExtrato(*this);
    // A tag of 0 means the options dialog gave no choice; 2 opens the designer for ADMIN only, and
    // 3 produces only the PDF.
    if (o.tag == 0)
        return;
    // The cursor goes to the first row before printing.
    DBGrid1->defineLinhaAtual(0);
    const QString titulo = TituloExtratoEntradaOuro(o.saldoEntregue, codigo, edNome->text());
    const bool designer = o.tag == 2 && sessao().NomeUsuario == u"ADMIN";
    const QString pdf = RelatorioPagina::pdf(QStringLiteral("ENTRADA_OURO_") + codigo, o.whatsApp, designer);
    DadosExtratoEntradaOuro d;
    d.ficha = &TMP_CC_CLIENTE;
    d.entrega = &TMP_CC_ENTREGA;
    d.paineis = paineis_;
    d.codigo = codigo;
    d.nome = edNome->text();
    d.dataInicial = dtinicio->text();
    d.dataFinal = dtfinal->text();
    const bool rodou = ImprimeExtratoEntradaOuro(d, o.saldoEntregue, designer, pdf, o.tag == 3);
    // The PDF is sent only when the print ran, WhatsApp was asked for, a PDF path exists and a
    // sender is set; the title serves as the message.
    if (rodou && o.whatsApp && !pdf.isEmpty() && enviaWhatsApp)
        enviaWhatsApp(pdf, titulo);
}

// ---- Keys

bool TFpesquisaentradaouro::eventFilter(QObject* o, QEvent* e) {
    if (e->type() != QEvent::KeyPress)
        return QWidget::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    const bool esc = k->key() == Qt::Key_Escape;
    if (o == DBGrid1) {
        // Space on the grid toggles the current row's mark and goes no further; other grid keys
        // keep their normal path.
        if (k->key() == Qt::Key_Space) {
            Protegido([this] { Marca(); });
            return true;
        }
        return QWidget::eventFilter(o, e);
    }
    if (enter) {
        if (o == dtfinal) {
            // The focus moves to "Pesquisar" before the search, so the date is left first.
            bpesquisar->setFocus();
            ConsultaProtegida([this] { BuscaConta(); });
        } else if (o == ecod) {
            // Clearing the flag keeps the editingFinished from the focus change from looking the
            // account up a second time.
            ecod->setModified(false);
            ConsultaProtegida([this] { LocalizaConta(); });
        } else {
            return QWidget::eventFilter(o, e);
        }
        return true;
    }
    if (esc && o == ecod) {
        // Esc on the account code closes the page; elsewhere it keeps its normal path.
        close();
        return true;
    }
    return QWidget::eventFilter(o, e);
}
