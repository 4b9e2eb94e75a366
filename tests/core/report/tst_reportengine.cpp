// The banded report engine: layouts rendered into pages, checked on the render model.

#include "core/formato.h"
#include "core/report/reportengine.h"
#include "core/report/reportoutput.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Parses a Latin-1 literal such as "1234.56" into a Decimal. The tables are filled with a dot as
// the decimal separator, while the rendered texts checked below come out in pt-BR form, as in
// "1.234,56".
Decimal dec(const char* s) {
    return Decimal::fromString(QString::fromLatin1(s));
}
// Wraps the Decimal in a QVariant so that the table cell keeps the Decimal type.
// beginHandlerRunsEachPass reads it back with value<Decimal>() through currentValue.
QVariant money(const char* s) {
    return QVariant::fromValue(dec(s));
}

// When TARVO_SOURCE_DIR is unset, qEnvironmentVariable gives an empty string, so the path begins
// at "/tests/...". Every load through it then looks there.
QString layoutPath(const char* name) {
    return qEnvironmentVariable("TARVO_SOURCE_DIR") + QStringLiteral("/tests/core/report/layouts/") +
           QString::fromLatin1(name);
}

// Four rows in two accounts, with sums picked to be checked in the tests. Account 1 gives 0,10 +
// 0,20 = 0,30. Account 2 gives 1.234,56 + 1.000.000,00 = 1.001.234,56. All four give 1.001.234,86.
// Only the second row has a non-zero MIL (312.5), which statementWithGroupsAndRunningSubtotal
// expects as "312,500" in Memo7.
TabelaRelatorio movimento() {
    TabelaRelatorio t(QStringLiteral("movimento"), {"CONTA", "DATA", "HISTORICO", "TIPO1", "VALOR", "MIL"});
    t.adicionaLinha({1, QDate(2024, 3, 1), "Depósito", "C", money("0.10"), money("0")});
    t.adicionaLinha({1, QDate(2024, 3, 2), "Depósito", "C", money("0.20"), money("312.5")});
    t.adicionaLinha({2, QDate(2024, 3, 3), "Compra de ouro", "D", money("1234.56"), money("0")});
    t.adicionaLinha({2, QDate(2024, 3, 4), "Venda", "C", money("1000000"), money("0")});
    return t;
}

// NomeRel, SAnteriorR and ContatoEmpresa match without regard to case, while CodConta, NomeConta
// and TotalPaginas must match exactly. Any other name gets std::nullopt.
Report::ValueHandler variaveis() {
    return [](const QString& n) -> std::optional<QVariant> {
        if (n.compare(u"NomeRel", Qt::CaseInsensitive) == 0)
            return QStringLiteral("Extrato de Cliente");
        if (n.compare(u"SAnteriorR", Qt::CaseInsensitive) == 0)
            return money("100.00");
        if (n.compare(u"ContatoEmpresa", Qt::CaseInsensitive) == 0)
            return QStringLiteral("Fone 1234");
        if (n == u"CodConta" || n == u"NomeConta")
            return QStringLiteral("X");
        if (n == u"TotalPaginas") // the session's value is always empty; the engine answers first
            return QString();
        return std::nullopt;
    };
}

// Walks the pages in order and, on each page, the items with that name. The list therefore follows
// the whole document from top to bottom, and its size equals the number of times the object was
// printed.
QStringList textsOf(const RenderedDocument& d, const QString& name) {
    QStringList r;
    for (const RenderedPage& p : d.pages)
        for (const RenderedItem* it : p.itemsNamed(name))
            r << it->text;
    return r;
}

// Wraps band JSON in a layout skeleton. For example, minimal("{...}") gives {"page": {}, "bands":
// [{...}]}. The two-argument arg() fills %1 with the page and %2 with the bands in one pass.
QString minimal(const QString& bands, const QString& page = QStringLiteral("{}")) {
    return QStringLiteral(R"({"page": %1, "bands": [%2]})").arg(page, bands);
}

// The text of each page of a PDF, read back with pdftotext; blanks and line ends as one space.
QStringList pdfPages(const QString& pdf) {
    // pdftotext with "-" as its output writes the text to standard output, which is read at 377.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // Waits up to 60 s. A timeout or a non-zero exit gives an empty list, and paginationReadBack
    // then fails its page-count comparison whenever the document has pages.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    // Static so that the pattern is built once for all calls.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (QString& t : pages)
        t = t.replace(blanks, QStringLiteral(" ")).trimmed();
    return pages;
}

// Values printed after `label` on a page ("SALDO=1.234,56" -> "1.234,56").
QStringList valuesAfter(const QString& page, const QString& label) {
    // The pattern is the escaped label, then "=", an optional minus, digits and dots, a comma and
    // two digits. On "SALDO=1.234,56 TRANSPORTAR=1.234,56", the label "SALDO" yields only
    // "1.234,56", because "TRANSPORTAR" is a different label.
    QStringList r;
    const QRegularExpression re(QRegularExpression::escape(label) + QStringLiteral("=(-?[0-9.]+,[0-9]{2})"));
    for (auto it = re.globalMatch(page); it.hasNext();)
        r << it.next().captured(1);
    return r;
}

// A small page (100 x 100 mm, 10 mm margins: 80 mm of body) so that a few rows fill it.
const char* const SmallPage = R"({"width": 100, "height": 100, "margins": 10})";

} // namespace

// QTest runs each private slot as a test. A slot with the _data suffix supplies the rows for the
// slot of the same name without it.
class TstReportEngine : public QObject {
    Q_OBJECT
private slots:
    void statementWithGroupsAndRunningSubtotal();
    void pagesAndTotalPages();
    void objectsChangedByName();
    void beginHandlerRunsEachPass();
    void masterDetail();
    void receiptPageGrowsWithContent();
    void stretchedTextGrowsItsBand();
    void shrunkTextFitsItsBox_data();
    void shrunkTextFitsItsBox();
    void longNamesInShippedLayouts_data();
    void longNamesInShippedLayouts();
    void groupHeaderSumsAhead();
    void pictureFromVariable();
    void pictureFileStaysInLayoutFolder_data();
    void pictureFileStaysInLayoutFolder();
    void unknownNamesAreWarnings();
    void brokenLayout_data();
    void brokenLayout();
    void renderErrorsNameTheObject_data();
    void renderErrorsNameTheObject();
    void pdfFile();
    void pdfUnwritablePath();
    void pagedDeviceGetsPageRangeAtPageSize();
    void paintsPages();
    void largeStatementIsFast();
    void paginationReadBack_data();
    void paginationReadBack();
};

