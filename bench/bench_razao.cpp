// The ledger at size: a fresh embedded database from the baseline schema, filled with postings
// (default 100,000; the first argument changes it) over 500 accounts and three years of dates,
// written through the posting insert (SqlInsertConta) so the balance triggers keep CONTA_SALDO
// row by row. Then times the insert rate, an account statement of the busiest account, the
// balances of every account from CONTA_SALDO and recomputed from CONTA, a reversal and a
// transfer through ServicosConta, and SP_RECALCULA_CONTA_SALDO. One line per measure
// ("name: value unit"); nothing is checked.
#include "core/db/database.h"
#include "core/db/script.h"
#include "core/decimal.h"
#include "core/mensagens.h"
#include "core/schema/esquema.h"
#include "core/servicosconta.h"
#include "core/udm.h"
#include "core/ufuncoes.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>

namespace {

constexpr int NumContas = 500;
constexpr int LoteCommit = 5000; // postings per commit while filling
const QString Empresa = QStringLiteral("1");
const QDate Inicio(2022, 1, 1);
const QDate Fim(2024, 12, 31);

// A small fixed pseudo-random sequence, so every run writes the same ledger.
struct Gerador {
    quint64 s = 0x9E3779B97F4A7C15ULL;
    quint64 proximo() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    int ate(int n) { return int(proximo() % quint64(n)); }
};

QTextStream& saida() {
    static QTextStream out(stdout);
    return out;
}

void mede(const char* nome, double valor, const char* unidade) {
    saida() << nome << ": " << QString::number(valor, 'f', valor < 100 ? 2 : 0) << ' ' << unidade << Qt::endl;
}

void contagem(const char* nome, qint64 valor, const char* unidade) {
    saida() << nome << ": " << valor << ' ' << unidade << Qt::endl;
}

double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

// Account 1 takes a twentieth of the postings (the busy one); the others share the rest.
QString contaDoLancamento(Gerador& g) {
    if (g.ate(20) == 0)
        return QStringLiteral("1");
    return QString::number(2 + g.ate(NumContas - 1));
}

void criaPessoas(db::Connection& con) {
    db::Transaction t(con);
    db::Query q(t, "insert into pessoas (codempresa, codpessoa, tipo, nome) values (:e, :c, 'F', :n)");
    for (int i = 1; i <= NumContas; ++i) {
        q.bind("e", Empresa).bind("c", QString::number(i)).bind("n", QStringLiteral("CLIENTE %1").arg(i));
        q.execute();
    }
    t.commit();
}

// Fills CONTA with `total` postings, ids 1..total; returns the elapsed milliseconds.
double preencheRazao(db::Connection& con, int total) {
    Gerador g;
    const int dias = int(Inicio.daysTo(Fim)) + 1;
    QElapsedTimer relogio;
    relogio.start();
    db::Transaction t(con);
    db::Query q(t, SqlInsertConta());
    for (int i = 1; i <= total; ++i) {
        const QDate data = Inicio.addDays(qint64(i - 1) * dias / total);
        const bool ouro = g.ate(3) == 0;
        const bool credito = g.ate(2) == 0;
        const Decimal mil = Decimal::fromScaled(28000 + g.ate(4000), 2);
        const Decimal fino = Decimal::fromScaled(10 + g.ate(50000), 2);
        const Decimal valor = Decimal::fromScaled(100 + qint64(g.ate(20000000)), 2);
        q.bind("TIPO1", credito ? QStringLiteral("C") : QStringLiteral("D"))
            .bind("DATA", data)
            .bind("TIPO2", ouro ? QStringLiteral("O") : QStringLiteral("R"))
            .bind("TIPO3", QStringLiteral("C"))
            .bind("TIPO4", QStringLiteral("C"))
            .bind("VALOR", valor)
            .bind("BRUTO", fino)
            .bind("MIL", mil)
            .bind("TEOR", Decimal::fromScaled(1000000, 4))
            .bind("FINO", fino)
            .bind("HISTORICO", QStringLiteral("LANCAMENTO %1").arg(i))
            .bind("CODIGO", contaDoLancamento(g))
            .bind("CODUSUARIO", QStringLiteral("1"))
            .bind("CODEMPRESA", Empresa)
            .bind("IDCONTA", QString::number(i))
            .bind("DATADIGITACAO", data)
            .bind("HORARIO", QTime(8 + g.ate(10), g.ate(60)))
            .bind("DEBITO_IDCONTA", db::Value{})
            .bind("CREDITO_IDCONTA", db::Value{})
            .bind("OPERACAO", QStringLiteral("L"))
            .bind("PRECOFECHAMENTO", mil);
        q.execute();
        if (i % LoteCommit == 0)
            t.commitRetaining();
    }
    t.commit();
    return ms(relogio);
}

// The statement of `conta` for the year `ano`: opening balance (signed sum of money and fine gold
// before the first day) and the year's postings by date and id. Returns the rows read.
int extrato(db::Connection& con, const QString& conta, int ano, double& tempo) {
    QElapsedTimer relogio;
    relogio.start();
    db::Transaction t(con, {.readOnly = true});
    Decimal saldoReal, saldoFino;
    {
        db::Query q(t, "select"
                       " sum(case tipo1 when 'C' then coalesce(valor, 0) when 'D' then -coalesce(valor, 0)"
                       " else 0 end) as real_,"
                       " sum(case tipo1 when 'C' then coalesce(fino, 0) when 'D' then -coalesce(fino, 0)"
                       " else 0 end) as fino_"
                       " from conta where codempresa = :e and codigo = :c and data < :ini");
        q.bind("e", Empresa).bind("c", conta).bind("ini", QDate(ano, 1, 1));
        q.execute();
        if (q.next()) {
            saldoReal = q.asDecimal("REAL_");
            saldoFino = q.asDecimal("FINO_");
        }
    }
    int linhas = 0;
    {
        db::Query q(t, "select idconta, data, tipo1, tipo2, valor, fino, historico from conta"
                       " where codempresa = :e and codigo = :c and data between :ini and :fim"
                       " order by data, cast(idconta as bigint)");
        q.bind("e", Empresa).bind("c", conta).bind("ini", QDate(ano, 1, 1)).bind("fim", QDate(ano, 12, 31));
        q.execute();
        while (q.next()) {
            const Decimal v = q.asDecimal("VALOR");
            saldoReal = q.asString("TIPO1") == QStringLiteral("C") ? saldoReal + v : saldoReal - v;
            ++linhas;
        }
    }
    t.commit();
    tempo = ms(relogio);
    return linhas;
}

// Reads every row of `sql` (bound to the company); returns the rows read.
int leTudo(db::Connection& con, const QString& sql, double& tempo) {
    QElapsedTimer relogio;
    relogio.start();
    db::Transaction t(con, {.readOnly = true});
    db::Query q(t, sql);
    q.bind("e", Empresa);
    q.execute();
    int linhas = 0;
    Decimal soma;
    while (q.next()) {
        soma = soma + q.asDecimal("SALDOREAL");
        ++linhas;
    }
    t.commit();
    tempo = ms(relogio);
    return linhas;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int total = 100000;
    if (argc > 1) {
        bool ok = false;
        const int n = QString::fromLocal8Bit(argv[1]).toInt(&ok);
        if (!ok || n < 1) {
            std::fprintf(stderr, "uso: bench_razao [numero de lancamentos]\n");
            return 2;
        }
        total = n;
    }

    QTemporaryDir pasta;
    if (!pasta.isValid()) {
        std::fprintf(stderr, "bench_razao: pasta temporaria: %s\n", qUtf8Printable(pasta.errorString()));
        return 1;
    }
    try {
        db::ConnectionParams params;
        params.database = pasta.filePath(QStringLiteral("razao.fdb"));
        db::CreateParams criacao;
        criacao.forcedWrites = false; // a throwaway file
        db::Connection con;
        con.create(params, criacao);
        db::executaScript(con, esquema::baselineSql());
        criaPessoas(con);

        saida() << "lancamentos: " << total << " linhas em " << NumContas << " contas" << Qt::endl;
        const double msInsercao = preencheRazao(con, total);
        mede("insercao", total / (msInsercao / 1000.0), "linhas/s");
        mede("insercao total", msInsercao, "ms");

        // Statement of the busy account for its middle year.
        double tempo = 0;
        const int linhasExtrato = extrato(con, QStringLiteral("1"), 2023, tempo);
        contagem("extrato conta 1 (2023) linhas", linhasExtrato, "linhas");
        mede("extrato conta 1 (2023)", tempo, "ms");

        const int contasSaldo = leTudo(con,
                                       "select codpessoa, saldoreal, saldofino from conta_saldo"
                                       " where codempresa = :e order by codpessoa",
                                       tempo);
        mede("saldos de CONTA_SALDO", tempo, "ms");
        contagem("saldos de CONTA_SALDO contas", contasSaldo, "contas");
        leTudo(con,
               "select codigo as codpessoa,"
               " sum(case tipo1 when 'C' then coalesce(valor, 0) when 'D' then -coalesce(valor, 0)"
               " else 0 end) as saldoreal,"
               " sum(case tipo1 when 'C' then coalesce(fino, 0) when 'D' then -coalesce(fino, 0)"
               " else 0 end) as saldofino"
               " from conta where codempresa = :e and tipo1 in ('C', 'D') and codigo is not null"
               " group by codigo order by codigo",
               tempo);
        mede("saldos recalculados de CONTA", tempo, "ms");

        // Reversal and transfer through the posting services, as the posting screen runs them.
        {
            Sessao& s = sessao();
            s.CodEmpresa = Empresa;
            s.CodUsuario = QStringLiteral("1");
            s.Terminal = QStringLiteral("BENCH");
            s.DataLancamento = QDate::currentDate();
            s.DataDigitacao = QDate::currentDate();
            TDM dm;
            dm.AbreConexoes(params);
            ServicosConta srv(dm, mensagens());

            QElapsedTimer relogio;
            relogio.start();
            dm.ProximoCodigo(QStringLiteral("CONTA")); // creates the counter from the largest id
            mede("primeira chave do contador CONTA", ms(relogio), "ms");

            const QString idEstorno = QString::number(total / 2);
            const QString idTransf = QString::number(total / 2 + 1);
            relogio.restart();
            const bool estornou = srv.EstornaConta(idEstorno);
            mede("estorno", ms(relogio), "ms");
            relogio.restart();
            const bool transferiu = srv.TransfereConta(idTransf, QStringLiteral("2"));
            mede("transferencia", ms(relogio), "ms");
            if (!estornou || !transferiu)
                std::fprintf(stderr, "bench_razao: estorno %s, transferencia %s\n",
                             estornou ? "feito" : "recusado", transferiu ? "feita" : "recusada");
            dm.FechaConexoes();
        }

        {
            QElapsedTimer relogio;
            relogio.start();
            db::Transaction t(con);
            db::Query q(t, "execute procedure sp_recalcula_conta_saldo");
            q.execute();
            t.commit();
            mede("SP_RECALCULA_CONTA_SALDO", ms(relogio), "ms");
        }

        con.drop();
    } catch (const db::Error& e) {
        std::fprintf(stderr, "bench_razao: %s\n", qUtf8Printable(e.message()));
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_razao: %s\n", e.what());
        return 1;
    }
    return 0;
}
