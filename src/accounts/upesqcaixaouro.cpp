/*
 * Runs the "Caixa Ouro" page. A period and the bruto and fino filters go to CaixaOuro::Busca,
 * which fills sqlconta for the grid and returns the totals shown in a bruto row and a fino row of
 * boxes. The search's dates and totals are kept, so printing uses the last search rather than what
 * the date boxes show since. ImprimeExtratoCaixaOuro hands those rows and totals to a report and
 * answers its variables by name. Deleting a posting reruns the search and puts the cursor back
 * near it. Marks live on sqlconta's rows, and ConfAnalize passes a posting of the transit account
 * named in the parameters to another screen.
 */
#include "accounts/upesqcaixaouro.h"

#include "accounts/acoeslancamento.h"
#include "accounts/paginasconta.h"
#include "core/abretela.h"
#include "core/formato.h"
#include "core/mensagens.h"
#include "core/relatorios.h"
#include "core/report/reportmemdataset.h"
#include "core/servicosconta.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/gradedados.h"
#include "core/ui/imagensgrade.h"
#include "core/ui/paginakit.h"
#include "core/ui/urelatorio.h"
#include "shell/paginaprincipal.h"
#include "shell/trataexcecao.h"
#include "shell/uprincipal.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The settings section where the period is restored on show and saved on close.
const QString Secao = QStringLiteral("PesqCaixaOuro");
// The file that holds the grid's column layout between sessions.
const QString ArquivoGrade = QStringLiteral("GridPesqCaixaOuro.ini");
// Bruto totals show two decimals; the fino row uses MascaraTotalFino instead.
const QString MascaraBruto = QStringLiteral("#,##0.00");

} // namespace

void RegistraTelaPesqCaixaOuro() {
    RegistraPagina<TFpesqcaixaouro>(QStringLiteral("actP006"));
}

// Returns false after a warning when there are no rows; otherwise it returns whatever
// ImprimeRelatorio returns.
bool ImprimeExtratoCaixaOuro(const MemDataSet& linhas, const TotaisExtrato& totais, const QDate& inicio,
                             const QDate& fim, bool modeloFino) {
    if (linhas.totalRegistros() == 0) {
        MsgAtencao(QStringLiteral("Não existem dados filtrados para impressão"), QStringLiteral("Atenção"));
        return false;
    }
    // The report reads a reloaded copy named "sqlconta"; the subtotals start from the opening
    // balance totais.anterior.
    RelatorioMemDataSet dados(QStringLiteral("sqlconta"), linhas);
    dados.recarrega();
    PreencheSubtotaisRelatorio(dados, CaixaOuro::PoliticaRelatorio(), totais.anterior);
    Report r;
    r.addDataset(dados);
    // Names are matched without regard to case, and the order of the checks matters: NomeRel and
    // ContatoEmpresa are answered before ValorVariavelRelatorio, and any name it knows wins over
    // the dates and balances that follow. An unknown name gets nullopt.
    r.setValueHandler([&](const QString& n) -> std::optional<QVariant> {
        QVariant v;
        const auto eh = [&](const char* nome) { return n.compare(QLatin1String(nome), Qt::CaseInsensitive) == 0; };
        if (eh("NomeRel"))
            return modeloFino ? QStringLiteral("Caixa Diario Fino") : QStringLiteral("Caixa Diario Bruto");
        if (eh("ContatoEmpresa"))
            return sessao().ContatoEmpresa;
        if (ValorVariavelRelatorio(n, v))
            return v;
        if (eh("DataIniLanc"))
            return ptbr::formataData(inicio);
        if (eh("DataFinlanc"))
            return ptbr::formataData(fim);
        // The same saldo variables are answered twice, bruto values with the "O" suffix and fino
        // values with the "F" suffix.
        if (auto saldo = VariavelSaldoExtrato(n, totais, &SaldoExtrato::bruto, QStringLiteral("O")))
            return saldo;
        if (auto saldo = VariavelSaldoExtrato(n, totais, &SaldoExtrato::fino, QStringLiteral("F")))
            return saldo;
        return std::nullopt;
    });
    // modeloFino comes from cbModelo index 0, "Fino", so each choice picks its own layout file.
    const QString layout =
        modeloFino ? QStringLiteral("extratocaixaourofino.lrf") : QStringLiteral("extratocaixaourobruto.lrf");
    // "ADMIN" gets the layout editor (its own live preview); the runner's design mode ends there.
    return ImprimeRelatorio(r, layout, sessao().NomeUsuario == u"ADMIN");
}