// Renders the shipped test layout over the four movimento rows with the variaveis answers and
// checks every printed value and band position on its single page.
void TstReportEngine::statementWithGroupsAndRunningSubtotal() {
    TabelaRelatorio t = movimento();
    Report r;
    r.load(layoutPath("extratoteste.lrf"));
    r.addDataset(t);
    r.setValueHandler(variaveis());
    const RenderedDocument d = r.render();
    QCOMPARE(d.pageCount(), 1);
    QCOMPARE(d.title, QStringLiteral("Extrato de teste"));
    QCOMPARE(textsOf(d, "Titulo"), QStringList{"Extrato de Cliente"});
    QCOMPARE(textsOf(d, "Paginas"), QStringList{"Página 1 / 1"});
    QCOMPARE(textsOf(d, "GrupoTitulo"), (QStringList{"Conta 1", "Conta 2"}));
    // 0,10 + 0,20 is exactly 0,30.
    QCOMPARE(textsOf(d, "GrupoTotal"), (QStringList{"0,30", "1.001.234,56"}));
    QCOMPARE(textsOf(d, "GrupoQtd"), (QStringList{"2 lançamentos", "2 lançamentos"}));
    QCOMPARE(textsOf(d, "Data"), (QStringList{"01/03/2024", "02/03/2024", "03/03/2024", "04/03/2024"}));
    QCOMPARE(textsOf(d, "Valor"), (QStringList{"0,10", "0,20", "1.234,56", "1.000.000,00"}));
    // Opening balance 100 plus the running signed sum, across the groups.
    QCOMPARE(textsOf(d, "Memo19"), (QStringList{"100,10", "100,30", "-1.134,26", "998.865,74"}));
    QCOMPARE(textsOf(d, "Memo7"), (QStringList{"", "312,500", "", ""}));
    // The grand and page totals add the values without sign: 0,10 + 0,20 + 1.234,56 + 1.000.000,00
    // = 1.001.234,86.
    QCOMPARE(textsOf(d, "TotalGeral"), QStringList{"1.001.234,86"});
    QCOMPARE(textsOf(d, "TotalPagina"), QStringList{"1.001.234,86"});
    QCOMPARE(textsOf(d, "Contato"), QStringList{"Fone 1234"});
    QVERIFY(r.warnings().isEmpty());
    QFile lrf(layoutPath("extratoteste.lrf"));
    QVERIFY(lrf.open(QIODevice::ReadOnly));
    // Reloads the same layout with a UTF-8 byte-order mark prepended, and no exception may come
    // out of it. The checks below still read d, which was rendered before this call.
    r.loadText("\xEF\xBB\xBF" + lrf.readAll(), "bom.lrf"); // saved with a byte-order mark

    // Bands follow each other down the page: title, page header, column header, group, rows.
    const RenderedPage& p = d.pages[0];
    // Sizes and positions are in millimetres.
    QCOMPARE(p.size, QSizeF(210, 297));
    QCOMPARE(p.itemsNamed("Titulo")[0]->rect.top(), 10.0);
    // The differences between these tops give band heights of 12, 6, 6 and 6 mm, and rows follow
    // every 5 mm (40, then 45).
    QCOMPARE(p.itemsNamed("Paginas")[0]->rect.top(), 22.0);
    QCOMPARE(p.itemsNamed("TitData")[0]->rect.top(), 28.0);
    QCOMPARE(p.itemsNamed("GrupoTitulo")[0]->rect.top(), 34.0);
    const auto rows = p.itemsNamed("Data");
    QCOMPARE(rows[0]->rect.top(), 40.0);
    QCOMPARE(rows[1]->rect.top(), 45.0);
    QCOMPARE(p.itemsNamed("Valor")[0]->rect.left(), 130.0); // left margin + x
    // The page footer sits at the bottom margin.
    QCOMPARE(p.itemsNamed("Contato")[0]->rect.top(), 297.0 - 10 - 6);
}

// 150 rows with CONTA = 1 + i/50 make three groups of 50 rows each, all with a VALOR of 1,01. The
// rows do not fit on one page, so the page count must be known before the first page prints
// "Página 1 / N".
void TstReportEngine::pagesAndTotalPages() {
    TabelaRelatorio t(QStringLiteral("movimento"), {"CONTA", "DATA", "HISTORICO", "TIPO1", "VALOR", "MIL"});
    for (int i = 0; i < 150; ++i)
        t.adicionaLinha({1 + i / 50, QDate(2024, 1, 1).addDays(i), QStringLiteral("Linha %1").arg(i), "C",
                         money("1.01"), money("0")});
    Report r;
    r.load(layoutPath("extratoteste.lrf"));
    r.addDataset(t);
    r.setValueHandler(variaveis());
    const RenderedDocument d = r.render();
    QVERIFY(d.pageCount() >= 3);
    const QStringList paginas = textsOf(d, "Paginas");
    QCOMPARE(paginas.size(), d.pageCount());
    for (int i = 0; i < d.pageCount(); ++i)
        QCOMPARE(paginas[i], QStringLiteral("Página %1 / %2").arg(i + 1).arg(d.pageCount()));
    QCOMPARE(textsOf(d, "Data").size(), 150);
    // 50 rows × 1,01 = 50,50 per group.
    QCOMPARE(textsOf(d, "GrupoTotal"), (QStringList{"50,50", "50,50", "50,50"}));
    // Opening balance 100 + 150 × 1,01 = 251,50, since every row is of type C.
    QCOMPARE(textsOf(d, "Memo19").last(), QStringLiteral("251,50"));
    // The page footer sums the rows of its own page; the title prints once.
    for (const RenderedPage& p : d.pages) {
        const int rowsOnPage = int(p.itemsNamed("Valor").size());
        // Built as 101 × rows at scale 2. For example, 40 rows give 4040, which formats as
        // "40,40".
        QCOMPARE(p.itemsNamed("TotalPagina")[0]->text,
                 ptbr::formata(Decimal::fromScaled(101 * rowsOnPage, 2), 2));
        for (const RenderedItem& it : p.items)
            if (it.type == ReportObject::Type::Text && it.name != u"Contato" && it.name != u"TotalPagina")
                QVERIFY2(it.rect.bottom() <= 297.0 - 10 - 6 + 1e-6, qPrintable(it.name));
    }
    QCOMPARE(textsOf(d, "Titulo").size(), 1);
    // The title band prints on the first page only, while the column header (TitData) repeats on
    // every page.
    QCOMPARE(textsOf(d, "TitData").size(), d.pageCount());
}

// Changes objects by name after load and before render, then checks that the render uses the
// changes.
void TstReportEngine::objectsChangedByName() {
    TabelaRelatorio t = movimento();
    Report r;
    r.load(layoutPath("extratoteste.lrf"));
    r.addDataset(t);
    // SubTotalO is answered here, and every other name falls through to variaveis.
    r.setValueHandler([](const QString& n) -> std::optional<QVariant> {
        if (n == u"SubTotalO")
            return money("7.5");
        return variaveis()(n);
    });
    QVERIFY(r.setObjectVisible("Memo7", false));
    QVERIFY(r.setObjectText("memo28", "Sub-Total Fino")); // names without regard to case
    QVERIFY(r.setObjectText("Memo19", "[SubTotalO]"));
    QVERIFY(r.setObjectWidth("Historico", 60));
    // The geometry is given relative to the band. The rendered rect at 529 is offset by (10, 28),
    // so (30, 1) prints at (40, 29).
    QVERIFY(r.setObjectGeometry("TitHist", QRectF(30, 1, 50, 4)));
    // Unknown object and band names return false rather than throwing.
    QVERIFY(!r.setObjectVisible("Memo99", false));
    QVERIFY(!r.setBandVisible("Nenhuma", false));
    // An unclosed bracket in new text throws at once, when the text is set, not later at render.
    QVERIFY_THROWS_EXCEPTION(ReportError, r.setObjectText("Memo19", "[SubTotalO"));
    const RenderedDocument d = r.render();
    QVERIFY(d.pages[0].itemsNamed("Memo7").empty());
    QCOMPARE(textsOf(d, "Memo28"), QStringList{"Sub-Total Fino"});
    // Memo19 now shows the handler's 7.5 on all four rows instead of the running balance.
    QCOMPARE(textsOf(d, "Memo19"), (QStringList{"7,50", "7,50", "7,50", "7,50"}));
    QCOMPARE(d.pages[0].itemsNamed("Historico")[0]->rect.width(), 60.0);
    QCOMPARE(d.pages[0].itemsNamed("TitHist")[0]->rect, QRectF(40, 29, 50, 4));
}

