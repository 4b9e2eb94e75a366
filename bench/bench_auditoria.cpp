// The audit viewer at size: AUDITORIA filled with 1,000,000 rows (first argument) over the last
// 1,000 days up to today, both companies, a few users, every table and operation, a content text
// on every row. Then times, each the median of several runs:
// - the default filter (today, as the viewer opens) through the program (AbreAuditoria: the rows
//   read into the memory dataset) against the engine alone running the same SQL (every output
//   column aggregated over it as a derived table: every row and sub-select evaluated, no row sent
//   to the program), and the same rows read through the database layer only (the list leaves the
//   content out: the viewer reads it for the row shown);
// - a "Conteúdo" search on today's rows and one over the whole table (no dates), likewise.
// One line per measure ("name: value unit"); nothing is checked.
#include "razao.h"

#include "core/auditoria.h"
#include "core/db/database.h"
#include "core/estatisticasindices.h"
#include "core/memdataset.h"
#include "shell/uauditoria.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

using razao::mediana;
using razao::mede;
using razao::ms;
using razao::saida;

namespace {

// Processor time of this process (the engine is embedded: its work counts too), in ms.
double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct Medida {
    double parede = 0; // wall time, median
    double cpu = 0;    // processor time, median
};

Medida medianaDe(int vezes, const std::function<void()>& f) {
    std::vector<double> p, c;
    for (int i = 0; i < vezes; ++i) {
        QElapsedTimer r;
        const double c0 = cpuMs();
        r.start();
        f();
        p.push_back(ms(r));
        c.push_back(cpuMs() - c0);
    }
    return {mediana(p), mediana(c)};
}

// Fills AUDITORIA in the engine: rows in date order (the codes grow with the date, as the counter
// gives them), a tenth in company 2.
void geraAuditoria(db::Connection& con, int n) {
    con.executeImmediate(QStringLiteral(
        "insert into usuario (codempresa, codusuario, usuario) select '1', cast(i as varchar(12)), 'USUARIO ' || i"
        " from (select 1 as i from rdb$database union all select 2 from rdb$database union all"
        " select 3 from rdb$database union all select 4 from rdb$database union all select 5 from rdb$database"
        " union all select 6 from rdb$database union all select 7 from rdb$database union all"
        " select 8 from rdb$database)"));
    con.executeImmediate(QStringLiteral(
        "insert into usuario (codempresa, codusuario, usuario) values ('2', '1', 'GERENTE FILIAL')"));
    con.executeImmediate(
        QStringLiteral(
            "execute block as declare i integer = 0; declare n integer = %1; declare t varchar(20);"
            " begin while (i < n) do begin"
            " t = decode(mod(i, 5), 0, 'CONTA', 1, 'CLIENTE', 2, 'OPS', 3, 'USUARIO', 'GERAL');"
            " insert into auditoria (codauditoria, codusuario, data, horario, terminal, tabela, conteudo,"
            " operacao, codempresa, idconta, codops) values (cast(:i + 1 as varchar(12)),"
            " cast(mod(:i, 8) + 1 as varchar(12)), dateadd(-(999 - (:i * 1000) / :n) day to current_date),"
            " dateadd(mod(:i * 37, 36000) second to time '08:00:00'), 'TERMINAL-' || mod(:i, 12), :t,"
            " 'NOME = CLIENTE ' || mod(:i * 7919, 50021) || ' , VALOR = ' || mod(:i * 31, 100000) || ',00'"
            " || ' , HISTORICO = PAGAMENTO REFERENTE A COMPRA DE OURO NO BALCAO , USUARIO = USUARIO '"
            " || (mod(:i, 8) + 1),"
            " decode(mod(:i, 3), 0, 'INCLUSAO', 1, 'ALTERACAO', 'EXCLUSAO'), iif(mod(:i, 10) = 9, '2', '1'),"
            " iif(:t = 'CONTA', cast(:i as varchar(12)), null), iif(:t = 'OPS', cast(:i as varchar(12)), null));"
            " i = i + 1; end end")
            .arg(n));
}

// The engine alone on `sql`: every output column aggregated over it as a derived table.
double noMotor(db::Connection& con, const ConsultaAuditoria& c, int& linhas) {
    const QString agregado = QStringLiteral(
                                 "select count(*) as N, max(CODAUDITORIA), max(CODUSUARIO), max(DATA), max(HORARIO),"
                                 " max(TERMINAL), max(TABELA), max(OPERACAO),"
                                 " max(IDCONTA), max(CODOPS), max(CODEMPRESA), max(USUARIO) from (") +
                             c.sql + QStringLiteral(") X");
    QElapsedTimer r;
    r.start();
    db::Transaction t(con, {.readOnly = true});
    db::Query q(t, agregado);
    ligaParametros(q, c.parametros);
    q.execute();
    q.next();
    linhas = int(q.asInt(QStringLiteral("N")));
    t.commit();
    return ms(r);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int total = 1000000;
    if (argc > 1) {
        bool ok = false;
        total = QString::fromLocal8Bit(argv[1]).toInt(&ok);
        if (!ok || total < 1000) {
            std::fprintf(stderr, "uso: bench_auditoria [linhas]\n");
            return 2;
        }
    }
    constexpr int Repeticoes = 7;
    QTemporaryDir pasta;
    if (!pasta.isValid())
        return 1;
    try {
        db::ConnectionParams params;
        params.database = pasta.filePath(QStringLiteral("auditoria.fdb"));
        db::Connection con;
        razao::CriaBase(con, params);
        {
            QElapsedTimer r;
            r.start();
            geraAuditoria(con, total);
            saida() << "linhas de auditoria: " << total << Qt::endl;
            mede("geracao", ms(r), "ms");
            RecalculaEstatisticasIndices(con);
        }
        saida() << "(mediana de " << Repeticoes << " vezes; tempo de parede e de processador)" << Qt::endl;

        const QDate hoje = QDate::currentDate();
        FiltroAuditoria doDia;
        doDia.data1 = doDia.data2 = hoje;
        FiltroAuditoria conteudoDoDia = doDia;
        conteudoDoDia.conteudo = QStringLiteral("CLIENTE 4711 ");
        FiltroAuditoria conteudoTudo;
        conteudoTudo.conteudo = QStringLiteral("CLIENTE 4711 ");

        struct Caso {
            const char* nome;
            FiltroAuditoria filtro;
        };
        const Caso casos[] = {{"hoje (filtro padrao)", doDia},
                              {"conteudo em hoje", conteudoDoDia},
                              {"conteudo em toda a tabela", conteudoTudo}};
        for (const Caso& c : casos) {
            const QString nome = QString::fromLatin1(c.nome);
            MemDataSet ds;
            const Medida programa = medianaDe(Repeticoes, [&] {
                db::Transaction t(con, {.readOnly = true});
                AbreAuditoria(t, c.filtro, ds);
                t.commit();
            });
            const ConsultaAuditoria sql = SqlAuditoria(c.filtro);
            const Medida leitura = medianaDe(Repeticoes, [&] {
                db::Transaction t(con, {.readOnly = true});
                db::Query q(t, sql.sql);
                ligaParametros(q, sql.parametros);
                q.execute();
                while (q.next())
                    for (int i = 0; i < q.columnCount(); ++i)
                        (void)q.value(i);
                t.commit();
            });
            int linhasMotor = 0;
            const Medida motor = medianaDe(Repeticoes, [&] { noMotor(con, sql, linhasMotor); });
            saida() << nome << " linhas: " << ds.count() << " (Firebird " << linhasMotor << ")" << Qt::endl;
            mede(nome, programa.parede, "ms");
            mede(nome + " so leitura (camada de banco)", leitura.parede, "ms");
            mede(nome + " so o Firebird", motor.parede, "ms");
            mede(nome + " programa/Firebird", programa.parede / std::max(motor.parede, 0.001), "x");
            mede(nome + " processador", programa.cpu, "ms");
            mede(nome + " processador so o Firebird", motor.cpu, "ms");
            mede(nome + " processador programa/Firebird", programa.cpu / std::max(motor.cpu, 0.001), "x");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_auditoria: %s\n", e.what());
        return 1;
    }
    return 0;
}
