/*
 * Builds the supplier-balance page: a grid over QRSALDOS, a footer of total boxes, and buttons for
 * searching, printing the statement, exporting a PDF and editing the layout. BuscaConta fills
 * QRSALDOS and totais_ through SaldosFornecedores::Busca inside the shared transaction of DM().
 * mostraTotais then copies totais_ into the footer boxes. bextratoClick hands the same rows and
 * totals to ImprimeSaldosFornecedores, which passes each total to the report as a named variable,
 * and may pass the written PDF on to enviaWhatsApp. A statement has rows only after a search;
 * until then, totais_ keeps its default values and the boxes show those.
 */
#include "gold/upesquisaentradaourosaldos.h"

#include "core/buscapessoa.h"
#include "core/mensagens.h"
#include "core/relatorios.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/gradedados.h"
#include "core/ui/paginakit.h"
#include "core/ui/urelatorio.h"
#include "shell/paginaprincipal.h"
#include "shell/trataexcecao.h"
#include "shell/uprincipal.h"
#include "whatsapp/enviorelatoriowhatsapp.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Each mask has two sections split by ';', positive then negative. The first is used for the two
// percentage-style boxes and the second for the seven amount boxes.
const QString MascaraPercentual = QStringLiteral("% ,0.00;-% ,0.00");
const QString MascaraValor = QStringLiteral(" ,0.00;- ,0.00");

} // namespace

// The totals travel to the report as named variables, next to the rows registered under the
// dataset name "QRSALDOS".
bool ImprimeSaldosFornecedores(const MemDataSet& linhas, const TotaisSaldosFornecedores& t, bool designer,
                               const QString& pdf, bool somentePdf) {
    // The empty check comes before any report object is built. Its false answer also makes
    // bextratoClick skip the WhatsApp sending.
    if (linhas.totalRegistros() == 0) {
        MsgAtencao(QStringLiteral("Não existem dados filtrados para emitir extrato"), QStringLiteral("Atenção"));
        return false;
    }
    RelatorioPagina rel;
    rel.dados(QStringLiteral("QRSALDOS"), linhas)
        .variaveis({{QStringLiteral("NomeRel"), QStringLiteral("Saldo de Fornecedores")},
                    {QStringLiteral("ValorPago"), QVariant::fromValue(t.valorGasto)},
                    {QStringLiteral("ValorFechado"), QVariant::fromValue(t.valorFechado)},
                    {QStringLiteral("ValorSaldo"), QVariant::fromValue(t.valorSaldo)},
                    {QStringLiteral("TeorMedio"), QVariant::fromValue(t.teorMedio)},
                    {QStringLiteral("Bruto"), QVariant::fromValue(t.saldoBruto)},
                    {QStringLiteral("Debitos"), QVariant::fromValue(t.debitoFino)},
                    {QStringLiteral("Creditos"), QVariant::fromValue(t.creditoFino)},
                    {QStringLiteral("SaldoAtual"), QVariant::fromValue(t.saldoFino)},
                    {QStringLiteral("PercLucro"), QVariant::fromValue(t.percentualLucro)}});
    // The result of imprime is what bextratoClick tests before sending the PDF.
    return rel.imprime(QStringLiteral("entradadeourosaldo.lrf"), designer, pdf, somentePdf);
}

void RegistraTelaSaldosFornecedores() {
    // Ties the page to the action name actR010, so that action opens it.
    RegistraPagina<TFpesquisaentradaourosaldos>(QStringLiteral("actR010"));
}