void TstReportEngine::beginHandlerRunsEachPass() {
    // A screen's own running value, kept in its handler, restarts in the begin handler: with the
    // page count in the layout the report is rendered twice and must still print 1, 2, 3.
    TabelaRelatorio t(QStringLiteral("itens"), {"VALOR"});
    for (int i = 0; i < 3; ++i)
        t.adicionaLinha({money("1")});
    Report r;
    r.loadText(
        minimal(R"({"type": "pageHeader", "height": 5, "objects": [{"name": "P", "width": 50, "height": 5,
                         "text": "[PAGE#] de [TOTALPAGES]"}]},
                       {"type": "masterData", "dataset": "itens", "height": 5, "objects": [
                         {"name": "Acum", "width": 50, "height": 5, "text": "[Acumulado]"},
                         {"name": "Linha", "x": 60, "width": 50, "height": 5, "text": "[LINE#]: [itens.VALOR]"}]})")
            .toUtf8(),
        "teste");
    r.addDataset(t);
    int passes = 0;
    Decimal acumulado;
    r.setBeginHandler([&](Report& rep) {
        ++passes;
        // Resetting here is what keeps the second pass correct. Without it, the values would carry
        // over from the first pass and print 4, 5, 6.
        acumulado = Decimal(0);
        QCOMPARE(&rep, &r);
    });
    r.setValueHandler([&](const QString& n) -> std::optional<QVariant> {
        if (n != u"Acumulado")
            return std::nullopt;
        // currentValue gives the value of the row being rendered, so each call adds that row's 1.
        acumulado += r.currentValue("itens", "VALOR").value<Decimal>();
        return QVariant::fromValue(acumulado);
    });
    const RenderedDocument d = r.render();
    // The layout uses [TOTALPAGES], so render runs twice and calls the begin handler twice.
    QCOMPARE(passes, 2);
    QCOMPARE(textsOf(d, "Acum"), (QStringList{"1", "2", "3"}));
    QCOMPARE(textsOf(d, "Linha"), (QStringList{"1: 1", "2: 1", "3: 1"}));
    QCOMPARE(textsOf(d, "P"), QStringList{"1 de 1"});
    // Outside render there is no current row, and currentRow gives -1.
    QCOMPARE(r.currentRow("itens"), -1); // only while rendering
}

// Each order prints the items whose CODORDEM equals its CODIGO, in the item table's own order.
// Order 2 therefore gets 5,00 then 7,10, and its detail footer shows 12,10 em 2. Caio has no
// items, and no detail footer follows him.
void TstReportEngine::masterDetail() {
    TabelaRelatorio ordens(QStringLiteral("ordens"), {"CODIGO", "FAVORECIDO"});
    ordens.adicionaLinha({1, "Ana"});
    ordens.adicionaLinha({2, "Bia"});
    ordens.adicionaLinha({3, "Caio"});
    TabelaRelatorio itens(QStringLiteral("itens"), {"CODORDEM", "VALOR"});
    itens.adicionaLinha({2, money("5.00")});
    itens.adicionaLinha({1, money("1.25")});
    itens.adicionaLinha({2, money("7.10")});
    TabelaRelatorio empresa(QStringLiteral("empresa"), {"FANTASIA"});
    empresa.adicionaLinha({"Ouro Fino"});
    Report r;
    r.loadText(
        minimal(R"({"type": "pageHeader", "height": 5, "objects": [{"name": "Emp", "width": 50, "height": 5,
                           "text": "[FANTASIA]"}]},
                         {"type": "masterData", "name": "Ordens", "dataset": "ordens", "height": 5,
                          "objects": [{"name": "Fav", "width": 50, "height": 5, "text": "[CODIGO] [FAVORECIDO]"}],
                          "details": [{"name": "Itens", "dataset": "itens", "height": 5,
                             "link": {"master": "CODIGO", "detail": "CODORDEM"},
                             "objects": [{"name": "Item", "width": 50, "height": 5, "text": "[VALOR]"}],
                             "footer": {"height": 5, "objects": [{"name": "SubItens", "width": 50, "height": 5,
                                        "text": "[SUM([VALOR])] em [COUNT()]"}]}}]},
                         {"type": "summary", "height": 5, "objects": [
                           {"name": "Total", "width": 80, "height": 5,
                            "text": "[COUNT('Ordens')] ordens, [SUM([itens.VALOR], 'Itens')] em itens"}]})")
            .toUtf8(),
        "teste");
    r.addDataset(ordens);
    r.addDataset(itens);
    r.addDataset(empresa);
    const RenderedDocument d = r.render();
    QCOMPARE(d.pages[0].texts(), (QStringList{"Ouro Fino", "1 Ana", "1,25", "1,25 em 1", "2 Bia", "5,00",
                                              "7,10", "12,10 em 2", "3 Caio", "3 ordens, 13,35 em itens"}));
    // The band is named "Itens" in the layout, and the lower-case name still finds it. With the
    // detail band hidden, its rows, its footer and the sum over 'Itens' all disappear, leaving "0
    // em itens".
    QVERIFY(r.setBandVisible("itens", false));
    QCOMPARE(r.render().pages[0].texts(),
             (QStringList{"Ouro Fino", "1 Ana", "2 Bia", "3 Caio", "3 ordens, 0 em itens"}));
}

// A page height of 0 makes the page as tall as its content. The expected size shows that the
// second and fourth margins are the top (3) and the bottom (4): 3 + 40 × 10 + 8 + 4 = 415 mm.
void TstReportEngine::receiptPageGrowsWithContent() {
    TabelaRelatorio t(QStringLiteral("ticket"), {"PESO"});
    for (int i = 0; i < 40; ++i)
        t.adicionaLinha({money("1.5")});
    Report r;
    r.loadText(minimal(R"({"type": "masterData", "dataset": "ticket", "height": 10, "objects": [
                           {"name": "Peso", "width": 60, "height": 5, "text": "[PESO]"}]},
                         {"type": "pageFooter", "height": 8, "objects": [
                           {"name": "Fim", "width": 60, "height": 5, "text": "Total [SUM([PESO])]"}]})",
                       R"({"width": 80, "height": 0, "margins": [2, 3, 2, 4]})")
                   .toUtf8(),
               "ticket");
    r.addDataset(t);
    const RenderedDocument d = r.render();
    QCOMPARE(d.pageCount(), 1);
    QCOMPARE(d.pages[0].size, QSizeF(80, 3 + 40 * 10 + 8 + 4));
    // 40 × 1,5 = 60,0, and the total keeps the one decimal place of the values.
    QCOMPARE(textsOf(d, "Fim"), QStringList{"Total 60,0"});
    // The footer sits right after the last row (3 + 400), not at the bottom of a fixed page.
    QCOMPARE(d.pages[0].itemsNamed("Fim")[0]->rect.top(), 3.0 + 400);
}

