/*
 * Builds and checks the synthetic ledger that the benchmarks load. GeraRazao writes the account
 * holders, switches off the CONTA table's active user triggers and non-key indexes, and
 * bulk-inserts o.total postings drawn from a fixed xorshift sequence. It then switches the indexes
 * back on, reopens the connection, rebuilds the balances and kept sums, and switches the triggers
 * back on. When applicable it sets the key counters, and it recalculates index statistics. Confere
 * then checks that state, and GeraRazao throws if any check fails. The rest covers payment orders
 * from a seeded generator, creating or reusing a saved database, printing measures, medians and
 * full fetches.
 */
#include "razao.h"

#include <algorithm>
#include <stdexcept>

#include "core/db/script.h"
#include "core/decimal.h"
#include "core/estatisticasindices.h"
#include "core/schema/esquema.h"
#include "core/somasconta.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <QTime>

namespace razao {

namespace {

const char Tipos[] = "ABCDEFGH";

// Name pools for GeraOrdens, each indexed by a person number modulo its own size (15, 7 and 6
// entries). So a given person always gets the same bank and city.
const char* const Nomes[] = {"SILVA",    "SOUZA",  "OLIVEIRA",  "SANTOS",  "PEREIRA",
                             "LIMA",     "COSTA",  "RODRIGUES", "ALMEIDA", "NASCIMENTO",
                             "CARVALHO", "ARAUJO", "RIBEIRO",   "GOMES",   "MARTINS"};
const char* const Bancos[] = {"ITAU", "BRADESCO", "CAIXA", "BANCO DO BRASIL", "SANTANDER", "INTER", "NUBANK"};
const char* const Cidades[] = {"ITAITUBA", "SANTAREM", "BELEM", "MANAUS", "CUIABA", "PORTO VELHO"};

// A small fixed pseudo-random sequence, so every run writes the same ledger.
struct Aleatorio {
    // The state must never be zero, or every shift-xor step keeps it at zero. Because the seed is
    // fixed, proximo() yields the same sequence in every process.
    quint64 s = 0x9E3779B97F4A7C15ULL;
    quint64 proximo() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    // Range 0 to n-1 by modulo, so n must be positive.
    int ate(int n) { return int(proximo() % quint64(n)); }
};

// pessoas.tipo and CONTA.TIPO3 both come from this call with the same code and company, so each
// posting's TIPO3 equals its holder's tipo. With the default letters, code "13" gives 13 % 8 = 5,
// the sixth letter. A code that is not a number reads as 0 and gets the first letter.
QString tipoDaConta(const QString& codigo, const Opcoes& o, const QString& empresa = Empresa) {
    if (empresa == Empresa && codigo == ContaMovimentada && !o.tipoMovimentada.isEmpty())
        return o.tipoMovimentada;
    const QString tipos = o.tipos.size() == 8 ? o.tipos : QString::fromLatin1(Tipos);
    return QString(tipos.at(codigo.toInt() % 8));
}

// Holders 1 to o.contas go to Empresa and 1 to max(2, contas/10) go to Empresa2, all in one
// transaction. The Empresa2 range is the same one GeraRazao's conta() draws company-2 codes from.
void criaPessoas(db::Connection& con, const Opcoes& o) {
    db::Transaction t(con);
    // The primeiraVersao form inserts a (company, code) only when no holder with that pair exists
    // yet. The other form inserts every row.
    db::Query q(
        t, o.primeiraVersao
               ? "insert into pessoas (codempresa, codpessoa, tipo, nome, status, tipo2)"
                 " select cast(:e as varchar(12)), cast(:c as varchar(12)), cast(:t as varchar(1)),"
                 " cast(:n as varchar(100)), '2', cast(:t2 as varchar(1)) from rdb$database"
                 " where not exists (select 1 from pessoas p where p.codempresa = :e and p.codpessoa = :c)"
               : "insert into pessoas (codempresa, codpessoa, tipo, nome, status, tipo2)"
                 " values (:e, :c, :t, :n, '2', :t2)");
    const auto cria = [&](const QString& empresa, int n) {
        for (int i = 1; i <= n; ++i) {
            const QString c = QString::number(i);
            q.bind("e", empresa)
                .bind("c", c)
                .bind("t", tipoDaConta(c, o, empresa))
                .bind("n", QStringLiteral("CONTA %1").arg(i))
                .bind("t2", i % 3 == 0 ? QStringLiteral("1") : QStringLiteral("2"));
            q.execute();
        }
    };
    cria(Empresa, o.contas);
    cria(Empresa2, std::max(2, o.contas / 10));
    // Runs only when a holder is given. It links Empresa's ContaMovimentada to that holder through
    // fornecedor_codpessoa.
    if (!o.vinculadaMovimentada.isEmpty()) {
        db::Query v(t,
                    "update pessoas set fornecedor_codpessoa = :v where codempresa = :e and codpessoa = :c");
        v.bind("v", o.vinculadaMovimentada).bind("e", Empresa).bind("c", ContaMovimentada);
        v.execute();
    }
    t.commit();
}

// The triggers of a table and its indexes that back no key, active when the bulk load starts: made
// inactive for the load, active again after it (each index rebuilt in one sort instead of growing
// a row at a time).
struct Desligados {
    QStringList gatilhos;
    QStringList indices;
};

// Runs a catalogue query whose single parameter :t is the table or object name, in its own
// read-only transaction, and returns the NOME column of every row. The callers trim the
// fixed-width catalogue names so they can be spliced straight into ALTER statements.
QStringList nomes(db::Connection& con, const QString& sql, const QString& tabela) {
    QStringList r;
    db::Transaction t(con, {.readOnly = true});
    db::Query q(t, sql);
    q.bind("t", tabela);
    q.execute();
    while (q.next())
        r << q.asString("NOME");
    t.commit();
    return r;
}

// Both lists are read before anything is altered, so they name exactly what was active at the
// start. GeraRazao switches back on only these, so a trigger or index that was already inactive
// stays inactive. Indexes named by any relation constraint are never touched.
Desligados desliga(db::Connection& con, const QString& tabela) {
    Desligados d;
    d.gatilhos = nomes(con,
                       "select trim(rdb$trigger_name) as nome from rdb$triggers where rdb$relation_name = :t"
                       " and coalesce(rdb$system_flag, 0) = 0 and coalesce(rdb$trigger_inactive, 0) = 0"
                       " order by rdb$trigger_name",
                       tabela);
    d.indices =
        nomes(con,
              "select trim(i.rdb$index_name) as nome from rdb$indices i where i.rdb$relation_name = :t"
              " and coalesce(i.rdb$system_flag, 0) = 0 and coalesce(i.rdb$index_inactive, 0) = 0"
              " and not exists (select 1 from rdb$relation_constraints c"
              " where c.rdb$index_name = i.rdb$index_name)"
              " order by i.rdb$index_name",
              tabela);
    for (const QString& g : d.gatilhos)
        con.executeImmediate("ALTER TRIGGER " + g + " INACTIVE");
    for (const QString& i : d.indices)
        con.executeImmediate("ALTER INDEX " + i + " INACTIVE");
    return d;
}

// Existence check by exact catalogue name. Like temTabela, each call pays for its own read-only
// transaction through nomes.
bool temProcedimento(db::Connection& con, const QString& nome) {
    return !nomes(con,
                  "select trim(rdb$procedure_name) as nome from rdb$procedures where rdb$procedure_name = :t",
                  nome)
                .isEmpty();
}

bool temTabela(db::Connection& con, const QString& nome) {
    return !nomes(con, "select trim(rdb$relation_name) as nome from rdb$relations where rdb$relation_name = :t", nome)
                .isEmpty();
}

} // namespace

// For example, 5,000 accounts give "2500", and fewer than 4 accounts give "2".
QString ContaPequena(const Opcoes& o) {
    return QString::number(std::max(2, o.contas / 2));
}

// Every ms field of the result is a difference of readings on relogio. relogio starts after
// criaPessoas, so writing the holders is timed by none of them.
Resultado GeraRazao(db::Connection& con, const Opcoes& o) {
    criaPessoas(con, o);
    Aleatorio g;
    // Inclusive count of days, so inicio equal to fim gives 1.
    const int dias = int(o.inicio.daysTo(o.fim)) + 1;
    // Postings aimed at ContaMovimentada, by default one twentieth of the total, e.g. 50,000 of
    // 1,000,000.
    const int movimentada = o.lancamentosMovimentada > 0 ? o.lancamentosMovimentada : o.total / 20;
    // Must equal the company-2 holder count in criaPessoas, or postings would name codes that have
    // no holder.
    const int contas2 = std::max(2, o.contas / 10);

    Resultado r;
    QElapsedTimer relogio;
    relogio.start();
    qint64 nsDecimo = 0;
    const Desligados desligados = desliga(con, QStringLiteral("CONTA"));
    const qint64 nsCarga0 = relogio.nsecsElapsed();
    // The date rule of the insert trigger, which is off during the load.
    const QDate hoje = QDate::currentDate();
    const bool v1 = o.primeiraVersao;
    // Rows in the first and last tenth, which the two load rates cover. It is at least 1, so
    // totals under 10 still give a divisor.
    const int decimo = std::max(1, o.total / 10);
    {
        // The load's statement and transaction end before the indexes are rebuilt.
        db::Transaction t(con);
        db::Query q(
            t, v1 ? "INSERT INTO CONTA (TIPO1, DATA, TIPO2, TIPO3, TIPO4, VALOR, BRUTO, MIL, TEOR, FINO, "
                    "HISTORICO, CODIGO, CODUSUARIO, CODEMPRESA, IDCONTA, DATADIGITACAO, HORARIO) "
                    "VALUES (:TIPO1, :DATA, :TIPO2, :TIPO3, :TIPO4, :VALOR, :BRUTO, :MIL, :TEOR, :FINO, "
                    ":HISTORICO, :CODIGO, :CODUSUARIO, :CODEMPRESA, :IDCONTA, :DATADIGITACAO, :HORARIO)"
                  : "INSERT INTO CONTA (TIPO1, DATA, TIPO2, TIPO3, TIPO4, VALOR, BRUTO, MIL, TEOR, FINO, "
                    "HISTORICO, CODIGO, CODUSUARIO, CODEMPRESA, IDCONTA, DATADIGITACAO, HORARIO, "
                    "DEBITO_IDCONTA, CREDITO_IDCONTA, OPERACAO, PRECOFECHAMENTO, ESTORNADO, IDCONTA_ESTORNO, "
                    "CONSOLIDADO) "
                    "VALUES (:TIPO1, :DATA, :TIPO2, :TIPO3, :TIPO4, :VALOR, :BRUTO, :MIL, :TEOR, :FINO, "
                    ":HISTORICO, :CODIGO, :CODUSUARIO, :CODEMPRESA, :IDCONTA, :DATADIGITACAO, :HORARIO, "
                    ":DEBITO_IDCONTA, :CREDITO_IDCONTA, :OPERACAO, :PRECOFECHAMENTO, :ESTORNADO, "
                    ":IDCONTA_ESTORNO, :CONSOLIDADO)");
        // i is both the next IDCONTA number and the count of rows written plus one. escreve
        // increments it, so a two-row form uses i and then i + 1.
        int i = 1;
        const auto conta = [&](const QString& empresa) {
            if (empresa == Empresa2)
                return QString::number(1 + g.ate(contas2));
            // Company 1 gets about nine tenths of the rows, so this draw hits the account with
            // probability movimentada / (0.9 total). That yields about movimentada postings
            // overall: with 1,000,000 rows and 50,000, ate(900,000) < 50,000 hits one time in 18,
            // and 900,000 / 18 = 50,000.
            if (g.ate(o.total - o.total / 10) < movimentada) // company 1 draws nine tenths
                return ContaMovimentada;
            // Other company-1 codes are uniform over 2 to o.contas.
            return QString::number(2 + g.ate(o.contas - 1));
        };
        const auto escreve = [&](const QString& empresa, const QString& codigo, bool credito,
                                 const QDate& data, bool ouro, const Decimal& valor, const Decimal& fino,
                                 const Decimal& mil, const QString& historico, const db::Value& debitoId,
                                 const db::Value& creditoId, const QString& estornado,
                                 const db::Value& idEstorno) {
            // The TIPO4 and HORARIO draws here consume the same sequence as the main loop. Adding,
            // removing or reordering any draw changes every later row of the ledger. TIPO4 is 'N'
            // one time in ten.
            q.bind("TIPO1", credito ? QStringLiteral("C") : QStringLiteral("D"))
                .bind("DATA", data)
                .bind("TIPO2", ouro ? QStringLiteral("O") : QStringLiteral("R"))
                .bind("TIPO3", tipoDaConta(codigo, o, empresa))
                .bind("TIPO4", g.ate(10) == 0 ? QStringLiteral("N") : QStringLiteral("C"))
                .bind("VALOR", valor)
                .bind("BRUTO", fino)
                .bind("MIL", mil)
                .bind("TEOR", Decimal::fromScaled(1000000, 4))
                .bind("FINO", fino)
                .bind("HISTORICO", historico)
                .bind("CODIGO", codigo)
                .bind("CODUSUARIO", QStringLiteral("1"))
                .bind("CODEMPRESA", empresa)
                .bind("IDCONTA", o.prefixoId + QString::number(i))
                .bind("DATADIGITACAO", data)
                .bind("HORARIO", QTime(8 + g.ate(10), g.ate(60)));
            // The v1 statement has none of these columns. CONSOLIDADO follows the rule Confere
            // checks: 'N' only for a date after today.
            if (!v1)
                q.bind("DEBITO_IDCONTA", debitoId)
                    .bind("CREDITO_IDCONTA", creditoId)
                    .bind("OPERACAO", QStringLiteral("L"))
                    .bind("PRECOFECHAMENTO", mil)
                    .bind("ESTORNADO", estornado)
                    .bind("IDCONTA_ESTORNO", idEstorno)
                    .bind("CONSOLIDADO", data > hoje ? QStringLiteral("N") : QStringLiteral("S"));
            q.execute();
            // Commits every loteCommit rows and starts a fresh transaction on the same object; a
            // loteCommit of zero or less commits after every row.
            if (i % std::max(1, o.loteCommit) == 0) {
                t.commit();
                t.start();
            }
            // taxaInicio is rows per second over the first tenth, counted from nsCarga0, e.g.
            // 100,000 rows in 4 s gives 25,000 rows/s.
            if (i == decimo) {
                nsDecimo = relogio.nsecsElapsed();
                r.taxaInicio = decimo / (double(nsDecimo - nsCarga0) / 1e9);
            }
            // nsDecimo is reused as the start of the last tenth. For 1,000,000 rows that is row
            // 900,000, and taxaFim divides the last 100,000 rows by the time since then.
            if (i == o.total - decimo)
                nsDecimo = relogio.nsecsElapsed();
            ++i;
        };

        while (i <= o.total) {
            // Spreads the dates evenly and never backwards. With 365 days and 1,000,000 rows, row
            // 1 falls on day 0 and row 1,000,000 on day 999,999 * 365 / 1,000,000 = 364. qint64
            // keeps that product from overflowing int.
            const QDate data = o.inicio.addDays(qint64(i - 1) * dias / o.total);
            // One posting in ten goes to Empresa2.
            const QString empresa = g.ate(10) == 0 ? Empresa2 : Empresa;
            const QString codigo = conta(empresa);
            const bool ouro = g.ate(3) == 0;
            const bool credito = g.ate(2) == 0;
            const Decimal mil = Decimal::fromScaled(28000 + g.ate(4000), 2);
            const Decimal fino = Decimal::fromScaled(10 + g.ate(50000), 2);
            const Decimal valor = Decimal::fromScaled(100 + qint64(g.ate(20000000)), 2);
            // The last row is forced to the single-row form (49), so a two-row form never writes
            // past o.total and exactly o.total rows result. Otherwise a transfer (0) or a reversal
            // (1) each come one time in 50.
            const int forma = i + 1 <= o.total ? g.ate(50) : 49;
            const QString hist = QStringLiteral("LANCAMENTO %1").arg(i);
            if (forma == 0) {
                // A transfer: a debit here, its credit leg on another account of the company.
                const QString id = o.prefixoId + QString::number(i);
                // Both ids are taken before escreve advances i. The debit row i names i + 1 as its
                // credit leg, and the credit row i + 1 names i as its debit leg.
                const QString outro = o.prefixoId + QString::number(i + 1);
                escreve(empresa, codigo, false, data, ouro, valor, fino, mil, hist, {}, outro, "N", {});
                escreve(empresa, conta(empresa), true, data, ouro, valor, fino, mil, "TRANSF. " + hist, id,
                        {}, "N", {});
            } else if (forma == 1) {
                // A reversed posting and its reversing row.
                const QString id = o.prefixoId + QString::number(i);
                // The original is marked 'S' and the reversing row 'E', pointing back through
                // IDCONTA_ESTORNO. Same amounts on the opposite side, so the pair nets to zero on
                // the account.
                escreve(empresa, codigo, credito, data, ouro, valor, fino, mil, hist, {}, {}, "S", {});
                escreve(empresa, codigo, !credito, data, ouro, valor, fino, mil, "** ESTORNO ** " + hist, {},
                        {}, "E", id);
            } else {
                escreve(empresa, codigo, credito, data, ouro, valor, fino, mil, hist, {}, {}, "N", {});
            }
        }
        t.commit();
    }
    const qint64 nsCarga = relogio.nsecsElapsed();
    // Only the inserts, without the time desliga spent reading and altering the catalogue.
    r.msLinhas = double(nsCarga - nsCarga0) / 1e6;
    r.taxaFim = decimo / (double(nsCarga - nsDecimo) / 1e9);

    // Switching each index back on rebuilds it. msIndices covers this and the reconnect below.
    for (const QString& indice : desligados.indices)
        con.executeImmediate("ALTER INDEX " + indice + " ACTIVE");
    {
        // A new attachment: on the one that loaded the rows and rebuilt the indexes, the balance
        // procedure's sums found no posting (the same procedure on a new attachment finds them all).
        const db::ConnectionParams p = con.params();
        con.close();
        con.open(p);
    }
    const qint64 nsIndices = relogio.nsecsElapsed();
    r.msIndices = double(nsIndices - nsCarga) / 1e6;
    // The balances as the program rebuilds them, with the posting triggers still off (the
    // procedure's first statement finds every CONSOLIDADO already right).
    if (temProcedimento(con, QStringLiteral("SP_RECALCULA_CONTA_SALDO")))
        con.executeImmediate(QStringLiteral("EXECUTE PROCEDURE SP_RECALCULA_CONTA_SALDO"));
    // The kept sums of the postings likewise, from the whole ledger (their trigger wrote no delta).
    if (temTabela(con, QStringLiteral("CONTA_SOMA_ESTADO")))
        ReconstroiSomasConta(con);
    // Runs after both rebuilds, so those run with the posting triggers still off, as the comments
    // above rely on.
    for (const QString& gatilho : desligados.gatilhos)
        con.executeImmediate("ALTER TRIGGER " + gatilho + " ACTIVE");
    const qint64 nsSaldos = relogio.nsecsElapsed();
    r.msSaldos = double(nsSaldos - nsIndices) / 1e6;

    // The same condition decides whether Confere checks the counters.
    if (!v1 && o.prefixoId.isEmpty()) {
        // The key counters as the program leaves them after writing these holders and postings (it
        // creates a company's counter with its first key); without them the first key drawn would
        // pay for a search of the largest key over the whole ledger. GEN_CONTA_ID, which keys a
        // posting written without one, goes past the largest id too.
        db::Transaction c(con);
        db::Query s(c, "UPDATE OR INSERT INTO SEQUENCIAS (CODEMPRESA, TABELA, CAMPO, PROXIMO)"
                       " VALUES (:e, :t, :c, :p) MATCHING (CODEMPRESA, TABELA)");
        // IDCONTA numbers 1 to o.total are shared by both companies, so each company's largest id
        // is at most o.total, and both CONTA counters get o.total. Each PESSOAS counter gets that
        // company's holder count, as written by criaPessoas.
        for (const auto& [e, pessoas] : {std::pair{Empresa, o.contas}, std::pair{Empresa2, contas2}}) {
            s.bind("e", e).bind("t", QStringLiteral("CONTA")).bind("c", QStringLiteral("IDCONTA"));
            s.bind("p", QString::number(o.total));
            s.execute();
            // "e" keeps its binding from the first row, so only the table, field and value change.
            s.bind("t", QStringLiteral("PESSOAS")).bind("c", QStringLiteral("CODPESSOA"));
            s.bind("p", QString::number(pessoas));
            s.execute();
        }
        c.commit();
        con.executeImmediate("SET GENERATOR GEN_CONTA_ID TO " + QString::number(o.total));
    }
    RecalculaEstatisticasIndices(con);
    r.msEstatisticas = double(relogio.nsecsElapsed() - nsSaldos) / 1e6;
    r.lancamentos = o.total;
    // Spans everything since relogio started: switching off, load, indexes, balances, counters and
    // statistics, but not Confere.
    r.msInsercao = double(relogio.nsecsElapsed()) / 1e6;
    const qint64 nsPronto = relogio.nsecsElapsed();
    const QStringList falhas = Confere(con, !v1 && o.prefixoId.isEmpty());
    r.msConferencia = double(relogio.nsecsElapsed() - nsPronto) / 1e6;
    // All failures are joined into one message, so a single run reports every broken check at
    // once.
    if (!falhas.isEmpty())
        throw std::runtime_error(
            ("razão gerado com defeito: " + falhas.join(QStringLiteral("; "))).toStdString());
    return r;
}

// Seeded with 27, so every run writes the same n orders. It uses its own generator, so the
// ledger's sequence is untouched.
void GeraOrdens(db::Connection& con, int n, const Opcoes& o) {
    QRandomGenerator r(27);
    const int dias = int(o.inicio.daysTo(o.fim)) + 1;
    db::Transaction t(con);
    db::Query q(t, "insert into ops (codempresa, codops, emissao, valor, taxa, favorecido, remetente,"
                   " cpfcnpjfavorecido, conta, agencia, banco, cidade, tipopagamento, pixtipo, pixchave,"
                   " documento, situacao, sel, codusuario, debito_codigo, credito_codigo, fino, mil)"
                   " values (:e, :c, :d, :v, :tx, :f, :rem, :cpf, :conta, :ag, :b, :cid, :tp, :pt, :pk,"
                   " :doc, :s, :sel, '1', :deb, :cred, :fino, 300)");
    db::Query p(t, "insert into ops_comprovante (codops, codempresa, comprovante, nomearquivo)"
                   " values (:c, :e, :b, :n)");
    const QByteArray arquivo(4096, 'x');
    for (int i = 1; i <= n; ++i) {
        // Every tenth order (10, 20, ...) belongs to Empresa2.
        const bool outra = i % 10 == 0;
        const int pessoa = int(r.bounded(3000));
        // For example, person 20 gives Nomes[5], Nomes[1] and 20.
        const QString fav =
            QStringLiteral("%1 %2 %3")
                .arg(QString::fromLatin1(Nomes[pessoa % 15]), QString::fromLatin1(Nomes[(pessoa / 15) % 15]))
                .arg(pessoa);
        const int tp = int(r.bounded(4));
        // Values 0 to 3 are written as they are; 4 becomes NULL.
        const int s = int(r.bounded(5)); // 4: NULL
        // A day inside the period at a time from 08:00 to 18:59.
        const QDateTime quando(o.inicio.addDays(r.bounded(dias)),
                               QTime(int(r.bounded(8, 19)), int(r.bounded(60))));
        // Cents from 1,000 to 5,000,999, written as a decimal string, e.g. 1005 becomes "10" + "."
        // + "05" = 10.05.
        const qint64 centavos = 1000 + r.bounded(5000000);
        q.bind("e", outra ? Empresa2 : Empresa)
            .bind("c", QString::number(i))
            .bind("d", quando)
            .bind("v", Decimal::fromString(QString::number(centavos / 100) + "." +
                                           QString::number(centavos % 100).rightJustified(2, '0')))
            .bind("tx", Decimal(static_cast<long long>(r.bounded(20))))
            .bind("f", fav)
            .bind("rem", QString::fromLatin1(Nomes[r.bounded(15)]))
            .bind("cpf", QString::number(10000000000LL + pessoa))
            .bind("conta", QString::number(10000 + pessoa * 7))
            .bind("ag", QString::number(pessoa % 900 + 100))
            .bind("b", QString::fromLatin1(Bancos[pessoa % 7]))
            .bind("cid", QString::fromLatin1(Cidades[pessoa % 6]))
            .bind("tp", qint64(tp))
            .bind("pt", qint64(pessoa % 4))
            .bind("pk", QString::number(11900000000LL + pessoa))
            .bind("doc", QString::number(i * 13))
            .bind("s", s == 4 ? db::Value{} : db::Value{qint64(s)})
            .bind("sel", r.bounded(3) == 0 ? db::Value{QStringLiteral("1")} : db::Value{})
            .bind("deb", QString::number(r.bounded(o.contas) + 1))
            .bind("cred", QString::number(r.bounded(o.contas) + 1))
            .bind("fino", Decimal(static_cast<long long>(r.bounded(100))));
        q.execute();
        // Orders 1, 11, 21, ... of company 1 each get one 4096-byte attachment.
        if (!outra && i % 10 == 1) {
            p.bind("c", QString::number(i))
                .bind("e", Empresa)
                .bind("b", arquivo)
                .bind("n", QStringLiteral("c.pdf"));
            p.execute();
        }
        if (i % std::max(1, o.loteCommit) == 0) {
            t.commit();
            t.start();
        }
    }
    t.commit();
}

// Returns one message per failed check, empty when all pass. Every count runs in one read-only
// transaction, and conta reads column N of the first row.
QStringList Confere(db::Connection& con, bool contadores) {
    QStringList falhas;
    db::Transaction t(con, {.readOnly = true});
    const auto conta = [&](const QString& sql) {
        db::Query q(t, sql);
        q.execute();
        q.next();
        return q.asInt("N");
    };
    if (conta("select count(*) as n from rdb$triggers where rdb$relation_name = 'CONTA'"
              " and coalesce(rdb$trigger_inactive, 0) <> 0") != 0)
        falhas << QStringLiteral("gatilhos de CONTA inativos");
    if (conta("select count(*) as n from rdb$indices where rdb$relation_name = 'CONTA'"
              " and coalesce(rdb$index_inactive, 0) <> 0") != 0)
        falhas << QStringLiteral("índices de CONTA inativos");
    // Computed on a ledger with rows, a selectivity is above 0 (a fresh index has 0).
    if (conta("select count(*) as n from rdb$indices where rdb$relation_name = 'CONTA'"
              " and coalesce(rdb$statistics, 0) = 0 and exists (select 1 from conta)") != 0)
        falhas << QStringLiteral("estatísticas de índices de CONTA não calculadas");
    // The CONSOLIDADO and balance checks run only where the balance procedure exists.
    if (temProcedimento(con, QStringLiteral("SP_RECALCULA_CONTA_SALDO"))) {
        if (conta("select count(*) as n from conta"
                  " where consolidado is distinct from (case when data > current_date then 'N' else 'S' "
                  "end)") != 0)
            falhas << QStringLiteral("CONSOLIDADO fora da regra da data");
        // Every account's row against a recount of its consolidated postings, both ways; the first
        // account that differs is named.
        const auto primeira = [&](const QString& sql) {
            db::Query q(t, sql);
            q.execute();
            const QString r = q.next() ? q.asString("N") : QString();
            q.close();
            return r;
        };
        // Groups the consolidated C and D postings that have a code per company and account. It
        // then looks for an account with no balance row, or one whose six kept sums differ from
        // the recount. The result reads "company/code: kept balance x recounted balance".
        QString conta1 = primeira(
            "select first 1 r.codempresa || '/' || r.codigo || ': ' || coalesce(s.saldoreal, 0) || ' x ' ||"
            " (r.cr - r.dr) as n"
            " from (select codempresa, codigo,"
            " sum(case tipo1 when 'D' then coalesce(valor, 0) else 0 end) as dr,"
            " sum(case tipo1 when 'C' then coalesce(valor, 0) else 0 end) as cr,"
            " sum(case tipo1 when 'D' then coalesce(fino, 0) else 0 end) as df,"
            " sum(case tipo1 when 'C' then coalesce(fino, 0) else 0 end) as cf"
            " from conta where tipo1 in ('C', 'D') and codigo is not null and consolidado = 'S'"
            " group by codempresa, codigo) r"
            " left join conta_saldo s on s.codempresa = r.codempresa and s.codpessoa = r.codigo"
            " where s.codpessoa is null"
            " or s.debitoreal <> r.dr or s.creditoreal <> r.cr or s.debitofino <> r.df"
            " or s.creditofino <> r.cf or s.saldoreal <> r.cr - r.dr or s.saldofino <> r.cf - r.df");
        // Runs only when the first direction found nothing. It looks for a balance row with any
        // nonzero sum but no consolidated posting behind it.
        if (conta1.isEmpty())
            conta1 = primeira(
                "select first 1 s.codempresa || '/' || s.codpessoa || ': ' || s.saldoreal || ' x 0' as n"
                " from conta_saldo s"
                " where (s.debitoreal <> 0 or s.creditoreal <> 0 or s.debitofino <> 0"
                " or s.creditofino <> 0 or s.saldoreal <> 0 or s.saldofino <> 0)"
                " and not exists (select 1 from conta c where c.codempresa = s.codempresa"
                " and c.codigo = s.codpessoa and c.consolidado = 'S' and c.tipo1 in ('C', 'D'))");
        if (!conta1.isEmpty())
            falhas << QStringLiteral("CONTA_SALDO diferente da recontagem (%1)").arg(conta1);
    }
    // The kept sums (with the deltas not yet folded) against a recount of the postings.
    if (temTabela(con, QStringLiteral("CONTA_SOMA_ESTADO")))
        falhas << ConfereSomasConta(con);
    // The left join with coalesce to 0 makes a missing counter fail as soon as its company has
    // rows. For example, a largest IDCONTA of 1,000,000 with PROXIMO 999,999 fails.
    if (contadores) {
        if (conta("select count(*) as n from (select codempresa, max(cast(idconta as bigint)) as m from conta"
                  " group by codempresa) c left join sequencias s on s.codempresa = c.codempresa"
                  " and s.tabela = 'CONTA' where coalesce(cast(s.proximo as bigint), 0) < c.m") != 0)
            falhas << QStringLiteral("contador de CONTA atrás do maior IDCONTA");
        if (conta("select count(*) as n from (select codempresa, max(cast(codpessoa as bigint)) as m from "
                  "pessoas"
                  " group by codempresa) c left join sequencias s on s.codempresa = c.codempresa"
                  " and s.tabela = 'PESSOAS' where coalesce(cast(s.proximo as bigint), 0) < c.m") != 0)
            falhas << QStringLiteral("contador de PESSOAS atrás do maior CODPESSOA");
        // The generator is read with step 0, which does not advance it.
        if (conta("select count(*) as n from rdb$database"
                  " where gen_id(gen_conta_id, 0) < (select max(cast(idconta as bigint)) from conta)") != 0)
            falhas << QStringLiteral("GEN_CONTA_ID atrás do maior IDCONTA");
    }
    t.commit();
    return falhas;
}

} // namespace razao

