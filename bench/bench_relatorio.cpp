// A 20,000-row account statement rendered to PDF: pages per second, and the time per row at
// 5,000, 10,000 and 20,000 rows, which must stay flat (a report must grow linearly with its rows).
// Run with QT_QPA_PLATFORM=offscreen (set here when unset). Exits 1 when the time per row at the
// largest size is more than twice that at the smallest.
#include "core/decimal.h"
#include "core/report/reportengine.h"
#include "core/report/reportoutput.h"

#include <QDate>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// The report definition being rendered. Bracketed names come from the dataset columns (DATA, MES,
// HISTORICO, TIPO1, VALOR) or from the value handler set in mede. The single group breaks on each
// change of [MES], and Saldo adds the running sum of signed values to SAnterior.
const QByteArray extrato = R"({
  "title": "Extrato de Conta",
  "page": {"size": "A4", "margins": [10, 10, 10, 10]},
  "font": {"family": "DejaVu Sans", "size": 7},
  "bands": [
    {"type": "pageHeader", "height": 12, "objects": [
      {"name": "Empresa", "width": 120, "height": 5, "text": "[EmpFantasia]", "font": {"size": 10, "bold": true}},
      {"name": "Paginas", "x": 130, "width": 60, "height": 5, "align": "right", "text": "Página [PAGE#] de [TotalPaginas]"},
      {"name": "Titulo", "y": 6, "width": 190, "height": 5, "text": "Extrato da conta [CodConta] - [NomeConta]"}]},
    {"type": "columnHeader", "height": 5, "objects": [
      {"name": "CData", "width": 20, "height": 5, "text": "Data", "frame": "bottom"},
      {"name": "CHist", "x": 20, "width": 90, "height": 5, "text": "Histórico", "frame": "bottom"},
      {"name": "CValor", "x": 110, "width": 40, "height": 5, "align": "right", "text": "Valor", "frame": "bottom"},
      {"name": "CSaldo", "x": 150, "width": 40, "height": 5, "align": "right", "text": "Saldo", "frame": "bottom"}]},
    {"type": "masterData", "name": "Linhas", "dataset": "qrconta", "height": 4,
     "groups": [{"expression": "[MES]",
                 "header": {"height": 5, "objects": [
                   {"name": "Mes", "width": 190, "height": 5, "text": "Mês [MES]", "font": {"bold": true}}]},
                 "footer": {"height": 5, "objects": [
                   {"name": "TotMes", "x": 60, "width": 90, "height": 5, "align": "right", "format": "#,##0.00",
                    "text": "Créditos [SUM(IF([TIPO1] = 'C', [VALOR], 0))]  Débitos [SUM(IF([TIPO1] = 'D', [VALOR], 0))]"}]}}],
     "objects": [
       {"name": "Data", "width": 20, "height": 4, "text": "[DATA]"},
       {"name": "Hist", "x": 20, "width": 90, "height": 4, "text": "[HISTORICO]"},
       {"name": "Valor", "x": 110, "width": 40, "height": 4, "align": "right", "format": "#,##0.00;-#,##0.00",
        "text": "[IF([TIPO1] = 'C', [VALOR], -[VALOR])]"},
       {"name": "Saldo", "x": 150, "width": 40, "height": 4, "align": "right", "format": "#,##0.00;-#,##0.00",
        "text": "[SAnterior + RUNSUM(IF([TIPO1] = 'C', [VALOR], -[VALOR]))]"}]},
    {"type": "summary", "height": 8, "objects": [
      {"name": "TotGeral", "width": 190, "height": 6, "align": "right", "format": "#,##0.00",
       "text": "Saldo final: [SAnterior + SUM(IF([TIPO1] = 'C', [VALOR], -[VALOR]))]"}]},
    {"type": "pageFooter", "height": 5, "objects": [
      {"name": "Rodape", "width": 190, "height": 4, "text": "[ContatoEmpresa]"}]}
  ]
})";

// One run: rows fed, pages produced, and render and export milliseconds kept apart, so the report
// line shows each and main can add them.
struct Medida {
    int linhas = 0;
    int paginas = 0;
    double msRender = 0;
    double msPdf = 0;
};