// A stretching text box makes its row taller for a long value. The next row starts where that box
// ends, and short rows keep the band's 5 mm.
void TstReportEngine::stretchedTextGrowsItsBand() {
    TabelaRelatorio t(QStringLiteral("obs"), {"TEXTO"});
    t.adicionaLinha({QStringLiteral("curto")});
    t.adicionaLinha({QString(QStringLiteral("palavra ")).repeated(60)});
    t.adicionaLinha({QStringLiteral("curto")});
    Report r;
    r.loadText(minimal(R"({"type": "masterData", "dataset": "obs", "height": 5, "objects": [
                           {"name": "T", "width": 40, "height": 5, "text": "[TEXTO]", "stretch": true}]})")
                   .toUtf8(),
               "obs");
    r.addDataset(t);
    const auto items = r.render().pages[0].itemsNamed("T");
    QCOMPARE(items[0]->rect.height(), 5.0);
    QVERIFY2(items[1]->rect.height() > 20, qPrintable(QString::number(items[1]->rect.height())));
    QCOMPARE(items[2]->rect.top(), items[1]->rect.bottom());
}

void TstReportEngine::shrunkTextFitsItsBox_data() {
    QTest::addColumn<bool>("wrap");
    QTest::newRow("one line") << false;
    QTest::newRow("wrapped") << true;
}

// A long name in a box one line high: its font gets smaller until it fits, so it neither is cut
// nor runs into the text below; a short one keeps its size.
void TstReportEngine::shrunkTextFitsItsBox() {
    // Runs once with wrapping off and once with it on.
    QFETCH(bool, wrap);
    TabelaRelatorio t(QStringLiteral("nomes"), {"NOME"});
    t.adicionaLinha({QStringLiteral("ANA")});
    t.adicionaLinha({QStringLiteral("FORNECEDOR DE OURO COM UM NOME BEM COMPRIDO PARA O RECIBO LTDA")});
    Report r;
    r.loadText(minimal(QStringLiteral(R"({"type": "masterData", "dataset": "nomes", "height": 10, "objects": [
                           {"name": "N", "width": 70, "height": 5, "text": "[NOME]", "shrink": true, "wrap": %1},
                           {"name": "Abaixo", "y": 5, "width": 70, "height": 5, "text": "x"}]})")
                           .arg(wrap ? "true" : "false"))
                   .toUtf8(),
               "nomes");
    r.addDataset(t);
    const RenderedDocument d = r.render();
    const auto items = d.pages[0].itemsNamed("N");
    QCOMPARE(items.size(), 2);
    // The short name keeps the 9 pt size, which is the size the long name's font is checked
    // against at 669.
    QCOMPARE(items[0]->font.size, 9.0);
    QVERIFY2(items[1]->font.size < 9.0 && items[1]->font.size >= ShrinkMinimumPt,
             qPrintable(QString::number(items[1]->font.size)));
    QCOMPARE(items[1]->text, QStringLiteral("FORNECEDOR DE OURO COM UM NOME BEM COMPRIDO PARA O RECIBO LTDA"));
    QCOMPARE(items[1]->rect.height(), 5.0); // the box and the band keep their size
    // The shrunk font fits the box, and the default ReportFont at 674 does not. Together these
    // show that the shrinking was needed.
    QVERIFY(report::textFits(items[1]->font, items[1]->text, items[1]->rect.size(), items[1]->align, wrap));
    QVERIFY(!report::textFits(ReportFont{}, items[1]->text, items[1]->rect.size(), items[1]->align, wrap));
    // Not smaller than it needs: a quarter point more no longer fits.
    ReportFont maior = items[1]->font;
    maior.size += 0.25;
    QVERIFY(!report::textFits(maior, items[1]->text, items[1]->rect.size(), items[1]->align, wrap));
}

void TstReportEngine::longNamesInShippedLayouts_data() {
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("dataset");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("objeto");
    QTest::newRow("liquidation receipt payee") << "reciboopsliquidacao.lrf" << "qrimpressao" << "FAVORECIDO"
                                               << "Favorecido";
    QTest::newRow("liquidation receipt name") << "reciboopsliquidacao.lrf" << "qrimpressao" << "NOME" << "Nome";
    QTest::newRow("supplier balances") << "entradadeourosaldo.lrf" << "QRSALDOS" << "NOME" << "C1";
}

// The shipped layouts print a long name whole, inside its box, overlapping nothing of its band.
void TstReportEngine::longNamesInShippedLayouts() {
    QFETCH(QString, layout);
    QFETCH(QString, dataset);
    QFETCH(QString, campo);
    QFETCH(QString, objeto);
    // left(60) holds the name to 60 characters.
    const QString nome = QStringLiteral("FORNECEDOR GAMA SEM MOV COM UM NOME DE SESSENTA CARACTERES LTDA").left(60);
    TabelaRelatorio t(dataset, {campo, QStringLiteral("VALOR")});
    t.adicionaLinha({nome, money("10")});
    t.adicionaLinha({QStringLiteral("FORNECEDOR GAMA SEM MOV"), money("20")});
    const QStringList colunasEmpresa{"FANTASIA", "RAZAO", "CNPJ", "ENDERECO", "NUMERO", "BAIRRO", "CIDADE", "UF",
                                     "FONE1", "LOGO"};
    TabelaRelatorio empresa(QStringLiteral("qrempresas"), colunasEmpresa);
    // Nine "OURO FINO" text columns, with an empty QByteArray appended for LOGO so that the row
    // has one value per column.
    QVariantList linhaEmpresa(colunasEmpresa.size() - 1, QStringLiteral("OURO FINO"));
    linhaEmpresa << QByteArray();
    empresa.adicionaLinha(linhaEmpresa);
    Report r;
    r.load(qEnvironmentVariable("TARVO_SOURCE_DIR") + QStringLiteral("/layouts/") + layout);
    r.addDataset(t);
    r.addDataset(empresa);
    RenderedDocument d;
    // Turns a ReportError from the shipped layout into a test failure that carries the engine's
    // message.
    try {
        d = r.render();
    } catch (const ReportError& e) {
        QFAIL(qPrintable(e.mensagem()));
    }
    const auto items = d.pages[0].itemsNamed(objeto);
    QVERIFY(!items.empty());
    for (const RenderedItem* it : items) {
        QVERIFY2(it->text.contains(QStringLiteral("FORNECEDOR GAMA SEM MOV")), qPrintable(it->text));
        QVERIFY2(report::textFits(it->font, it->text, it->rect.size(), it->align, it->wrap),
                 qPrintable(it->text + " " + QString::number(it->font.size)));
        // Nothing printed below it on the page starts inside its box.
        for (const RenderedItem& o : d.pages[0].items)
            if (&o != it && o.type == ReportObject::Type::Text && !o.text.trimmed().isEmpty() &&
                o.rect.top() > it->rect.top() + 0.01 && o.rect.left() < it->rect.right() - 0.01 &&
                o.rect.right() > it->rect.left() + 0.01)
                QVERIFY2(o.rect.top() >= it->rect.bottom() - 0.01, qPrintable(o.name + " " + o.text));
    }
}

