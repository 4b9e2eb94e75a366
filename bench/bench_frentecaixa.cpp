// The cash desk's refresh at size: a fresh embedded database filled by the shared ledger generator
// (razao.h; default 1,000,000 postings, the first argument changes it), the busy account "1" taken
// as the cash's closing account with a closing a few days before the ledger's end. Times
// AtualizaCaixa (its statements, the purchase figures and the grid's rows in memory) against the
// engine alone running the same statements through the database layer and fetching every row, and
// prints their ratio. One line per measure ("name: value unit"); nothing is checked.
#include "razao.h"

#include "core/db/database.h"
#include "core/estatisticasindices.h"
#include "core/memdataset.h"
#include "gold/frentecaixa.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QTextStream& saida() {
    static QTextStream out(stdout);
    return out;
}

void mede(const char* nome, double valor, const char* unidade) {
    saida() << nome << ": " << QString::number(valor, 'f', 2) << ' ' << unidade << Qt::endl;
}

double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    razao::Opcoes opcoes;
    opcoes.total = 1000000;
    if (argc > 1) {
        bool ok = false;
        const int n = QString::fromLocal8Bit(argv[1]).toInt(&ok);
        if (!ok || n < 1) {
            std::fprintf(stderr, "uso: bench_frentecaixa [lancamentos]\n");
            return 2;
        }
        opcoes.total = n;
    }
    constexpr int Repeticoes = 9;

    QTemporaryDir pasta;
    if (!pasta.isValid())
        return 1;
    try {
        db::ConnectionParams params;
        params.database = pasta.filePath(QStringLiteral("caixa.fdb"));
        db::Connection con;
        razao::CriaBase(con, params);
        const razao::Resultado gerado = razao::GeraRazao(con, opcoes);
        saida() << "lancamentos: " << gerado.lancamentos << Qt::endl;

        // The closing: a credit on the cash's closing account five days before the end.
        const QDate dataFechamento = opcoes.fim.addDays(-5);
        {
            db::Transaction t(con);
            if (!t.isActive())
                t.start();
            db::Query q(t, "insert into conta (codempresa, idconta, codigo, data, tipo1, tipo2, tipo3, tipo4, valor,"
                           " fino, operacao) values (:e, '99999999', :c, :d, 'C', 'R', 'C', 'N', 1000, 1, 'L')");
            q.bind("e", razao::Empresa).bind("c", razao::ContaMovimentada).bind("d", dataFechamento);
            q.execute();
            t.commit();
        }
        RecalculaEstatisticasIndices(con);

        ConfigCaixa c;
        c.codEmpresa = razao::Empresa;
        c.usaContaFechamento = "N";
        c.contaFechamento = razao::ContaMovimentada;
        c.mostraOuroCaixaDH = "N";
        c.contaRemessaOuro = {"7", "8"};
        c.remessaOuroLinha = {"7", "8"};

        std::vector<double> tempoCaixa, tempoBanco;
        std::vector<std::vector<double>> porComando(5);
        int linhas = 0;
        QDate dataLida = dataFechamento;
        const auto rodaCaixa = [&] {
            {
                QElapsedTimer r;
                r.start();
                db::Transaction t(con, {.readOnly = true});
                MemDataSet grade;
                const ResumoCaixa res = AtualizaCaixa(t, c, grade);
                t.commit();
                tempoCaixa.push_back(double(r.nsecsElapsed()) / 1e6);
                linhas = grade.count();
                dataLida = res.dataFechamento;
            }
        };
        const auto rodaBanco = [&] {
            {
                QElapsedTimer r;
                r.start();
                db::Transaction t(con, {.readOnly = true});
                if (!t.isActive())
                    t.start();
                int n = 0;
                for (const ComandoCaixa& k : ComandosCaixa(c, dataLida)) {
                    QElapsedTimer rc;
                    rc.start();
                    db::Query q(t, k.sql);
                    ligaParametros(q, k.parametros);
                    q.execute();
                    while (q.next())
                        for (int col = 0; col < q.columnCount(); ++col)
                            (void)q.value(col);
                    porComando[size_t(n++)].push_back(double(rc.nsecsElapsed()) / 1e6);
                }
                t.commit();
                tempoBanco.push_back(double(r.nsecsElapsed()) / 1e6);
            }
        };
        // Alternating which runs first, so neither profits from the other's cache alone.
        for (int i = 0; i < Repeticoes; ++i) {
            if (i % 2 == 0) {
                rodaCaixa();
                rodaBanco();
            } else {
                rodaBanco();
                rodaCaixa();
            }
        }
        saida() << "data do fechamento: " << dataLida.toString(Qt::ISODate) << Qt::endl;
        saida() << "linhas da grade: " << linhas << Qt::endl;
        const char* nomes[] = {"comando data do fechamento", "comando fechado", "comando saldo anterior",
                               "comando debitos e creditos", "comando grade"};
        for (size_t i = 0; i < porComando.size(); ++i)
            mede(nomes[i], mediana(porComando[i]), "ms");
        const double caixa = mediana(tempoCaixa), banco = mediana(tempoBanco);
        mede("AtualizaCaixa", caixa, "ms");
        mede("mesmos comandos no banco", banco, "ms");
        mede("razao AtualizaCaixa / banco", caixa / banco, "x");
        con.close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_frentecaixa: %s\n", e.what());
        return 1;
    }
    return 0;
}