// Builds a fresh table and Report on every call. Only render() and exportPdf() are timed, not
// filling the rows or loading the definition.
Medida mede(int linhas, const QString& pdf) {
    TabelaRelatorio t(QStringLiteral("qrconta"), {"DATA", "MES", "HISTORICO", "TIPO1", "VALOR"});
    const QDate inicio(2020, 1, 1);
    for (int i = 0; i < linhas; ++i) {
        // Twelve rows share each day, so 5,000 rows span 417 days and 20,000 rows span 1,667. MES
        // changes about every 360 rows, giving a group break each month.
        const QDate d = inicio.addDays(i / 12);
        // Every third row (i = 0, 3, 6, ...) is a debit and the rest are credits. VALOR runs from
        // 10.00 to 9,009.99, e.g. i = 1 gives 1000 + 7919 = 8919 hundredths, that is 89.19.
        t.adicionaLinha({d, d.toString(QStringLiteral("MM/yyyy")),
                         QStringLiteral("Lançamento número %1").arg(i + 1),
                         i % 3 == 0 ? QStringLiteral("D") : QStringLiteral("C"),
                         QVariant::fromValue(Decimal::fromScaled(1000 + (i * 7919LL) % 900000, 2))});
    }
    Report r;
    r.loadText(extrato, QStringLiteral("extrato.lrf"));
    r.addDataset(t);
    // Answers the names that are not dataset columns and returns nullopt for any other. SAnterior,
    // 1,234.56, is the opening balance that both Saldo and the summary start from.
    r.setValueHandler([](const QString& n) -> std::optional<QVariant> {
        if (n.compare(u"SAnterior", Qt::CaseInsensitive) == 0)
            return QVariant::fromValue(Decimal::fromScaled(123456, 2));
        if (n.compare(u"EmpFantasia", Qt::CaseInsensitive) == 0)
            return QStringLiteral("Ouro Fino Comércio de Metais");
        if (n.compare(u"ContatoEmpresa", Qt::CaseInsensitive) == 0)
            return QStringLiteral("(93) 3518-0000");
        if (n == u"CodConta" || n == u"NomeConta")
            return QStringLiteral("1234");
        return std::nullopt;
    });
    Medida m;
    m.linhas = linhas;
    QElapsedTimer c;
    c.start();
    // The clock restarts before the export, so msRender and msPdf never overlap.
    const RenderedDocument doc = r.render();
    m.msRender = c.nsecsElapsed() / 1e6;
    m.paginas = doc.pageCount();
    c.restart();
    report::exportPdf(doc, pdf);
    m.msPdf = c.nsecsElapsed() / 1e6;
    return m;
}

} // namespace

int main(int argc, char** argv) {
    // Must happen before QGuiApplication is built, since the platform plugin is chosen there. A
    // value the caller already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    mede(200, dir.filePath(QStringLiteral("aquece.pdf"))); // fonts and caches

    std::vector<Medida> ms;
    for (int n : {5000, 10000, 20000}) {
        const Medida m = mede(n, dir.filePath(QStringLiteral("extrato%1.pdf").arg(n)));
        ms.push_back(m);
        const double total = m.msRender + m.msPdf;
        out << QStringLiteral("%1 rows, %2 pages: render %3 ms, PDF %4 ms; %5 pages/s, %6 us/row\n")
                   .arg(m.linhas, 6)
                   .arg(m.paginas, 4)
                   .arg(m.msRender, 8, 'f', 1)
                   .arg(m.msPdf, 8, 'f', 1)
                   .arg(m.paginas * 1000.0 / total, 7, 'f', 1)
                   .arg(total * 1000.0 / m.linhas, 6, 'f', 1);
        out.flush();
    }
    // ms.front() is the 5,000-row run and ms.back() the 20,000-row run, in the order the loop
    // pushed them.
    const double menor = (ms.front().msRender + ms.front().msPdf) / ms.front().linhas;
    const double maior = (ms.back().msRender + ms.back().msPdf) / ms.back().linhas;
    out << QStringLiteral("time per row, 20,000 vs 5,000 rows: x%1 (linear: about 1)\n")
               .arg(maior / menor, 0, 'f', 2);
    // For example, at 0.2 ms per row for 5,000 rows, the run fails once 20,000 rows take more than
    // 8,000 ms in all.
    return maior > 2 * menor ? 1 : 0;
}