// A group header already shows its group's aggregates before the group's rows are printed.
void TstReportEngine::groupHeaderSumsAhead() {
    TabelaRelatorio t(QStringLiteral("m"), {"DIA", "VALOR"});
    t.adicionaLinha({QDate(2024, 1, 1), money("1.11")});
    t.adicionaLinha({QDate(2024, 1, 1), money("2.22")});
    t.adicionaLinha({QDate(2024, 1, 2), money("-3.33")});
    Report r;
    r.loadText(minimal(R"({"type": "masterData", "dataset": "m", "height": 5,
        "groups": [{"expression": "[DIA]", "header": {"height": 5, "printIf": "COUNT() > 1", "objects": [
            {"name": "H", "width": 80, "height": 5, "text": "[DIA]: [SUM([VALOR])] máx [MAX([VALOR])] média [AVG([VALOR])]"}]}}],
        "objects": [{"name": "V", "width": 50, "height": 5, "text": "[VALOR]"}]},
        {"type": "summary", "height": 5, "objects": [{"name": "S", "width": 80, "height": 5,
            "text": "[MIN([VALOR])] [SUM([VALOR])]", "hideZeros": true}]})")
                   .toUtf8(),
               "g");
    r.addDataset(t);
    const RenderedDocument d = r.render();
    // For the first day, 1,11 + 2,22 = 3,33, the max is 2,22 and the average is 3,33 / 2 = 1,665.
    // The second day has one row, so COUNT() > 1 fails and its header is not printed.
    QCOMPARE(textsOf(d, "H"), QStringList{"01/01/2024: 3,33 máx 2,22 média 1,665"});
    QCOMPARE(textsOf(d, "V"), (QStringList{"1,11", "2,22", "-3,33"}));
    // MIN is −3,33. SUM is 1,11 + 2,22 − 3,33 = 0, and hideZeros blanks it, which leaves the
    // trailing space of the text.
    QCOMPARE(textsOf(d, "S"), QStringList{"-3,33 "});
}

void TstReportEngine::pictureFromVariable() {
    QImage logo(20, 10, QImage::Format_RGB32);
    logo.fill(Qt::red);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    logo.save(&buf, "PNG");
    Report r;
    r.loadText(minimal(R"({"type": "reportTitle", "height": 40, "objects": [
        {"type": "picture", "name": "Logo", "width": 40, "height": 40, "expression": "[LogoEmpresa]"},
        {"type": "rect", "name": "Moldura", "x": 50, "width": 40, "height": 20, "fill": "#eeeeee"}]})")
                   .toUtf8(),
               "logo");
    // The picture's expression gets the PNG bytes from the value handler.
    r.setValueHandler([&](const QString& n) -> std::optional<QVariant> {
        if (n == u"LogoEmpresa")
            return png;
        return std::nullopt;
    });
    const RenderedDocument d = r.render();
    const RenderedItem* it = d.pages[0].itemsNamed("Logo")[0];
    QCOMPARE(it->image.size(), QSize(20, 10));
    // The rectangle has no "frame" key in its JSON, yet it renders with FrameAll.
    QCOMPARE(d.pages[0].itemsNamed("Moldura")[0]->frame, int(ReportObject::FrameAll));
    // Drawn keeping its aspect, centred in its box: red in the middle, white above.
    const QImage img = report::pageImage(d.pages[0], 50.8); // 2 px per mm
    QCOMPARE(img.pixelColor(60, 60), QColor(Qt::red));
    QCOMPARE(img.pixelColor(60, 30), QColor(Qt::white));
    QCOMPARE(img.pixelColor(60, 90), QColor(Qt::white));
}

void TstReportEngine::pictureFileStaysInLayoutFolder_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("loads");
    QTest::newRow("beside the layout") << "img/logo.png" << true;
    QTest::newRow("parent folder") << "../fora.png" << false;
    QTest::newRow("back in through the parent") << "img/../../fora.png" << false;
    QTest::newRow("absolute path") << "@/fora.png" << false; // @ = the temporary folder
}

void TstReportEngine::pictureFileStaysInLayoutFolder() {
    // A layout fetched from the update server reads no picture outside its own folder.
    QFETCH(QString, file);
    QFETCH(bool, loads);
    // Builds layouts/img/logo.png inside the layout folder and fora.png one level above it. Both
    // images are blue, so only the folder rule decides the outcome.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::blue);
    QVERIFY(QDir().mkpath(dir.filePath("layouts/img")));
    QVERIFY(img.save(dir.filePath("layouts/img/logo.png")));
    QVERIFY(img.save(dir.filePath("fora.png")));
    // Turns the "@" row into an absolute path to the outside file.
    file.replace(u'@', dir.path());
    const QString json = minimal(
        QStringLiteral(R"({"type": "summary", "objects": [{"type": "picture", "name": "P", "file": "%1"}]})")
            .arg(file));
    Report r;
    if (loads) {
        // The second argument is the layout's own path, and a picture's "file" is judged relative
        // to that layout's folder.
        r.loadText(json.toUtf8(), dir.filePath("layouts/teste.lrf"));
        QCOMPARE(r.render().pages[0].itemsNamed("P")[0]->image.pixelColor(1, 1), QColor(Qt::blue));
    } else {
        try {
            r.loadText(json.toUtf8(), dir.filePath("layouts/teste.lrf"));
            QFAIL("no error");
        } catch (const ReportError& e) {
            // The error is raised at load time, before any render.
            QVERIFY2(e.mensagem().contains(u"fora da pasta do layout"), qPrintable(e.mensagem()));
        }
    }
}

void TstReportEngine::unknownNamesAreWarnings() {
    Report r;
    r.loadText(minimal(R"({"type": "reportTitle", "height": 5, "objects": [
        {"name": "A", "width": 40, "height": 5, "text": "<[Inexistente]>"}]})")
                   .toUtf8(),
               "w");
    const RenderedDocument d = r.render();
    // An unknown name prints as nothing, and the name is reported among the warnings.
    QCOMPARE(textsOf(d, "A"), QStringList{"<>"});
    QCOMPARE(r.warnings(), QStringList{"Inexistente"});
}

