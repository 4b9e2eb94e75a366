/*
 * Implements the page shared by the employee and expense accounts. montaTela builds the controls
 * and wires the buttons. BuscaConta checks the dates, the account and the user's restriction,
 * copies the controls into ParametrosContaCasa and runs the subclass's busca on the session
 * transaction. Only after success does it keep those parameters, the account name and the totals
 * for later use. Extrato prints the loaded rows through the subclass's imprime and can send the
 * PDF on. codigoLocalizado_ remembers the last code found, so searching, leaving the box or
 * pressing Enter only looks a code up again when the box text differs.
 */
#include "accounts/telacontacasa.h"

#include "accounts/localizaconta.h"
#include "accounts/paginasconta.h"
#include "core/buscapessoa.h"
#include "core/formato.h"
#include "core/mensagens.h"
#include "core/relatorios.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/gradedados.h"
#include "core/ui/paginakit.h"
#include "core/report/reportmemdataset.h"
#include "core/ui/urelatorio.h"
#include "shell/trataexcecao.h"
#include "shell/upesqcli.h"
#include "whatsapp/enviorelatoriowhatsapp.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString Atencao = QStringLiteral("Atenção");
} // namespace

TelaContaCasa::TelaContaCasa(const Config& c, QWidget* parent) : PaginaFechavel(parent), cfg_(c) {
    setAttribute(Qt::WA_DeleteOnClose);
    // The default sender passes an empty message. Extrato calls it only while it is set, so
    // clearing it turns sending off.
    enviaWhatsApp = [this](const QString& pdf) { EnviaRelatorioWhatsApp(pdf, QString(), this); };
}

TelaContaCasa::~TelaContaCasa() = default;

void TelaContaCasa::montaTela() {
    KitPagina kit(this);
    const KitPagina::Conta conta = kit.conta(cfg_.rotuloConta, QStringLiteral("ecod"), QStringLiteral("enome"), 90);
    ecod = conta.codigo;
    enome = conta.nome;
    dtinicio = kit.data(QStringLiteral("dtinicio"), QStringLiteral("Data inicial:"));
    dtfinal = kit.data(QStringLiteral("dtfinal"), QStringLiteral("Data final"));
    const KitPagina::TipoMoeda tipoMoeda = kit.tipoMoeda();
    cbTipo = tipoMoeda.tipo;
    cbMoeda = tipoMoeda.moeda;
    ckWhatsApp = kit.whatsApp(QStringLiteral("ckWhatsApp"));
    kit.botoes({{&bPesquisar, QStringLiteral("bPesquisar"), QStringLiteral("Pesquisar")},
                {&bLancamento, QStringLiteral("bLancamento"), cfg_.rotuloLancamento},
                {&bExtrato, QStringLiteral("bExtrato"), QStringLiteral("Extrato")}});
    bEditarLayout = kit.botaoEditar(QStringLiteral("bEditarLayout"));
    kit.botoes({{&bSair, QStringLiteral("bSair"), QStringLiteral("Sair")}});
    kit.fechaFiltros();

    Grid = kit.grade(QStringLiteral("Grid"));
    // The grid shows sqlconta directly, so the rows busca writes there appear without copying.
    Grid->defineDados(&sqlconta, colunas());
    // Sorting goes through ConsultaProtegida because ordena's third step queries the database
    // again.
    Grid->defineOrdenador([this](const QString& campo, const QString& direcao) {
        ConsultaProtegida([&] { ordena(campo, direcao); });
    });

    kit.amostrasRealFino(AmostraTotalReais, AmostraTotalFino);
    const KitPagina::TotaisRealFino totais = kit.totaisRealFino(TitulosSaldo(), NomesSaldo());
    // The field pointers follow the order of TitulosSaldo and NomesSaldo, and mostraTotais passes
    // them back in that same order.
    totais.atribui({&eSaldoAnteriorR, &eDebitosR, &eCreditosR, &eSaldoR},
                   {&eSaldoAnteriorF, &eDebitosF, &eCreditosF, &eSaldoF});
    totais.layout->setColumnStretch(5, 1);

    // Only "Pesquisar" passes true. The requery from ordena passes false, so it keeps the order it
    // has just set.
    connect(bPesquisar, &QPushButton::clicked, this, ProtegeConsulta([this] { BuscaConta(true); }));
    connect(bLancamento, &QPushButton::clicked, this, Protege([this] { Lancamento(); }));
    connect(bExtrato, &QPushButton::clicked, this, Protege([this] { Extrato(false); }));
    connect(bEditarLayout, &QPushButton::clicked, this, Protege([this] { Extrato(true); }));
    connect(bSair, &QPushButton::clicked, this, [this] { close(); });
    TeclasPadrao(this, {ecod, dtinicio, dtfinal, cbTipo, cbMoeda, ckWhatsApp, bPesquisar, bLancamento, bExtrato,
                        bEditarLayout, bSair});
    // The special cases in eventFilter concern only these three boxes.
    FiltraTeclas(this, {ecod, dtinicio, dtfinal});
    OrdemTab({ecod, dtinicio, dtfinal, cbTipo, cbMoeda, ckWhatsApp, bPesquisar, bLancamento, bExtrato, bEditarLayout,
              bSair, Grid});
    kit.focoInicial(ecod);
}