TFpesquisaentradaourosaldos::TFpesquisaentradaourosaldos(QWidget* parent) : PaginaAbrivel(parent) {
    IniciaPagina(this, QStringLiteral("Fpesquisaentradaourosaldos"), QStringLiteral("Apuração de Saldos e Lucro"));
    enviaWhatsApp = [this](const QString& pdf) { EnviaRelatorioWhatsApp(pdf, QString(), this); };
    // Gives QRSALDOS its fields before the grid is bound to it further down.
    SaldosFornecedores::Estrutura(QRSALDOS);

    KitPagina kit(this);
    kit.botoes({{&bpesquisar, QStringLiteral("bpesquisar"), QStringLiteral("Pesquisar")},
                {&bextrato, QStringLiteral("bextrato"), QStringLiteral("Extrato")},
                {&bExportPDF, QStringLiteral("bExportPDF"), QStringLiteral("Exportar PDF")}});
    beditar = kit.botaoEditar(QStringLiteral("beditar"));
    BSAIR = kit.botaoFiltro(QStringLiteral("BSAIR"), QStringLiteral("Sair"));
    chkWhatsApp = kit.whatsApp(QStringLiteral("chkWhatsApp"));
    kit.fechaFiltros();

    DBGrid1 = kit.grade(QStringLiteral("DBGrid1"));
    // Whole-history figures: wider money columns, purity to three places.
    DBGrid1->defineDados(&QRSALDOS,
                         ColunasLancamento({"CODPESSOA", "NOME", "LUCRO", "TEOR", "QUANTIDADE", "CREDITOS", "DEBITOS",
                                            "FINO", "VALORFECHADO", "VALORGASTO", "VALOR"},
                                           {}, {{"LUCRO", "Lucro", 80, "#,##0.00"},
                                                {"TEOR", "Teor", 80, "#,##0.000"},
                                                {"QUANTIDADE", "Quantidade B", 100, "#,##0.00"},
                                                {"FINO", "Saldo Fino", 90, "#,##0.00"},
                                                {"VALORFECHADO", "Fechado R$", 110, "#,##0.00"},
                                                {"VALORGASTO", "Gasto R$", 110, "#,##0.00"},
                                                {"VALOR", "Saldo R$", 110, "#,##0.00"}}));

    // Two rows: the percentages and the fine gold, then the money; boxes wide enough for the
    // widest amounts do not fit one row of a 1366-pixel screen.
    const QString percentual = QStringLiteral("-% 99.999,99");
    // Footer boxes are sized by a sample text: the default AmostraTotal for amounts, or the wider
    // percentual sample for the two percentage boxes.
    const auto painel = [&](const QString& nome, const QString& titulo, const QString& amostra = AmostraTotal) {
        return kit.totalRodape(nome, titulo, amostra);
    };
    edpercentuallucro = painel(QStringLiteral("edpercentuallucro"), QStringLiteral("P. Lucro:"), percentual);
    edteormedio = painel(QStringLiteral("edteormedio"), QStringLiteral("Teor Médio:"), percentual);
    edbruto = painel(QStringLiteral("edbruto"), QStringLiteral("Saldo Bruto:"));
    edcreditomil = painel(QStringLiteral("edcreditomil"), QStringLiteral("Crédito Fino:"));
    eddebitomil = painel(QStringLiteral("eddebitomil"), QStringLiteral("Debito Fino:"));
    edsaldoperiodo = painel(QStringLiteral("edsaldoperiodo"), QStringLiteral("Saldo Fino:"));
    // The money boxes go on footer row 2, at the columns given (3, 4 and 5), below the first row
    // of boxes.
    const auto painelDinheiro = [&](const QString& nome, const QString& titulo, int coluna) {
        return TotalComTitulo(kit.rodape(), 2, coluna, nome, titulo, this);
    };
    edvalorgasto = painelDinheiro(QStringLiteral("edvalorgasto"), QStringLiteral("Valor Gasto R$:"), 3);
    edvalorfechado = painelDinheiro(QStringLiteral("edvalorfechado"), QStringLiteral("Valor Fechado R$:"), 4);
    edvalorsaldo = painelDinheiro(QStringLiteral("edvalorsaldo"), QStringLiteral("Valor Saldo R$:"), 5);
    kit.fechaRodape();

    connect(bpesquisar, &QPushButton::clicked, this, ProtegeConsulta([this] { BuscaConta(); }));
    // The three report buttons share one handler and pass themselves, so it can tell printing,
    // PDF-only export and layout editing apart.
    connect(bextrato, &QPushButton::clicked, this, Protege([this] { bextratoClick(bextrato); }));
    connect(bExportPDF, &QPushButton::clicked, this, Protege([this] { bextratoClick(bExportPDF); }));
    connect(beditar, &QPushButton::clicked, this, Protege([this] { bextratoClick(beditar); }));
    connect(BSAIR, &QPushButton::clicked, this, [this] { close(); });
    TeclasPadrao(this, {bpesquisar, bextrato, bExportPDF, beditar, BSAIR, chkWhatsApp});
    // Runs before any search, so the boxes start out showing the default totais_.
    mostraTotais();
    kit.focoInicial(bpesquisar);
}