void TstReportEngine::brokenLayout_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("fragment");
    // The doubled comma is on the third line of this text, and the message must name that line.
    QTest::newRow("not json") << "{\n \"bands\": [\n  {\"type\": \"summary\",,}\n]}"
                              << "linha 3";
    QTest::newRow("unknown band") << minimal(R"({"type": "rodape"})")
                                  << "tipo de banda \"rodape\" desconhecido";
    QTest::newRow("unknown key") << minimal(R"({"type": "summary", "heigth": 5})")
                                 << "chave desconhecida \"heigth\"";
    QTest::newRow("bad expression")
        << minimal(R"({"type": "summary", "objects": [{"name": "Memo3", "text": "[1 +]"}]})")
        << "objeto 1 \"Memo3\"";
    QTest::newRow("unclosed bracket")
        << minimal(R"({"type": "summary", "objects": [{"text": "[VALOR"}]})") << "sem \"]\"";
    QTest::newRow("data band without dataset")
        << minimal(R"({"type": "masterData", "height": 5})") << "sem \"dataset\"";
    // "A" and "a" count as the same name, so the second one is reported as repeated.
    QTest::newRow("duplicate names")
        << minimal(R"({"type": "summary", "objects": [{"name": "A"}, {"name": "a"}]})")
        << "objeto \"a\" repetido";
    QTest::newRow("wrong type of value")
        << minimal(R"({"type": "summary", "height": "5"})") << "\"height\" deve ser um número";
    QTest::newRow("bad colour") << minimal(R"({"type": "summary", "objects": [{"fill": "azulado"}]})")
                                << "cor";
    QTest::newRow("bad page size") << minimal("", R"({"size": "A9"})") << "tamanho de página";
    QTest::newRow("missing picture")
        << minimal(R"({"type": "summary", "objects": [{"type": "picture", "file": "nada.png"}]})")
        << "nada.png";
    // Passed without minimal(), so that "format" is the only thing wrong with this text.
    QTest::newRow("unknown format") << R"({"format": "outro", "bands": []})"
                                    << "formato \"outro\"";
}

// Each broken layout must throw a ReportError naming both the problem and the file. The Report
// must be left unloaded.
void TstReportEngine::brokenLayout() {
    QFETCH(QString, json);
    QFETCH(QString, fragment);
    Report r;
    try {
        r.loadText(json.toUtf8(), "quebrado.lrf");
        QFAIL("no error");
    } catch (const ReportError& e) {
        QVERIFY2(e.mensagem().contains(fragment), qPrintable(e.mensagem()));
        QVERIFY2(e.mensagem().contains(u"quebrado.lrf"), qPrintable(e.mensagem()));
    }
    QVERIFY(!r.isLoaded());
    // A path to a file that does not exist also throws.
    QVERIFY_THROWS_EXCEPTION(ReportError, r.load(layoutPath("naoexiste.lrf")));
}

void TstReportEngine::renderErrorsNameTheObject_data() {
    QTest::addColumn<QString>("band");
    QTest::addColumn<QString>("fragment");
    QTest::newRow("dataset not given") << R"({"type": "masterData", "dataset": "outro", "height": 5})"
                                       << "Conjunto de dados \"outro\" não informado";
    QTest::newRow("unknown field")
        << R"({"type": "summary", "objects": [{"name": "M1", "text": "[itens.NADA]"}]})"
        << "objeto \"M1\": Campo \"NADA\" não existe em \"itens\"";
    QTest::newRow("division by zero")
        << R"({"type": "summary", "objects": [{"name": "M2", "text": "[SUM([VALOR]) / 0]"}]})"
        << "objeto \"M2\": Divisão por zero";
    QTest::newRow("sum of text")
        << R"({"type": "summary", "objects": [{"name": "M3", "text": "[SUM([NOME])]"}]})"
        << "SUM() de valor não numérico";
    QTest::newRow("bad mask")
        << R"({"type": "summary", "objects": [{"name": "M4", "text": "[1]", "format": "abc"}]})"
        << "Formato de número inválido";
}

// A masterData band over "itens" is placed before each row's band, so the band's expression is
// evaluated with one row present. The error must come from render and name the object.
void TstReportEngine::renderErrorsNameTheObject() {
    QFETCH(QString, band);
    QFETCH(QString, fragment);
    TabelaRelatorio t(QStringLiteral("itens"), {"VALOR", "NOME"});
    t.adicionaLinha({money("1"), "x"});
    Report r;
    r.loadText(minimal(R"({"type": "masterData", "dataset": "itens", "height": 5}, )" + band).toUtf8(),
               "r.lrf");
    r.addDataset(t);
    try {
        r.render();
        QFAIL("no error");
    } catch (const ReportError& e) {
        QVERIFY2(e.mensagem().contains(fragment), qPrintable(e.mensagem()));
    }
}

// Exports the one-page statement to PDF and checks the bytes written to disk.
void TstReportEngine::pdfFile() {
    TabelaRelatorio t = movimento();
    Report r;
    r.load(layoutPath("extratoteste.lrf"));
    r.addDataset(t);
    r.setValueHandler(variaveis());
    QTemporaryDir dir;
    const QString path = dir.filePath("extrato.pdf");
    report::exportPdf(r.render(), path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    QVERIFY(pdf.startsWith("%PDF"));
    QVERIFY(pdf.size() > 1000);
    // "/Type /Page" is counted only when followed by a newline, a carriage return or a space, so
    // "/Type /Pages" is not counted.
    QCOMPARE(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), 1);
}

void TstReportEngine::pdfUnwritablePath() {
    Report r;
    r.loadText(minimal(R"({"type": "summary", "height": 5})").toUtf8(), "x");
    // Both a folder that does not exist and an empty RenderedDocument make exportPdf throw.
    QVERIFY_THROWS_EXCEPTION(ReportError, report::exportPdf(r.render(), "/nao/existe/pasta/x.pdf"));
    QVERIFY_THROWS_EXCEPTION(ReportError,
                             report::exportPdf(RenderedDocument{}, QDir::temp().filePath("v.pdf")));
}

void TstReportEngine::pagedDeviceGetsPageRangeAtPageSize() {
    TabelaRelatorio t(QStringLiteral("ticket"), {"PESO"});
    for (int i = 0; i < 30; ++i)
        t.adicionaLinha({money("1")});
    Report r;
    r.loadText(minimal(R"({"type": "masterData", "dataset": "ticket", "height": 10, "newPageBefore": true,
                           "objects": [{"width": 60, "height": 5, "text": "[PESO]"}]})",
                       R"({"width": 80, "height": 100, "margins": 5})")
                   .toUtf8(),
               "ticket");
    r.addDataset(t);
    const RenderedDocument d = r.render();
    // 30 rows are 9 + 9 + 9 + 3, which makes 4 pages.
    QCOMPARE(d.pageCount(), 4); // 9 rows of 10 mm fit in 90 mm
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    {
        QPdfWriter w(&buf);
        // Asks for pages 2 to 3 only, so the PDF holds two pages.
        report::paintDocument(d, w, 2, 3);
    }
    QCOMPARE(out.count("/Type /Page\n") + out.count("/Type /Page\r") + out.count("/Type /Page "), 2);
    // 80 x 100 mm in whole points.
    QCOMPARE(out.count("/MediaBox [0 0 227.000000 283.000000]"), 2);
}