void TelaContaCasa::restauraEstado() {
    // The saved direction is not restored: a page opens in the default order.
    RestauraPagina(Grid, {cfg_.secao, cfg_.arquivoGrade, {dtinicio, dtfinal}}, QStringLiteral("DATA"), false);
}

// An empty direction means the sort was cleared, so the rows are reloaded in the query's order
// instead of being sorted in memory.
void TelaContaCasa::ordena(const QString& campo, const QString& direcao) {
    Grid->defineOrdem(campo, direcao, true);
    if (direcao.isEmpty())
        BuscaConta(false);
}

void TelaContaCasa::FormShow() {
    ecod->setFocus();
}

bool TelaContaCasa::LocalizaConta() {
    // Clearing first means a failed lookup leaves no remembered code, so the next search or focus
    // change tries again.
    codigoLocalizado_.clear();
    if (!LocalizaContaCasa(ecod, enome, cfg_.tipoConta, cfg_.naoLocalizada))
        return false;
    codigoLocalizado_ = ecod->text().trimmed();
    return true;
}

void TelaContaCasa::BuscaConta(bool coresTitulos) {
    if (!DatasValidas(this))
        return;
    const QString codigo = ecod->text().trimmed();
    if (codigo.isEmpty()) {
        MsgAtencao(cfg_.semConta, Atencao);
        ecod->setFocus();
        return;
    }
    // No lookup is repeated for a code already found. For example, if "12" was located and the box
    // still reads "12", it goes straight on.
    if (codigoLocalizado_ != codigo && !LocalizaConta())
        return;
    if (!validaBusca())
        return;
    // The restriction is checked after the lookup, so an unknown code gets the lookup's warning
    // instead of this one.
    if (PessoaBloqueadaUsuario(DM(), codigo)) {
        MsgAtencao(QStringLiteral("Conta restrita para esse usuário !"), Atencao);
        ecod->setFocus();
        return;
    }
    // "Pesquisar" returns to the default order before the query is built.
    if (coresTitulos)
        Grid->defineOrdem(Grid->campoIndex(), QString(), true);
    ParametrosContaCasa p;
    p.codEmpresa = sessao().CodEmpresa;
    p.codigo = codigo;
    p.inicio = dtinicio->data();
    p.fim = dtfinal->data();
    p.tipo = cbTipo->currentText();
    p.moeda = cbMoeda->currentText();
    p.campoIndex = Grid->campoIndex();
    p.orderBy = Grid->orderBy();
    // commitRetaining runs only after busca succeeds, and it keeps the transaction open for the
    // page's later reads.
    db::Transaction& t = DM().trans();
    try {
        totais_ = busca(t, p);
        t.commitRetaining();
    } catch (const std::exception& e) {
        throw std::runtime_error((QStringLiteral("Erro: ") + TextoExcecao(e)).toStdString());
    }
    // These fields, not the boxes, are what describe the last search. Editing the boxes afterwards
    // does not change them.
    busca_ = p;
    nomeBusca_ = enome->text();
    mostraTotais();
    depoisDaBusca();
    // A row is selected only when the search returned rows.
    if (!sqlconta.vazio())
        Grid->defineLinhaAtual(0);
}

