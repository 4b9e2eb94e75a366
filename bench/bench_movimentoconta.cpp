// The account movement screen at size: a fresh embedded database filled by the shared ledger
// generator (razao.h; default 1,000,000 postings over 5,000 accounts, the first argument changes
// the postings, the second the accounts), then a year of the busiest account as the screen runs
// it (row query, opening balance, average purity, copy into the memory dataset, opening row, walk
// with retention and subtotals, model reset, and the payments and gold entries summary) against
// the engine alone running and fetching the same statements. One line per measure ("name: value
// unit"); nothing is checked.
#include "razao.h"

#include "accounts/movimentoconta.h"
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

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    razao::Opcoes opcoes;
    opcoes.total = 1000000;
    opcoes.contas = 5000;
    if (argc > 1)
        opcoes.total = QString::fromLocal8Bit(argv[1]).toInt();
    if (argc > 2)
        opcoes.contas = QString::fromLocal8Bit(argv[2]).toInt();
    if (opcoes.total < 1 || opcoes.contas < 1) {
        std::fprintf(stderr, "uso: bench_movimentoconta [lancamentos [contas]]\n");
        return 2;
    }
    constexpr int Repeticoes = 7;
    QTemporaryDir pasta;
    try {
        db::ConnectionParams params;
        params.database = pasta.filePath(QStringLiteral("movimento.fdb"));
        db::Connection con;
        razao::CriaBase(con, params);
        QElapsedTimer geracao;
        geracao.start();
        razao::GeraRazao(con, opcoes);
        mede("geracao", double(geracao.elapsed()) / 1000.0, "s");

        ParametrosMovimentoConta p;
        p.codEmpresa = razao::Empresa;
        p.codigo = razao::ContaMovimentada;
        p.inicio = QDate(2024, 1, 1);
        p.fim = QDate(2024, 12, 31);
        p.campoIndex = QStringLiteral("DATA");
        p.orderBy = QStringLiteral("ASC");

        // The statements the screen sends, for the engine alone; the summary's opening row and
        // the average purity come from the kept sums, the opening balance's statement stays as
        // the reference.
        ParametrosSQL pl, pa, pr;
        const QString sqlLinhas = MovimentoConta::SqlLinhas(p, pl);
        const QString soma =
            QStringLiteral("coalesce(sum(case a.tipo1 when 'C' then a.%1 when 'D' then -a.%1 else 0 end), 0)");
        const QString sqlAnterior =
            QStringLiteral("select %1 as valor, %2 as fino, %3 as bruto from conta a where a.data < :DATAANT")
                .arg(soma.arg(u"valor"), soma.arg(u"fino"), soma.arg(u"bruto")) +
            ClausulaFiltroExtrato(MovimentoConta::Filtro(p), pa);
        pa.append({QStringLiteral("DATAANT"), p.inicio});
        const QString sqlResumo = MovimentoConta::SqlResumoPagEnt(p, SaldoExtrato{}, pr);

        std::vector<double> nosso, motor;
        int linhas = 0, linhasPrograma = 0;
        for (int i = 0; i < Repeticoes; ++i) {
            {
                db::Transaction t(con, {.readOnly = true});
                QElapsedTimer r;
                r.start();
                linhas = leTudo(t, sqlLinhas, pl);
                leTudo(t, sqlAnterior, pa);
                leTudo(t, sqlResumo, pr);
                motor.push_back(double(r.nsecsElapsed()) / 1e6);
                t.commit();
            }
            {
                db::Transaction t(con, {.readOnly = true});
                MemDataSet ds;
                MemDataSet resumo;
                ModeloTabela modelo(ds, {ColunaGrade(QStringLiteral("DATA")), ColunaGrade(QStringLiteral("CREDITO")),
                                         ColunaGrade(QStringLiteral("SUBTOTALR"))});
                QElapsedTimer r;
                r.start();
                const ResultadoMovimentoConta res = MovimentoConta::Busca(t, ds, p);
                MovimentoConta::ResumoPagEnt(t, p, resumo);
                nosso.push_back(double(r.nsecsElapsed()) / 1e6);
                linhasPrograma = res.registros;
                t.commit();
            }
        }
        const double a = mediana(nosso), b = mediana(motor);
        saida() << "movimento conta linhas: " << linhas << " (tela " << linhasPrograma << ")" << Qt::endl;
        mede("movimento conta programa", a, "ms");
        mede("movimento conta motor", b, "ms");
        mede("movimento conta razao", a / b, "x");
        con.drop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_movimentoconta: %s\n", e.what());
        return 1;
    }
    return 0;
}