void TstReportEngine::paintsPages() {
    TabelaRelatorio t = movimento();
    Report r;
    r.load(layoutPath("extratoteste.lrf"));
    r.addDataset(t);
    r.setValueHandler(variaveis());
    const QImage img = report::pageImage(r.render().pages[0], 96);
    // At 96 dpi, 210 mm is ≈ 793.7 px (794) and 297 mm is ≈ 1122.5 px (1123).
    QCOMPARE(img.size(), QSize(794, 1123));
    // Something dark was drawn where the title is, nothing below the page footer.
    int dark = 0;
    // Rows 38 to 74 px are about 10 to 19.6 mm down the page, inside the title band that starts at
    // 10 mm. More than 50 dark pixels are required there.
    for (int y = 38; y < 75; ++y)
        for (int x = 0; x < img.width(); ++x)
            dark += qGray(img.pixel(x, y)) < 128;
    QVERIFY(dark > 50);
    for (int x = 0; x < img.width(); ++x)
        QCOMPARE(qGray(img.pixel(x, 1110)), 255);
}

void TstReportEngine::largeStatementIsFast() {
    TabelaRelatorio t(QStringLiteral("movimento"), {"CONTA", "DATA", "HISTORICO", "TIPO1", "VALOR", "MIL"});
    // 5000 rows in 8 accounts (700 rows each) over 250 days. Every third row, starting at i = 0,
    // is a D. The value i × 7 + 1 is in cents, so row 0 is 0,01.
    for (int i = 0; i < 5000; ++i)
        t.adicionaLinha({1 + i / 700, QDate(2024, 1, 1).addDays(i / 20),
                         QStringLiteral("Lançamento %1").arg(i), i % 3 ? "C" : "D",
                         QVariant::fromValue(Decimal::fromScaled(i * 7 + 1, 2)), money("0")});
    Report r;
    r.load(layoutPath("extratoteste.lrf"));
    r.addDataset(t);
    r.setValueHandler(variaveis());
    QElapsedTimer timer;
    timer.start();
    const RenderedDocument d = r.render();
    const qint64 ms = timer.elapsed();
    qInfo("5000 rows, %d pages, %lld ms", d.pageCount(), ms);
    // The render must take under 3 s. The measured time is logged either way.
    QVERIFY2(ms < 3000, qPrintable(QString::number(ms)));
    QCOMPARE(textsOf(d, "Valor").size(), 5000);
    Decimal expected(100);
    // Rebuilds the running balance the layout prints. Row 0 is a D of 0,01, so the balance goes
    // from 100 to 99,99.
    for (int i = 0; i < 5000; ++i)
        expected += Decimal(i % 3 ? 1 : -1) * Decimal::fromScaled(i * 7 + 1, 2);
    QCOMPARE(textsOf(d, "Memo19").last(), ptbr::formataMascara(expected, "#,##0.00"));
}

void TstReportEngine::paginationReadBack_data() {
    QTest::addColumn<QString>("layout");
    // Carry-forward: the footer's "A transportar" and the next header's "Transporte" equal the
    // last running total above them; rows hidden by printIf count in no total (summary, group
    // and page alike).
    QTest::newRow("carry forward") << QString::fromUtf8(R"(
        {"type": "pageHeader", "height": 5, "printIf": "[PAGE#] > 1", "objects": [
            {"name": "Transporte", "width": 80, "height": 5, "text": "TRANSPORTE=[RUNSUM([VALOR])]", "format": "#,##0.00"}]},
        {"type": "masterData", "name": "Linhas", "dataset": "m", "height": 5, "printIf": "[OCULTA] <> 'S'",
         "groups": [{"expression": "[G]", "footer": {"height": 5, "objects": [
            {"name": "TotGrupo", "width": 80, "height": 5, "text": "GRUPO=[SUM([VALOR])]", "format": "#,##0.00"}]}}],
         "objects": [
            {"name": "Valor", "width": 30, "height": 5, "text": "[VALOR]", "format": "#,##0.00"},
            {"name": "Saldo", "x": 30, "width": 50, "height": 5, "text": "SALDO=[RUNSUM([VALOR])]", "format": "#,##0.00"}]},
        {"type": "summary", "height": 5, "objects": [
            {"name": "Total", "width": 80, "height": 5, "text": "TOTAL=[SUM([VALOR])] LINHAS=[COUNT()]", "format": "#,##0.00"}]},
        {"type": "pageFooter", "height": 5, "objects": [
            {"name": "Transportar", "width": 80, "height": 5, "text": "TRANSPORTAR=[RUNSUM([VALOR])]", "format": "#,##0.00"}]})");
    // A 400-sentence memo runs over several pages, every sentence printed once, none under the footer.
    QTest::newRow("long memo") << QString::fromUtf8(R"(
        {"type": "masterData", "dataset": "m", "height": 5, "objects": [
            {"name": "Memo", "width": 80, "height": 5, "text": "[TEXTO]", "stretch": true, "frame": "all"}]},
        {"type": "summary", "height": 5, "objects": [{"name": "Fim", "width": 80, "height": 5, "text": "FIM DO RELATÓRIO"}]},
        {"type": "pageFooter", "height": 5, "objects": [{"name": "Rodape", "width": 80, "height": 5, "text": "RODAPÉ [PAGE#]"}]})");
    // The first row of group B stretches: its header goes to the next page with it.
    QTest::newRow("stretched first row") << QString::fromUtf8(R"(
        {"type": "masterData", "dataset": "m", "height": 5,
         "groups": [{"expression": "[G]", "header": {"height": 5, "objects": [
            {"name": "Grupo", "width": 80, "height": 5, "text": "GRUPO [G]"}]}}],
         "objects": [{"name": "Linha", "width": 80, "height": 5, "text": "[TEXTO]", "stretch": true}]})");
    // Group A goes on over pages: its header is printed again at the top of each.
    QTest::newRow("repeated group header") << QString::fromUtf8(R"(
        {"type": "masterData", "dataset": "m", "height": 5,
         "groups": [{"expression": "[G]", "header": {"height": 5, "repeatOnNewPage": true, "objects": [
            {"name": "Grupo", "width": 80, "height": 5, "text": "GRUPO [G] - [COUNT()] linhas"}]}}],
         "objects": [{"name": "Linha", "width": 80, "height": 5, "text": "[TEXTO]"}]},
        {"type": "pageFooter", "height": 5, "objects": [{"name": "Rodape", "width": 80, "height": 5, "text": "RODAPÉ [PAGE#]"}]})");
    // A literal bracket and pt-BR day and month names.
    QTest::newRow("brackets and month names") << QString::fromUtf8(R"(
        {"type": "summary", "height": 5, "objects": [
            {"name": "Obs", "width": 80, "height": 5, "text": "\\[Obs\\] Emitido em [DATA]",
             "format": "dddd, dd \"de\" mmmm \"de\" yyyy"}]})");
}

