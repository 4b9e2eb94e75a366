// The account reports at size: a fresh embedded database filled by the shared ledger generator
// (razao.h; default 1,000,000 postings over 5,000 accounts, the first argument changes the
// postings, the second the accounts), then
// - client balances as the screen runs them (query, copy into the memory dataset, totals) against
//   the engine alone running and fetching the same statement;
// - client statistics of every client together over one year and over three (the period's postings
//   read and copied, then the day engine), with the time per row plus day of each, which stays
//   flat when the work grows linearly.
// One line per measure ("name: value unit"); nothing is checked.
#include "razao.h"

#include "accounts/estatisticacliente.h"
#include "accounts/saldoclientes.h"
#include "core/db/database.h"
#include "core/memdataset.h"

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
        std::fprintf(stderr, "uso: bench_relatorioscontas [lancamentos [contas]]\n");
        return 2;
    }
    constexpr int Repeticoes = 5;
    QTemporaryDir pasta;
    try {
        db::ConnectionParams params;
        params.database = pasta.filePath(QStringLiteral("relatorios.fdb"));
        db::Connection con;
        razao::CriaBase(con, params);
        QElapsedTimer geracao;
        geracao.start();
        razao::GeraRazao(con, opcoes);
        mede(QStringLiteral("geracao"), double(geracao.elapsed()) / 1000.0, "s");

        // Client balances.
        FiltroSaldoClientes f;
        f.codEmpresa = razao::Empresa;
        f.dataCaixa = QDate(2024, 6, 30);
        f.contasExcluidas = {QStringLiteral("2"), QStringLiteral("3")};
        std::vector<double> nosso, motor;
        int linhas = 0;
        for (int i = 0; i < Repeticoes; ++i) {
            {
                db::Transaction t(con, {.readOnly = true});
                ParametrosSQL p;
                const QString sql = SaldoClientes::Sql(f, p);
                QElapsedTimer r;
                r.start();
                linhas = leTudo(t, sql, p);
                motor.push_back(double(r.nsecsElapsed()) / 1e6);
                t.commit();
            }
            {
                db::Transaction t(con, {.readOnly = true});
                MemDataSet ds;
                QElapsedTimer r;
                r.start();
                SaldoClientes::Busca(t, ds, f);
                nosso.push_back(double(r.nsecsElapsed()) / 1e6);
                t.commit();
            }
        }
        saida() << "saldo clientes linhas: " << linhas << Qt::endl;
        mede(QStringLiteral("saldo clientes programa"), mediana(nosso), "ms");
        mede(QStringLiteral("saldo clientes motor"), mediana(motor), "ms");
        mede(QStringLiteral("saldo clientes razao"), mediana(nosso) / mediana(motor), "x");

        // Client statistics, every client, one year and three.
        for (const QDate& inicio : {QDate(2024, 1, 1), QDate(2022, 1, 1)}) {
            FiltroEstatistica fe;
            fe.codEmpresa = razao::Empresa;
            fe.inicio = inicio;
            fe.fim = QDate(2024, 12, 31);
            std::vector<double> busca, dias;
            int rows = 0, n = 0;
            for (int i = 0; i < Repeticoes; ++i) {
                db::Transaction t(con, {.readOnly = true});
                MemDataSet ds, totais;
                ResultadoEstatistica r;
                QElapsedTimer c;
                c.start();
                EstatisticaCliente::BuscaLancamentos(t, fe, ds, r);
                busca.push_back(double(c.nsecsElapsed()) / 1e6);
                c.restart();
                EstatisticaCliente::CalculaDias(ds, fe.inicio, fe.fim, Decimal(2), totais, r);
                dias.push_back(double(c.nsecsElapsed()) / 1e6);
                rows = ds.totalRegistros();
                n = r.dias;
                t.commit();
            }
            const QString nome = QStringLiteral("estatistica %1 dias").arg(n);
            saida() << nome << " linhas: " << rows << Qt::endl;
            mede(nome + QStringLiteral(" leitura"), mediana(busca), "ms");
            mede(nome + QStringLiteral(" motor de dias"), mediana(dias), "ms");
            mede(nome + QStringLiteral(" total por linha+dia"),
                 (mediana(busca) + mediana(dias)) * 1e3 / double(rows + n), "us");
            mede(nome + QStringLiteral(" motor de dias por linha+dia"), mediana(dias) * 1e3 / double(rows + n), "us");
        }
        con.drop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_relatorioscontas: %s\n", e.what());
        return 1;
    }
    return 0;
}
