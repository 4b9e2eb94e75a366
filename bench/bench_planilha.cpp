// Timings of the spreadsheet export: N rows of 20 columns (texts, dates, money with a running-balance
// formula, as the account movement exports them) built into the sheet model once, then written as
// .xlsx, .ods and .html. Run with N and N/2 to see that each step stays linear in the rows.
//
// Usage: bench_planilha [rows]   (default 50000)

#include "razao.h"

#include "core/memdataset.h"
#include "core/ui/planilha.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

using razao::ms;

namespace {

// Builds 20 fields in a fixed order: ten texts of width 60 (columns 0–9), nine decimals with 15
// digits and 2 places (10–18), then the date (19). The loops below address cells by these indices.
// The caller owns the returned set, and main wraps it in a unique_ptr.
MemDataSet* dados(int linhas) {
    auto* ds = new MemDataSet;
    const char* texto[] = {"TIPO1", "HISTORICO", "TIPO2", "NOME", "CIDADE", "USUARIO", "OBS", "CODIGO", "BANCO", "AGENCIA"};
    const char* numero[] = {"CREDITO", "DEBITO", "SUBTOTALR", "MIL", "FINO", "SUBTOTALO", "VALOR", "BRUTO", "TEOR"};
    for (const char* n : texto)
        ds->adicionaCampo(Campo{QString::fromLatin1(n), {}, TipoCampo::Texto, 60});
    for (const char* n : numero)
        ds->adicionaCampo(Campo{QString::fromLatin1(n), {}, TipoCampo::Decimal, 0, 15, 2});
    ds->adicionaCampo(Campo{QStringLiteral("DATA"), {}, TipoCampo::Data});
    ds->inicioCarga();
    for (int i = 0; i < linhas; ++i) {
        const int r = ds->acrescenta();
        for (int c = 0; c < 10; ++c)
            ds->defineCelula(r, c, QStringLiteral("TEXTO %1 DA LINHA %2").arg(c).arg(i));
        for (int c = 10; c < 19; ++c)
            ds->defineCelula(r, c, Decimal::fromScaled((i * 37 + c * 101) % 100000, 2));
        // Dates cycle through 365 days from 2024-01-01, so row 365 gets that date again.
        ds->defineCelula(r, 19, QDateTime(QDate(2024, 1, 1).addDays(i % 365), QTime()));
    }
    ds->fimCarga();
    return ds;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int total = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 50000;
    QTemporaryDir pasta;
    // Half the rows first, then all of them, so the two timings of each step can be compared for
    // linearity.
    for (int linhas : {total / 2, total}) {
        std::unique_ptr<MemDataSet> ds(dados(linhas));
        OpcoesPlanilha o;
        o.origem = QStringLiteral("CCR");
        o.modelo = QStringLiteral("Completo");
        o.titulo = QStringLiteral("1 - CONTA");
        o.resumoConta = true;
        QList<ColunaPlanilha> colunas;
        for (int c = 0; c < ds->campoCount(); ++c)
            colunas << ColunaPlanilha{ds->campo(c).nome, ds->campo(c).nome, 15};
        QElapsedTimer t;
        t.start();
        const Planilha p = MontaPlanilha(o, colunas, *ds, nullptr);
        const double montagem = ms(t);
        // Rows per second is rows / ms × 1000. For example, 50000 rows in 250 ms prints 200000.
        out << linhas << " rows x " << colunas.size() << " columns: model " << qRound(montagem) << " ms ("
            << qRound(linhas / montagem * 1000) << " rows/s)\n";
        // Pairs each format's name with its writer so that all three are timed and reported by the
        // same loop.
        struct Escritor {
            const char* nome;
            void (*grava)(const Planilha&, const QString&);
        };
        for (const Escritor& e : {Escritor{"xlsx", GravaXlsx}, Escritor{"ods", GravaOds}, Escritor{"html", GravaHtml}}) {
            // Names the file after the row count and format, e.g. b50000.xlsx, inside the
            // temporary directory, which is removed with it.
            const QString arq = pasta.filePath(QStringLiteral("b%1.%2").arg(linhas).arg(QLatin1String(e.nome)));
            t.restart();
            e.grava(p, arq);
            const double d = ms(t);
            out << "  " << e.nome << ": " << qRound(d) << " ms (" << qRound(linhas / d * 1000) << " rows/s, "
                << QFileInfo(arq).size() / 1024 << " KiB)\n";
            // Flushes so that each timing appears as soon as it is measured.
            out.flush();
        }
    }
    return 0;
}