void TstReportEngine::paginationReadBack() {
    QFETCH(QString, layout);
    // Every case reads the PDF back through pdftotext, and all of them are skipped when it is
    // missing.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed; scripts/setup.sh installs it");
    // The data tag picks the rows put into the table for each case.
    const QString caso = QString::fromLatin1(QTest::currentDataTag());
    TabelaRelatorio t(QStringLiteral("m"), {"G", "VALOR", "OCULTA", "TEXTO"});
    QStringList frases;
    // Row 1 is 1 × 1,01 + 0,42 = 1,43. Row 7 is 7,49 and is hidden. The multiples of 7 up to 70
    // hide 10 rows, which leaves 60.
    if (caso == u"carry forward") {
        // Cents that make an off-by-one visible; every seventh row hidden, with a value.
        for (int i = 1; i <= 70; ++i)
            t.adicionaLinha({i <= 30 ? "A" : "B", money(QByteArray::number(i * 1.01 + 0.42, 'f', 2)),
                             i % 7 == 0 ? "S" : "N"});
    } else if (caso == u"long memo") {
        QString memo;
        for (int i = 1; i <= 400; ++i) {
            // Sentence numbers are zero-padded to three digits, as in "Frase 007 do histórico.". A
            // newline follows every 25th sentence.
            frases << QStringLiteral("Frase %1 do histórico.").arg(i, 3, 10, QLatin1Char('0'));
            memo += frases.last() + (i % 25 == 0 ? QStringLiteral("\n") : QStringLiteral(" "));
        }
        t.adicionaLinha({"A", money("1"), "N", "Antes do memorando"});
        t.adicionaLinha({"A", money("1"), "N", memo});
        t.adicionaLinha({"A", money("1"), "N", "Depois do memorando"});
    } else if (caso == u"stretched first row") {
        // 13 rows of A fill 70 of the 80 mm; B's header and a one-line row would still fit.
        for (int i = 1; i <= 13; ++i)
            t.adicionaLinha({"A", money("1"), "N", QStringLiteral("LINHA A%1").arg(i)});
        QString longo = QStringLiteral("LINHA B1");
        for (int i = 0; i < 60; ++i)
            longo += QStringLiteral(" texto");
        t.adicionaLinha({"B", money("1"), "N", longo});
        t.adicionaLinha({"B", money("1"), "N", "LINHA B2"});
    } else if (caso == u"repeated group header") {
        for (int i = 1; i <= 40; ++i)
            t.adicionaLinha({"A", money("1"), "N", QStringLiteral("LINHA A%1").arg(i)});
        for (int i = 1; i <= 3; ++i)
            t.adicionaLinha({"B", money("1"), "N", QStringLiteral("LINHA B%1").arg(i)});
    }
    Report r;
    // The data tag doubles as the layout's file name.
    r.loadText(minimal(layout, QString::fromLatin1(SmallPage)).toUtf8(), caso);
    r.addDataset(t);
    r.setValueHandler([](const QString& n) -> std::optional<QVariant> {
        // A fixed date, so that the formatted weekday and month at 1158 can be compared exactly.
        if (n == u"DATA")
            return QDate(2026, 12, 14);
        return std::nullopt;
    });
    const RenderedDocument doc = r.render();
    QTemporaryDir dir;
    const QString pdf = dir.filePath("casos.pdf");
    report::exportPdf(doc, pdf);
    const QStringList pages = pdfPages(pdf);
    // pdftotext must find exactly as many pages as the render produced.
    QCOMPARE(pages.size(), doc.pageCount());

    if (caso == u"carry forward") {
        QVERIFY(pages.size() >= 3);
        Decimal esperado;
        for (int i = 1; i <= 70; ++i)
            if (i % 7 != 0)
                esperado += dec(QByteArray::number(i * 1.01 + 0.42, 'f', 2).constData());
        for (int p = 0; p < pages.size(); ++p) {
            const QStringList saldos = valuesAfter(pages[p], "SALDO");
            QVERIFY2(!saldos.isEmpty(), qPrintable(pages[p]));
            // Pages before the last must carry their last SALDO into this page's TRANSPORTAR and
            // the next page's TRANSPORTE.
            if (p + 1 < pages.size()) {
                QCOMPARE(valuesAfter(pages[p], "TRANSPORTAR"), QStringList{saldos.last()});
                QCOMPARE(valuesAfter(pages[p + 1], "TRANSPORTE"), QStringList{saldos.last()});
            }
        }
        const QString ultima = pages.last();
        // The total covers only the 60 printed rows.
        QVERIFY2(ultima.contains("TOTAL=" + ptbr::formataMascara(esperado, "#,##0.00") + " LINHAS=60"),
                 qPrintable(ultima));
        QCOMPARE(valuesAfter(ultima, "SALDO").last(), ptbr::formataMascara(esperado, "#,##0.00"));
        // Group totals add up to the same, over the printed rows only.
        Decimal grupos;
        // The group footers' totals, summed together, must give the same amount as the printed
        // rows.
        for (const QString& p : pages)
            for (const QString& v : valuesAfter(p, "GRUPO"))
                grupos += *ptbr::parseDecimal(v);
        QCOMPARE(grupos, esperado);
    } else if (caso == u"long memo") {
        QVERIFY(pages.size() >= 3);
        const QString tudo = pages.join(QLatin1Char(' '));
        for (const QString& f : frases)
            QCOMPARE(tudo.count(f), 1);
        QVERIFY(pages.first().startsWith("Antes do memorando"));
        QVERIFY(tudo.indexOf("Depois do memorando") > tudo.indexOf(frases.last()));
        QVERIFY(pages.last().contains("FIM DO RELATÓRIO"));
        // Nothing reaches into the footer's 5 mm above the bottom margin.
        for (int p = 0; p < doc.pageCount(); ++p) {
            QVERIFY(pages[p].endsWith(QStringLiteral("RODAPÉ %1").arg(p + 1)));
            for (const RenderedItem& it : doc.pages[std::size_t(p)].items)
                if (it.name != u"Rodape")
                    QVERIFY2(it.rect.bottom() <= 85.0 + 1e-6,
                             qPrintable(QStringLiteral("%1 termina em %2 mm na página %3")
                                            .arg(it.name).arg(it.rect.bottom()).arg(p + 1)));
        }
    } else if (caso == u"stretched first row") {
        // A's 13 rows take 65 mm plus a 5 mm header, so 70 of the 80 mm. B's header and one 5 mm
        // row would fit, but the stretched row does not, so the header must move to page 2 with
        // it.
        QCOMPARE(pages.size(), 2);
        QVERIFY2(!pages[0].contains("GRUPO B"), qPrintable(pages[0]));
        QVERIFY(pages[1].startsWith("GRUPO B LINHA B1"));
    } else if (caso == u"repeated group header") {
        QVERIFY(pages.size() >= 3);
        // Each page holding rows of a group shows its header once (at the top when the group
        // goes on from the page before); a page without its rows does not.
        for (const QString& p : pages) {
            if (p.contains("LINHA A"))
                QVERIFY2(p.startsWith("GRUPO A - 40 linhas LINHA A"), qPrintable(p));
            QCOMPARE(p.count("GRUPO A"), p.contains("LINHA A") ? 1 : 0);
            QCOMPARE(p.count("GRUPO B"), p.contains("LINHA B") ? 1 : 0);
        }
        QVERIFY(pages.last().startsWith("GRUPO B - 3 linhas LINHA B"));
    } else {
        QCOMPARE(pages.size(), 1);
        // The escaped brackets print literally, and the day and month names are in pt-BR.
        QCOMPARE(pages[0], QStringLiteral("[Obs] Emitido em segunda-feira, 14 de dezembro de 2026"));
    }
}

QTEST_MAIN(TstReportEngine)
#include "tst_reportengine.moc"