void TelaContaCasa::mostraTotais() {
    MostraSaldosRealFino(totais_, {eSaldoAnteriorR, eDebitosR, eCreditosR, eSaldoR},
                         {eSaldoAnteriorF, eDebitosF, eCreditosF, eSaldoF});
}

void TelaContaCasa::Extrato(bool editar) {
    if (!DatasValidas(this))
        return;
    // The layout editor is open only to the user named ADMIN. Anyone else returns here without a
    // message.
    if (editar && sessao().NomeUsuario != u"ADMIN")
        return;
    if (ecod->text().trimmed().isEmpty()) {
        MsgAtencao(cfg_.semContaExtrato, Atencao);
        ecod->setFocus();
        return;
    }
    // The check is on the rows of the last search, not on whether the typed code matches them.
    if (sqlconta.count() == 0) {
        MsgAtencao(QStringLiteral("Não existem dados filtrados para emitir extrato"), Atencao);
        return;
    }
    // The layout editor never sends by WhatsApp, even when the box is ticked.
    const bool whatsApp = ckWhatsApp->isChecked() && !editar;
    const QString pdf = RelatorioPagina::pdf(prefixoPdf(), whatsApp, editar);
    // The PDF is sent only when imprime reports that the report ran.
    if (imprime(editar, pdf) && whatsApp && enviaWhatsApp)
        enviaWhatsApp(pdf);
}

void TelaContaCasa::Lancamento() {
    // An unset podeLancar allows posting. An unset abreLancamento makes the button do nothing.
    if (podeLancar && !podeLancar())
        return;
    const QString codigo = ecod->text().trimmed();
    if (abreLancamento)
        abreLancamento(*this, codigo.isEmpty() ? QString() : codigo, codigo.isEmpty() ? QString() : enome->text());
}

bool TelaContaCasa::eventFilter(QObject* o, QEvent* e) {
    // Focus changes are always passed on to the base class, even when a lookup is scheduled.
    if (o == ecod && e->type() == QEvent::FocusOut) {
        // Leaving the box with a new code looks it up (after the focus has moved).
        if (!ecod->text().trimmed().isEmpty() && ecod->text().trimmed() != codigoLocalizado_)
            QTimer::singleShot(0, this, ProtegeConsulta([this] {
                                   // The condition is checked again because the code may have been
                                   // found, or the box changed, before the queued call runs.
                                   if (!ecod->text().trimmed().isEmpty() &&
                                       ecod->text().trimmed() != codigoLocalizado_)
                                       LocalizaConta();
                               }));
        return QWidget::eventFilter(o, e);
    }
    if (e->type() != QEvent::KeyPress)
        return QWidget::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (enter) {
        // Enter in an empty box opens the picker for the page's kind. The chosen code is
        // remembered, so no second lookup follows.
        if (o == ecod && ecod->text().trimmed().isEmpty()) {
            Protegido([this] {
                if (PesquisaPessoa(cfg_.tipoConta)) {
                    ecod->setText(sessao().PesqCodPessoa);
                    enome->setText(sessao().PesqNome);
                    codigoLocalizado_ = ecod->text().trimmed();
                    dtinicio->setFocus();
                }
            });
        } else if (o == ecod) {
            // Focus moves to the start date only when the code is already located or the lookup
            // succeeds. A failed lookup leaves the focus where LocalizaConta put it.
            ConsultaProtegida([this] {
                if (ecod->text().trimmed() == codigoLocalizado_ || LocalizaConta())
                    dtinicio->setFocus();
            });
        } else {
            // Enter in the other filtered boxes is left to the base handling.
            return QWidget::eventFilter(o, e);
        }
        return true;
    }
    if (k->key() == Qt::Key_Escape) {
        if (o == ecod)
            close();
        else if (o == dtfinal)
            dtinicio->setFocus();
        else if (o == dtinicio)
            ecod->setFocus();
        else
            return QWidget::eventFilter(o, e);
        return true;
    }
    return QWidget::eventFilter(o, e);
}

