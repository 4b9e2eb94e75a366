// Timings of the search screens' in-memory result: 200,000 rows of 20 columns fetched from a
// throwaway embedded database, then copied into a MemDataSet (CopiaRegistros, with and without a
// running total) and sorted by a money, a text and a date column in both directions.
//
// Usage: bench_memdataset [rows]   (default 200000)

#include "razao.h"

#include "core/db/database.h"
#include "core/memdataset.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

using razao::ms;

namespace {

// Twenty columns, in the order of the table's definition, which the insert below fills
// positionally.
const char* const consulta =
    "select id, nome, historico, cidade, usuario, obs, valor, fino, bruto, teor, mil, cotacao,"
    " data, datadigitacao, vencimento, horario, alterado, codigo, parcela, tipo1 from movimento";

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    // toInt gives 0 for an invalid argument; with 0 rows the non-null check in the first round
    // returns 1.
    const int linhas = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 200000;

    QTemporaryDir pasta;
    db::ConnectionParams p;
    p.database = pasta.filePath("bench.fdb");
    db::CreateParams cp;
    // Synchronous writes are turned off so the throwaway database fills faster.
    cp.forcedWrites = false;
    db::Connection con;
    con.create(p, cp);
    con.executeImmediate("create table movimento (id integer not null primary key, nome varchar(60),"
                         " historico varchar(100), cidade varchar(40), usuario varchar(20), obs varchar(40),"
                         " valor numeric(15,2), fino numeric(15,2), bruto numeric(15,2), teor numeric(15,3),"
                         " mil numeric(15,2), cotacao numeric(15,4), data date, datadigitacao date,"
                         " vencimento date, horario time, alterado timestamp, codigo varchar(12),"
                         " parcela integer, tipo1 char(1))");
    QElapsedTimer t;
    t.start();
    // For i = 1 the row gets NOME 'CLIENTE 7919' and VALOR 7919 / 100 - 5000 = -4920.81; OBS and
    // VENCIMENTO are always null.
    con.executeImmediate(
        QStringLiteral(
            "execute block as declare i integer = 0; begin while (i < %1) do begin"
            " insert into movimento values (:i, 'CLIENTE ' || mod(:i * 7919, 100003),"
            " 'HISTORICO DO LANCAMENTO ' || :i, 'CIDADE ' || mod(:i, 97), 'USUARIO' || mod(:i, 13),"
            " null, mod(:i * 7919, 1000003) / 100.0 - 5000, mod(:i * 31, 100000) / 100.0,"
            " mod(:i * 17, 100000) / 100.0, mod(:i, 1000) / 10.0, 310.5, 312.1234,"
            " dateadd(mod(:i * 13, 3650) day to date '2015-01-01'), date '2024-01-01',"
            " null, time '10:00:00', timestamp '2024-01-01 10:00:00', mod(:i, 5000), mod(:i, 12),"
            " iif(mod(:i, 3) = 0, 'D', 'C')); i = i + 1; end end")
            .arg(linhas));
    out << "populate " << linhas << " rows: " << ms(t) << " ms\n";

    // One transaction is used for every query below.
    db::Transaction tr(con, {true});
    // Each figure is the best of three rounds, so the first round always replaces these starting
    // values.
    double melhorBusca = 1e18;
    double melhorCopia = 1e18;
    for (int rodada = 0; rodada < 3; ++rodada) {
        {
            db::Query q(tr, consulta);
            t.restart();
            q.execute();
            qint64 naoNulos = 0;
            // Touching every value makes the baseline pay for what a copy reads; the non-null
            // count also proves rows came back.
            while (q.next())
                for (int c = 0; c < q.columnCount(); ++c)
                    naoNulos += db::isNull(q.value(c)) ? 0 : 1;
            melhorBusca = std::min(melhorBusca, ms(t));
            if (naoNulos == 0)
                return 1;
        }
        {
            MemDataSet ds;
            db::Query q(tr, consulta);
            CopiaDataSet(ds, q);
            // CopiaDataSet runs before the clock restarts, so only CopiaRegistros is timed.
            t.restart();
            CopiaRegistros(ds, q);
            melhorCopia = std::min(melhorCopia, ms(t));
            // A copy that lost or added rows ends the program with status 1.
            if (ds.count() != linhas)
                return 1;
        }
    }
    out << "fetch only (execute + next + read every value): " << melhorBusca << " ms\n";
    out << "CopiaRegistros (fetch + copy):                  " << melhorCopia << " ms  (ratio "
        << melhorCopia / melhorBusca << ")\n";

    MemDataSet ds;
    db::Query q(tr, consulta);
    CopiaDataSet(ds, q);
    // The extra SUBTOTAL column is added before CriaIndices and before the copy, which fills it as
    // a running total of VALOR.
    ds.adicionaCampo({"SUBTOTAL", {}, TipoCampo::Decimal, 0, 15, 2});
    CriaIndices(ds);
    t.restart();
    CopiaRegistros(ds, q, false, "SUBTOTAL", "VALOR");
    // The last row's subtotal is printed, so the running total can be seen after the copy.
    out << "CopiaRegistros with running total:              " << ms(t) << " ms (last subtotal "
        << std::get<Decimal>(ds.valor(ds.count() - 1, "SUBTOTAL")).toString() << ")\n";

    // Times one call and pads the label to 48 characters so the figures line up.
    auto mede = [&](const char* nome, auto&& f) {
        t.restart();
        f();
        out << QString::fromLatin1(nome).leftJustified(48) << ms(t) << " ms\n";
    };
    mede("sort VALOR ascending (Decimal)", [&] { ds.ordena("VALOR", true); });
    mede("sort IDX_VALOR (descending index)", [&] { ds.usaIndice("IDX_VALOR"); });
    mede("sort NOME ascending (text)", [&] { ds.ordena("NOME", true); });
    mede("sort IDX_NOME", [&] { ds.usaIndice("IDX_NOME"); });
    mede("sort DATA ascending (date)", [&] { ds.ordena("DATA", true); });
    mede("sort IDX_ID", [&] { ds.usaIndice("IDX_ID"); });
    mede("default order", [&] { ds.ordemPadrao(); });
    mede("filter NOME contains \"CLIENTE 77\"", [&] { ds.filtra("NOME", "cliente 77"); });
    // The row count shows how many rows the filter kept.
    out << "  rows shown: " << ds.count() << "\n";
    // The filter is removed so that the sum covers every row, as its label says.
    ds.removeFiltro();
    mede("sum VALOR over every row", [&] { (void)ds.soma(ds.indiceCampo("VALOR")); });
    return 0;
}