TFpesqcaixaouro::TFpesqcaixaouro(QWidget* parent) : PaginaFechavel(parent) {
    IniciaPagina(this, QStringLiteral("Fpesqcaixaouro"), QStringLiteral("Caixa Ouro"));
    const Sessao& s = sessao();
    // The company and the excluded accounts are read from the session once, here, and every later
    // search reuses them.
    parametros_.codEmpresa = s.CodEmpresa;
    parametros_.contasExcluidas =
        CaixaOuro::ContasExcluidas(s.ContaRemessaOuro, s.ContaFechamento, s.ContaTicket, s.ContaCofre);
    montaTela();
}

TFpesqcaixaouro::~TFpesqcaixaouro() {
    fechaPagina();
}

void TFpesqcaixaouro::montaTela() {
    KitPagina kit(this);
    dtinicio = kit.data(QStringLiteral("dtinicio"), QStringLiteral("Data Inicial"));
    dtfinal = kit.data(QStringLiteral("dtfinal"), QStringLiteral("Data Final"));
    eBruto = new EditValor(2, 2, this);
    eBruto->setObjectName(QStringLiteral("eBruto"));
    kit.campo(QStringLiteral("Bruto"), eBruto);
    eFIno = new EditValor(2, 2, this);
    eFIno->setObjectName(QStringLiteral("eFIno"));
    kit.campo(QStringLiteral("Fino"), eFIno);
    cbModelo = kit.lista(QStringLiteral("cbModelo"), QStringLiteral("Modelo:"), {QStringLiteral("Fino"), QStringLiteral("Bruto")});
    kit.botoes({{&bPesquisar, QStringLiteral("bPesquisar"), QStringLiteral("Pesquisar")},
                {&bImprimir, QStringLiteral("bImprimir"), QStringLiteral("Imprimir")},
                {&bConfAnalize, QStringLiteral("bConfAnalize"), QStringLiteral("Conf. Análize")},
                {&bSair, QStringLiteral("bSair"), QStringLiteral("Sair")}});
    kit.fechaFiltros();

    DBGrid1 = kit.grade(QStringLiteral("DBGrid1"));
    // Only the listed fields become columns; ColunasLancamento takes the titles and widths that
    // differ from its defaults.
    const QStringList campos{"TIPO1", "DATA", "CODIGO", "NOME", "HISTORICO", "BRUTO", "TEOR", "FINO",
                             "SUBTOTALGERALF", "CODDESTCONTA", "NOMEDESTCONTA", "USUARIO", "IDCONTA",
                             "DATADIGITACAO", "HORARIO"};
    DBGrid1->defineDados(&sqlconta, ColunasLancamento(campos, {{"CODIGO", "Origem|Cod."}, {"IDCONTA", "ID."}},
                                                      {{"NOME", "Origem|Conta", 180},
                                                       {"SUBTOTALGERALF", "Subtotal", 90, "#,##0.00"},
                                                       {"CODDESTCONTA", "Destino|Cod.", 60},
                                                       {"NOMEDESTCONTA", "Destino|Conta", 180}}));
    // The running subtotal follows the search's order: the titles do not re-sort the rows.
    DBGrid1->ignoraOrdenacao(campos);
    // Marked rows are drawn in this green.
    DBGrid1->modelo()->defineCorMarcadas(QColor(0x00, 0xE1, 0x05));
    DBGrid1->installEventFilter(this);
    // Accepting a grid row does the same as the "Conf. Análize" button.
    connect(DBGrid1, &TGradeDados::linhaAceita, this, Protege([this] { ConfAnalize(); }));

    // Each box is named "e" + name + "B" or "F" from NomesSaldo; atribui then fills the pointers
    // in the order listed, anterior, débitos, créditos and saldo.
    QStringList brutos, finos;
    for (const QString& n : NomesSaldo()) {
        brutos << QStringLiteral("e") + n + QStringLiteral("B");
        finos << QStringLiteral("e") + n + QStringLiteral("F");
    }
    const KitPagina::TotaisRealFino totais = kit.totaisRealFino(TitulosSaldo(), brutos, finos, QStringLiteral("Bruto:"));
    totais.atribui({&eSaldoAnteriorB, &eDebitosB, &eCreditosB, &eSaldoB},
                   {&eSaldoAnteriorF, &eDebitosF, &eCreditosF, &eSaldoF});
    totais.layout->setColumnStretch(5, 1);

    PopupMenu1 = MenuDaGrade(DBGrid1, this);
    const auto item = [&](const QString& nome, const QString& texto, std::function<void()> f) {
        return ItemMenu(PopupMenu1, nome, texto, std::move(f));
    };
    item(QStringLiteral("Apagar"), QStringLiteral("Apagar"), [this] { Deletaconta(); });
    PopupMenu1->addSeparator();
    item(QStringLiteral("Marcar"), QStringLiteral("Marcar"), [this] { Marca(true); });
    item(QStringLiteral("Desmarcar"), QStringLiteral("Desmarcar"), [this] { Marca(false); });
    item(QStringLiteral("MarcarTodos"), QStringLiteral("Marcar todos"), [this] { MarcaTodos(true); });
    item(QStringLiteral("DesmarcarTodos"), QStringLiteral("Desmarcar todos"), [this] { MarcaTodos(false); });

    connect(bPesquisar, &QPushButton::clicked, this, ProtegeConsulta([this] { BuscaConta(); }));
    connect(bImprimir, &QPushButton::clicked, this, Protege([this] { Imprimir(); }));
    connect(bConfAnalize, &QPushButton::clicked, this, Protege([this] { ConfAnalize(); }));
    connect(bSair, &QPushButton::clicked, this, [this] { close(); });
    // The same list sets the keys, the key filtering and the tab order; the grid comes last in the
    // tab order.
    TeclasPadrao(this, {dtinicio, dtfinal, eBruto, eFIno, cbModelo, bPesquisar, bImprimir, bConfAnalize, bSair});
    FiltraTeclas(this, {dtinicio, dtfinal, eBruto, eFIno, cbModelo, bPesquisar, bImprimir, bConfAnalize, bSair});
    OrdemTab({dtinicio, dtfinal, eBruto, eFIno, cbModelo, bPesquisar, bImprimir, bConfAnalize, bSair, DBGrid1});
    kit.focoInicial(dtinicio);
}

