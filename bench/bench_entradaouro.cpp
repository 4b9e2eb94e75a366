// The gold-entry file and the supplier balances at size: a fresh embedded database filled by the
// shared ledger generator (razao.h; default 1,000,000 postings over 5,000 accounts, an eighth of
// them gold suppliers, the busy account "1" a gold supplier linked to the client "2"), then a year
// of the busy supplier's file as the screen runs it (statement query, opening sums, the rules, the
// linked account's rows and locking panel, the grid's model reset) and the supplier balances,
// each against the engine alone running and fetching the same statements. One line per measure
// ("name: value unit"); nothing is checked.
#include "razao.h"

#include "accounts/extrato.h"
#include "core/db/database.h"
#include "core/estatisticasindices.h"
#include "core/memdataset.h"
#include "core/ui/modelotabela.h"
#include "gold/entradaouro.h"
#include "gold/saldosfornecedores.h"

#include <QApplication>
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

// Builds one row of opening sums of valor, fino and bruto over the rows before the start date.
// ClausulaFiltroExtrato appends its parameters to ps first, then DATAANT follows. Example: C 10
// and D 4 give 6 in each column that holds those values.
QString sqlSaldoAnterior(const FiltroExtrato& f, const QDate& inicio, ParametrosSQL& ps) {
    // The %1 in this template is filled three times, once with each column name; a credit adds and
    // a debit subtracts.
    const QString soma = QStringLiteral(
        "coalesce(sum(case a.tipo1 when 'C' then a.%1 when 'D' then -a.%1 else 0 end), 0)");
    QString sql = QStringLiteral("select %1 as valor, %2 as fino, %3 as bruto from conta a where a.data < :DATAANT")
                      .arg(soma.arg(u"valor"), soma.arg(u"fino"), soma.arg(u"bruto")) +
                  ClausulaFiltroExtrato(f, ps);
    ps.append({QStringLiteral("DATAANT"), inicio});
    return sql;
}

} // namespace