void TFpesquisaentradaourosaldos::FormShow() {
    bpesquisar->setFocus();
}

void TFpesquisaentradaourosaldos::BuscaConta() {
    // The page's queries share the data module's transaction, so a failure must undo it here and
    // not leave it open.
    db::Transaction& t = DM().trans();
    try {
        totais_ = SaldosFornecedores::Busca(t, QRSALDOS, sessao().CodEmpresa,
                                            CodigosContaLista(sessao().ContaRemessaOuro));
        // Commits while keeping the transaction open for the grid and later searches.
        t.commitRetaining();
    } catch (const std::exception& e) {
        if (t.isActive())
            t.rollbackRetaining();
        // Cleared so the footer does not keep the figures of an earlier search after this one
        // failed.
        totais_ = TotaisSaldosFornecedores{};
        mostraTotais();
        if (ConexaoPerdida(e))
            throw; // for the reconnection: what was typed stays
        MsgErro(QStringLiteral("Erro na pesquisa: ") + TextoExcecao(e), QStringLiteral("Erro"));
        return;
    }
    mostraTotais();
    // The first row is selected and focused only when the search found something; on an empty
    // result focus stays where it was.
    if (!QRSALDOS.vazio()) {
        DBGrid1->defineLinhaAtual(0);
        DBGrid1->setFocus();
    }
}

// Boxes and values are paired by position in each list, so reordering one list without the other
// shows figures in the wrong boxes.
void TFpesquisaentradaourosaldos::mostraTotais() {
    MostraValores({edpercentuallucro, edteormedio}, {totais_.percentualLucro, totais_.teorMedio},
                  MascaraPercentual);
    MostraValores(
        {edbruto, edcreditomil, eddebitomil, edsaldoperiodo, edvalorgasto, edvalorfechado, edvalorsaldo},
        {totais_.saldoBruto, totais_.creditoFino, totais_.debitoFino, totais_.saldoFino, totais_.valorGasto,
         totais_.valorFechado, totais_.valorSaldo},
        MascaraValor);
}

void TFpesquisaentradaourosaldos::bextratoClick(QPushButton* origem) {
    // Checked here as well, so an empty grid returns before a PDF name is built.
    if (QRSALDOS.vazio()) {
        MsgAtencao(QStringLiteral("Não existem dados filtrados para emitir extrato"), QStringLiteral("Atenção"));
        return;
    }
    DBGrid1->defineLinhaAtual(0);
    const bool somentePdf = origem == bExportPDF;
    // Layout editing needs both the Editar button and the ADMIN user. Anyone else clicking Editar
    // gets a normal print. Example: ADMIN with the WhatsApp box ticked clicks Editar: designer is
    // true, whatsApp false.
    const bool designer = origem == beditar && sessao().NomeUsuario == u"ADMIN";
    const bool whatsApp = chkWhatsApp->isChecked() && !designer;
    const QString pdf = RelatorioPagina::pdf(QStringLiteral("SALDO_FORNECEDORES_"), whatsApp, designer);
    const bool rodou = ImprimeSaldosFornecedores(QRSALDOS, totais_, designer, pdf, somentePdf);
    // Sends only when the report actually ran, WhatsApp was asked for and a sender is set.
    if (rodou && whatsApp && enviaWhatsApp)
        enviaWhatsApp(pdf);
}
