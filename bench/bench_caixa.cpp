// The two cash books at size: a fresh embedded database filled by the shared ledger generator
// (razao.h; default 1,000,000 postings over 5,000 accounts, the first argument changes the
// postings, the second the accounts), then a month of each cash book as the screens run it
// (queries, copy into the memory dataset, opening balance, opening row, walk, model reset) against
// the engine alone running and fetching the same statements. One line per measure ("name: value
// unit"); nothing is checked.
#include "razao.h"

#include "accounts/caixadinheiro.h"
#include "accounts/caixaouro.h"
#include "core/db/database.h"
#include "core/memdataset.h"
#include "core/ui/modelotabela.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <vector>

using razao::leTudo;
using razao::mediana;
using razao::mede;
using razao::saida;

namespace {

} // namespace

// Builds a fresh database, fills it with the generated ledger, then measures each cash book in
// turn: the money book first, then the gold book. Each of the Repeticoes rounds times the engine
// alone and then the program, each in its own read-only transaction. Both the engine and the
// program get the medians, and the ratio between them is printed.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    razao::Opcoes opcoes;
    opcoes.total = 1000000;
    opcoes.contas = 5000;
    // The argument is not checked here: text that is not a number turns into 0, and the guard
    // below then rejects it.
    if (argc > 1)
        opcoes.total = QString::fromLocal8Bit(argv[1]).toInt();
    if (argc > 2)
        opcoes.contas = QString::fromLocal8Bit(argv[2]).toInt();
    // Zero or negative counts print the usage and exit with 2 before any database is made.
    if (opcoes.total < 1 || opcoes.contas < 1) {
        std::fprintf(stderr, "uso: bench_caixa [lancamentos [contas]]\n");
        return 2;
    }
    constexpr int Repeticoes = 7;
    // The database file sits inside this temporary folder, which goes away when the folder object
    // is destroyed at the end of main.
    QTemporaryDir pasta;
    try {
        db::ConnectionParams params;
        params.database = pasta.filePath(QStringLiteral("caixa.fdb"));
        db::Connection con;
        razao::CriaBase(con, params);
        QElapsedTimer geracao;
        geracao.start();
        razao::GeraRazao(con, opcoes);
        mede("geracao", double(geracao.elapsed()) / 1000.0, "s");
        // Both books read this one fixed month, June 2024, so every round asks for the same rows.
        const QDate inicio(2024, 6, 1), fim(2024, 6, 30);

        // The money book's parameters, with gold shown; the gold book takes a separate filter that
        // holds the same two dates.
        ParametrosCaixaDinheiro pd;
        pd.codEmpresa = razao::Empresa;
        pd.mostraOuro = true;
        ParametrosCaixaOuro po;
        po.codEmpresa = razao::Empresa;
        FiltroCaixaOuro fo;
        fo.inicio = inicio;
        fo.fim = fim;

        // The statements the screens send, for the engine alone.
        const auto sqlDinheiro = [&](ParametrosSQL& p, QString& saldo, ParametrosSQL& ps) {
            // The row statement uses a copy of the filter with semIdZero set, while the opening
            // balance below uses the unchanged filter, so the two need not cover the same rows.
            FiltroExtrato f = CaixaDinheiro::Filtro(pd);
            FiltroExtrato linhas = f;
            linhas.semIdZero = true;
            QString sql = CaixaDinheiro::SqlBase() + ClausulaFiltroExtrato(linhas, p) +
                          ClausulaPeriodoExtrato(inicio, fim, p) + CaixaDinheiro::ClausulaOrdem({}, {});
            // Credits add and debits subtract; any other tipo1 counts as zero, and coalesce gives
            // 0 when nothing lies before the start. Example: C 100 and D 30 give 70.
            saldo = QStringLiteral("select coalesce(sum(case a.tipo1 when 'C' then a.valor when 'D' then -a.valor"
                                   " else 0 end), 0) from conta a where a.data < :DATAANT") +
                    ClausulaFiltroExtrato(f, ps);
            // DATAANT is appended after ClausulaFiltroExtrato has added its own parameters to ps.
            // It takes the first day, so only rows strictly before the month count.
            ps.append({QStringLiteral("DATAANT"), inicio});
            return sql;
        };
        // The same shape for gold: the balance sums fino, and the rows are limited to tipo4 "C".
        // The rows are ordered by date and then by idconta cast to bigint, so "10" comes after
        // "9".
        const auto sqlOuro = [&](ParametrosSQL& p, QString& saldo, ParametrosSQL& ps) {
            FiltroExtrato f = CaixaOuro::FiltroSaldo(po);
            FiltroExtrato linhas = f;
            linhas.tipo4 = {QStringLiteral("C")};
            QString sql = CaixaOuro::SqlBase() + ClausulaFiltroExtrato(linhas, p) +
                          ClausulaPeriodoExtrato(inicio, fim, p) +
                          QStringLiteral(" order by a.data asc, cast(a.idconta as bigint) asc");
            saldo = QStringLiteral("select coalesce(sum(case a.tipo1 when 'C' then a.fino when 'D' then -a.fino"
                                   " else 0 end), 0) from conta a where a.data < :DATAANT") +
                    ClausulaFiltroExtrato(f, ps);
            ps.append({QStringLiteral("DATAANT"), inicio});
            return sql;
        };

        for (const bool ouro : {false, true}) {
            std::vector<double> nosso, motor;
            int linhas = 0;
            for (int i = 0; i < Repeticoes; ++i) {
                {
                    db::Transaction t(con, {.readOnly = true});
                    ParametrosSQL p, ps;
                    QString saldo;
                    // Building the statements is outside the timer: only running them and fetching
                    // every row is counted.
                    const QString sql = ouro ? sqlOuro(p, saldo, ps) : sqlDinheiro(p, saldo, ps);
                    QElapsedTimer r;
                    r.start();
                    // Only the row count of the main statement is kept, from the last round; the
                    // balance's count is dropped.
                    linhas = leTudo(t, sql, p);
                    leTudo(t, saldo, ps);
                    motor.push_back(double(r.nsecsElapsed()) / 1e6);
                    t.commit();
                }
                {
                    db::Transaction t(con, {.readOnly = true});
                    MemDataSet ds;
                    // The model is attached to the dataset before the timer starts, so its
                    // handling of the reset Busca causes falls inside the measure.
                    ModeloTabela modelo(ds, {ColunaGrade(QStringLiteral("DATA")), ColunaGrade(QStringLiteral("VALOR"))});
                    QElapsedTimer r;
                    r.start();
                    if (ouro)
                        CaixaOuro::Busca(t, ds, po, fo);
                    else
                        CaixaDinheiro::Busca(t, ds, pd, inicio, fim);
                    nosso.push_back(double(r.nsecsElapsed()) / 1e6);
                    t.commit();
                }
            }
            // The ratio is taken between the two medians. Above 1 means the program took longer
            // than the engine alone.
            const double a = mediana(nosso), b = mediana(motor);
            const char* nome = ouro ? "caixa ouro" : "caixa dinheiro";
            saida() << nome << " linhas: " << linhas << Qt::endl;
            // Each name is the book's name plus a suffix, for example "caixa dinheiro programa".
            mede(QStringLiteral("%1 programa").arg(QLatin1String(nome)).toLatin1().constData(), a, "ms");
            mede(QStringLiteral("%1 motor").arg(QLatin1String(nome)).toLatin1().constData(), b, "ms");
            mede(QStringLiteral("%1 razao").arg(QLatin1String(nome)).toLatin1().constData(), a / b, "x");
        }
        // Drops the database before the temporary folder is removed.
        con.drop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_caixa: %s\n", e.what());
        return 1;
    }
    return 0;
}