int main(int argc, char** argv) {
    // QApplication is created rather than QCoreApplication; the offscreen platform, set before it
    // exists, lets it start without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    razao::Opcoes opcoes;
    opcoes.total = 1000000;
    opcoes.contas = 5000;
    // The busy account gets type "O", the same type passed below as tipoPessoa, and is linked to
    // account "2", which is then read as the linked account.
    opcoes.tipos = QStringLiteral("ABCDEFOH");
    opcoes.tipoMovimentada = QStringLiteral("O");
    opcoes.vinculadaMovimentada = QStringLiteral("2");
    if (argc > 1)
        opcoes.total = QString::fromLocal8Bit(argv[1]).toInt();
    if (argc > 2)
        opcoes.contas = QString::fromLocal8Bit(argv[2]).toInt();
    // Fewer than three accounts are rejected along with non-positive or non-numeric posting
    // counts.
    if (opcoes.total < 1 || opcoes.contas < 3) {
        std::fprintf(stderr, "uso: bench_entradaouro [lancamentos [contas]]\n");
        return 2;
    }
    constexpr int Repeticoes = 7;
    QTemporaryDir pasta;
    try {
        db::ConnectionParams params;
        params.database = pasta.filePath(QStringLiteral("entradaouro.fdb"));
        db::Connection con;
        razao::CriaBase(con, params);
        QElapsedTimer geracao;
        geracao.start();
        razao::GeraRazao(con, opcoes);
        // As the program does at start-up once a day: the optimizer needs the ledger's selectivities.
        RecalculaEstatisticasIndices(con);
        // The generation time printed includes the statistics recalculation above.
        mede(QStringLiteral("geracao"), double(geracao.elapsed()) / 1000.0, "s");

        // The screen's request: the busy account and its linked account, for the whole of 2024.
        ParametrosEntradaOuro p;
        p.codEmpresa = razao::Empresa;
        p.codigo = razao::ContaMovimentada;
        p.tipoPessoa = QStringLiteral("O");
        p.contaVinculada = opcoes.vinculadaMovimentada;
        p.inicio = QDate(2024, 1, 1);
        p.fim = QDate(2024, 12, 31);

        std::vector<double> nosso, motor, nossoSaldos, motorSaldos;
        int linhas = 0, linhasVinculada = 0, fornecedores = 0;
        // Each round takes four measures, each in its own read-only transaction: the engine on the
        // file's statements, the program's file, the engine on the supplier balances, and the
        // program's balances.
        for (int i = 0; i < Repeticoes; ++i) {
            {
                db::Transaction t(con, {.readOnly = true});
                QElapsedTimer r;
                r.start();
                // Runs the file statement for one account with the four named parameters and
                // fetches every row. soDinheiro picks the statement variant, and the row count is
                // returned.
                const auto base = [&](const QString& codigo, bool soDinheiro) {
                    const ParametrosSQL ps{{QStringLiteral("CODEMPRESA"), p.codEmpresa},
                                           {QStringLiteral("CODIGO"), codigo},
                                           {QStringLiteral("DATAINI"), p.inicio},
                                           {QStringLiteral("DATAFIM"), p.fim}};
                    return leTudo(t, EntradaOuro::SqlFicha(soDinheiro), ps);
                };
                linhas = base(p.codigo, false);
                FiltroExtrato f;
                f.codEmpresa = p.codEmpresa;
                f.codigo = p.codigo;
                ParametrosSQL ps;
                leTudo(t, sqlSaldoAnterior(f, p.inicio, ps), ps);
                // The linked account is read with the soDinheiro variant, unlike the busy account
                // above.
                linhasVinculada = base(p.contaVinculada, true);
                FiltroExtrato fv = f;
                fv.codigo = p.contaVinculada;
                // The linked account's opening sums take only tipo2 "R" rows.
                fv.tipo2 = {QStringLiteral("R")};
                ParametrosSQL pv;
                leTudo(t, sqlSaldoAnterior(fv, p.inicio, pv), pv);
                // The engine's time covers both file statements and both opening sums.
                motor.push_back(double(r.nsecsElapsed()) / 1e6);
                t.commit();
            }
            {
                db::Transaction t(con, {.readOnly = true});
                MemDataSet ficha, entrega;
                EntradaOuro::EstruturaFicha(ficha);
                // The grid model over the file is built before the timer, so its reaction to the
                // data the search loads is timed.
                ModeloTabela modelo(ficha, {ColunaGrade(QStringLiteral("DATA")), ColunaGrade(QStringLiteral("VALOR")),
                                            ColunaGrade(QStringLiteral("SUBTOTALGERALR"))});
                QElapsedTimer r;
                r.start();
                // A temporary BuscaEntradaOuro fills both the file and the delivery dataset in one
                // call.
                BuscaEntradaOuro().busca(t, ficha, entrega, p);
                nosso.push_back(double(r.nsecsElapsed()) / 1e6);
                // Commits only if the transaction is still active after the search.
                if (t.isActive())
                    t.commit();
            }
            {
                db::Transaction t(con, {.readOnly = true});
                QElapsedTimer r;
                r.start();
                ParametrosSQL ps;
                // Both sides pass the same empty second argument, so they ask for the same set;
                // the supplier count kept is the last round's.
                fornecedores = leTudo(t, SaldosFornecedores::Sql(razao::Empresa, {}, ps), ps);
                motorSaldos.push_back(double(r.nsecsElapsed()) / 1e6);
                t.commit();
            }
            {
                db::Transaction t(con, {.readOnly = true});
                MemDataSet ds;
                SaldosFornecedores::Estrutura(ds);
                ModeloTabela modelo(ds, {ColunaGrade(QStringLiteral("CODPESSOA")), ColunaGrade(QStringLiteral("LUCRO"))});
                QElapsedTimer r;
                r.start();
                SaldosFornecedores::Busca(t, ds, razao::Empresa, {});
                nossoSaldos.push_back(double(r.nsecsElapsed()) / 1e6);
                t.commit();
            }
        }
        saida() << "ficha linhas: " << linhas << " (vinculada " << linhasVinculada << ")" << Qt::endl;
        // Each ratio divides one median by another; it is not a median of per-round ratios.
        mede(QStringLiteral("ficha programa"), mediana(nosso), "ms");
        mede(QStringLiteral("ficha motor"), mediana(motor), "ms");
        mede(QStringLiteral("ficha razao"), mediana(nosso) / mediana(motor), "x");
        saida() << "saldos fornecedores: " << fornecedores << Qt::endl;
        mede(QStringLiteral("saldos programa"), mediana(nossoSaldos), "ms");
        mede(QStringLiteral("saldos motor"), mediana(motorSaldos), "ms");
        mede(QStringLiteral("saldos razao"), mediana(nossoSaldos) / mediana(motorSaldos), "x");
        // Drops the database before the temporary folder is removed.
        con.drop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_entradaouro: %s\n", e.what());
        return 1;
    }
    return 0;
}