void TelaContaCasa::FormClose() {
    // The grid layout and both dates are saved under cfg_.secao, the same keys restauraEstado
    // reads.
    Protegido([this] { GravaPagina(Grid, {cfg_.secao, cfg_.arquivoGrade, {dtinicio, dtfinal}}); });
}

// ---------------------------------------------------------------- statements

namespace {

// Names match case-insensitively. The fixed names come first, then the money totals with the tag
// "R", then the gold totals with the tag "O", and last the general report variables. nullopt means
// the name is unknown here.
std::optional<QVariant> variavelExtrato(const QString& n, const ExtratoContaCasa& e, const QString& nomeRel) {
    QVariant v;
    const auto eh = [&](const char* nome) { return n.compare(QLatin1String(nome), Qt::CaseInsensitive) == 0; };
    if (eh("NomeRel"))
        return nomeRel;
    if (eh("CodConta"))
        return e.codigo;
    if (eh("NomeConta"))
        return e.nome;
    // An invalid date, meaning the search had no bound on that side, prints as an empty text.
    if (eh("DataIniLanc"))
        return e.inicio.isValid() ? ptbr::formataData(e.inicio) : QString();
    if (eh("DataFinlanc"))
        return e.fim.isValid() ? ptbr::formataData(e.fim) : QString();
    if (auto saldo = VariavelSaldoExtrato(n, e.totais, &SaldoExtrato::valor, QStringLiteral("R")))
        return saldo;
    if (auto saldo = VariavelSaldoExtrato(n, e.totais, &SaldoExtrato::fino, QStringLiteral("O")))
        return saldo;
    if (ValorVariavelRelatorio(n, v))
        return v;
    return std::nullopt;
}

} // namespace

bool ImprimeExtratoFuncionario(const ExtratoContaCasa& e, bool editar, const QString& pdf) {
    RelatorioMemDataSet dados(QStringLiteral("sqlconta"), e.linhas);
    // recarrega runs before the subtotals are filled, so they see the rows in the order of
    // e.linhas.
    dados.recarrega();
    // The running values restart at the opening balance, over the rows in print order.
    PreencheSubtotaisRelatorio(dados, ContaFuncionario::Politica(), e.totais.anterior);
    MemDataSet cabecalho;
    // The TEMP_REL header is read on the session transaction with the user's name and the period
    // of the statement.
    ContaFuncionario::CabecalhoExtrato(DM().trans(), cabecalho, sessao().CodEmpresa, e.codigo, e.nome, e.inicio,
                                       e.fim, sessao().NomeUsuario);
    RelatorioMemDataSet temprel(QStringLiteral("TEMP_REL"), cabecalho);
    temprel.recarrega();
    Report r;
    r.addDataset(dados);
    r.addDataset(temprel);
    // The handler holds e by reference, which stays valid because the report runs and ends inside
    // this function.
    r.setValueHandler([&](const QString& n) { return variavelExtrato(n, e, QStringLiteral("Extrato de Funcionário")); });
    return ImprimeRelatorio(r, QStringLiteral("extratofuncionario.lrf"), editar, pdf, !pdf.isEmpty());
}

bool ImprimeExtratoDespesa(const ExtratoContaCasa& e, bool editar, const QString& pdf) {
    RelatorioMemDataSet dados(QStringLiteral("sqlconta"), e.linhas);
    dados.recarrega();
    // Unlike the employee statement, this one has no header dataset, and it uses ContaDespesa's
    // report policy for the running values.
    PreencheSubtotaisRelatorio(dados, ContaDespesa::PoliticaRelatorio(), e.totais.anterior);
    Report r;
    r.addDataset(dados);
    r.setValueHandler([&](const QString& n) { return variavelExtrato(n, e, QStringLiteral("Extrato de Conta")); });
    return ImprimeRelatorio(r, QStringLiteral("extratolanccontas.lrf"), editar, pdf, !pdf.isEmpty());
}