// The column layout is loaded inside Protegido, so a failure there does not stop the page from
// showing.
void TFpesqcaixaouro::FormShow() {
    RestauraDatas(Secao, {dtinicio, dtfinal});
    Protegido([this] { CarregaColunasGrid(DBGrid1, ArquivoGrade); });
    dtinicio->setFocus();
}

// Invalid dates return early and keep the previous result. The dates are stored only after Busca
// returns, so printing always pairs them with the totals of that same search; the transaction is
// committed retaining only after the totals are shown.
void TFpesqcaixaouro::BuscaConta() {
    if (!DatasValidas(this))
        return;
    FiltroCaixaOuro f;
    f.inicio = dtinicio->data();
    f.fim = dtfinal->data();
    f.bruto = eBruto->valor();
    f.fino = eFIno->valor();
    db::Transaction& t = DM().trans();
    totais_ = CaixaOuro::Busca(t, sqlconta, parametros_, f);
    inicioBusca_ = f.inicio;
    fimBusca_ = f.fim;
    mostraTotais();
    t.commitRetaining();
}

void TFpesqcaixaouro::mostraTotais() {
    MostraSaldosExtrato(totais_, &SaldoExtrato::bruto, MascaraBruto, eSaldoAnteriorB, eDebitosB, eCreditosB, eSaldoB);
    MostraSaldosExtrato(totais_, &SaldoExtrato::fino, MascaraTotalFino, eSaldoAnteriorF, eDebitosF, eCreditosF, eSaldoF);
}