namespace razao {

// Creates the file with forced writes off, then runs the baseline schema script on it.
void CriaBase(db::Connection& con, const db::ConnectionParams& params) {
    db::CreateParams criacao;
    criacao.forcedWrites = false; // a throwaway file
    con.create(params, criacao);
    db::executaScriptAgrupado(con, esquema::baselineSql());
}

// Returns false when the saved copy was reused and true when the database was generated. Either
// way the connection is open on return. QFile::copy does not overwrite, so params.database must
// not exist beforehand, and the old saved copy is removed before a new one is written.
bool BaseGuardada(db::Connection& con, const db::ConnectionParams& params, const QString& modelo,
                  const std::function<void()>& gera) {
    if (!modelo.isEmpty() && QFile::exists(modelo)) {
        if (!QFile::copy(modelo, params.database))
            throw std::runtime_error("cópia da base guardada falhou");
        con.open(params);
        return false;
    }
    CriaBase(con, params);
    gera();
    if (!modelo.isEmpty()) {
        con.close(); // everything on disk before the copy
        QFile::remove(modelo);
        if (!QFile::copy(params.database, modelo))
            throw std::runtime_error("cópia para a base guardada falhou");
        con.open(params);
    }
    return true;
}

// One stream on stdout, built on first use and shared by every measure, so lines keep their order.
QTextStream& saida() {
    static QTextStream out(stdout);
    return out;
}

// For example, mede("x", 3.14159, "ms") prints "x: 3.14 ms". Qt::endl flushes each line.
void mede(const QString& nome, double valor, const char* unidade) {
    saida() << nome << ": " << QString::number(valor, 'f', 2) << ' ' << unidade << Qt::endl;
}

double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

// Sorts its own copy. For an even size it returns the upper middle value, e.g. {4, 1, 3, 2} gives
// 3. An empty vector gives 0.
double mediana(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Times f in milliseconds on each of vezes runs and returns their median; zero runs give 0.
double medianaDe(int vezes, const std::function<void()>& f) {
    std::vector<double> t;
    for (int i = 0; i < vezes; ++i) {
        QElapsedTimer r;
        r.start();
        f();
        t.push_back(ms(r));
    }
    return mediana(t);
}

// Reads every column of every row, so the time covers fetching each value and not only stepping
// the cursor. It returns the row count. Committing stays with the caller's transaction.
int leTudo(db::Transaction& t, const QString& sql, const ParametrosSQL& params) {
    db::Query q(t, sql);
    for (const auto& p : params)
        q.bind(p.first, p.second);
    q.execute();
    int n = 0;
    while (q.next()) {
        for (int c = 0; c < q.columnCount(); ++c)
            (void)q.value(c);
        ++n;
    }
    return n;
}

} // namespace razao