void TFpesqcaixaouro::Deletaconta() {
    const int linha = DBGrid1->linhaAtual();
    if (linha < 0)
        return; // no row is current: nothing to act on
    const LinhaLancamento l = LinhaLancamento::de(sqlconta, linha);
    ServicosConta servicos(DM(), mensagens());
    // This screen asks nothing about a reversal: the service refuses either side of one.
    if (AcoesLancamento(mensagens(), sessao()).apaga(servicos, l, false)) {
        // The cursor stands where the deleted posting was: on its neighbour, else the first row.
        const TGradeDados::Posicao antes = DBGrid1->posicao(QStringLiteral("IDCONTA"));
        BuscaConta();
        DBGrid1->voltaPara(antes);
    }
    // The focus returns to the grid whenever the current result has rows, whether or not a
    // deletion took place.
    if (!sqlconta.vazio())
        DBGrid1->setFocus();
}

// A row whose CODIGO is "0" never takes or loses a mark here.
void TFpesqcaixaouro::Marca(bool sim) {
    const int l = DBGrid1->linhaAtual();
    if (l < 0 || sqlconta.texto(l, "CODIGO") == u"0")
        return;
    sqlconta.marca(l, sim);
}

// Every row, the CODIGO "0" row included, takes the mark inside a single inicioCarga/fimCarga
// pair.
void TFpesqcaixaouro::MarcaTodos(bool sim) {
    sqlconta.inicioCarga();
    for (int i = 0; i < sqlconta.count(); ++i)
        sqlconta.marca(i, sim);
    sqlconta.fimCarga();
}

// The date check reads the boxes, but the report prints the last search's dates; the cursor goes
// to the first row before printing.
void TFpesqcaixaouro::Imprimir() {
    if (!DatasValidas(this))
        return;
    if (!sqlconta.vazio())
        DBGrid1->defineLinhaAtual(0);
    ImprimeExtratoCaixaOuro(sqlconta, totais_, inicioBusca_, fimBusca_, cbModelo->currentIndex() == 0);
}

// An empty CONTA_TRANSITO parameter refuses every row. With "9001", only a current row whose
// CODIGO is exactly "9001" opens the conference with its CODEMPRESA and IDCONTA.
void TFpesqcaixaouro::ConfAnalize() {
    const int l = DBGrid1->linhaAtual();
    const QString transito = DM().qrParametros.texto(QStringLiteral("CONTA_TRANSITO")).trimmed();
    if (l < 0 || transito.isEmpty() || sqlconta.texto(l, "CODIGO") != transito) {
        MsgAtencao(QStringLiteral("Este lançamento não é uma transferência para análize") + QStringLiteral("\r\n") +
                       QStringLiteral("Selecione o um laçamento da conta de análize que ainda não foi conferido"),
                   QStringLiteral("Atenção"));
        return;
    }
    const QVariantMap argumentos{{QStringLiteral("CODEMPRESA"), sqlconta.texto(l, "CODEMPRESA")},
                                 {QStringLiteral("IDCONTA"), sqlconta.texto(l, "IDCONTA")}};
    // When AbreTela returns false the screen cannot be opened, and the user gets a notice instead.
    if (!AbreTela(QString::fromLatin1(TelaConferenciaAnalize), this, argumentos))
        MsgAtencao(QStringLiteral("A conferência de análise não está disponível nesta instalação."),
                   QStringLiteral("Atenção"));
}

bool TFpesqcaixaouro::eventFilter(QObject* o, QEvent* e) {
    if (e->type() != QEvent::KeyPress)
        return QWidget::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    // Space toggles the current row's mark and is consumed even when no row is current.
    if (o == DBGrid1 && k->key() == Qt::Key_Space) {
        const int l = DBGrid1->linhaAtual();
        if (l >= 0)
            Marca(!sqlconta.marcada(l));
        return true;
    }
    // Esc on the Pesquisar or Imprimir button jumps back to the fino filter, and Esc on the first
    // date closes the page; any other Esc goes on to the base handling.
    if (k->key() == Qt::Key_Escape) {
        if (o == bPesquisar || o == bImprimir) {
            eFIno->setFocus();
            return true;
        }
        if (o == dtinicio) {
            close();
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

// A failed column save is only logged, so the page still closes, and the dates are already saved
// by then.
void TFpesqcaixaouro::FormClose() {
    GravaDatas(Secao, {dtinicio, dtfinal});
    try {
        SalvaColunasGrid(DBGrid1, ArquivoGrade);
    } catch (const std::exception& e) {
        qWarning("%s", e.what());
    }
}
