// The ledger at size: a fresh embedded database from the baseline schema, filled by the shared
// ledger generator (razao.h; default 100,000 postings, the first argument changes it, the second
// the postings of the busy account, default a twentieth). Then times, on the busy account and on
// a small one: a new posting, a reversal and a transfer through the posting services' retry
// routine; a year's statement of the busy account through the program's database layer against
// the engine alone running the same SQL (an EXECUTE BLOCK that walks the rows where they are);
// the balances from CONTA_SALDO and recomputed; SP_RECALCULA_CONTA_SALDO. One line per measure
// ("name: value unit"); nothing is checked. The statement is also read by a plain fetching client
// (the OO API straight, nothing converted). BENCH_RAZAO_BANCO=<file> keeps the filled database
// (later runs work on a copy of it, without a new fill); BENCH_RAZAO_SO_EXTRATO=1 stops after the
// statement.
#include "razao.h"

#include "core/db/database.h"
#include "core/db/fbapi.h"
#include "core/decimal.h"
#include "core/estatisticasindices.h"
#include "core/mensagens.h"
#include "core/servicosconta.h"
#include "core/udm.h"
#include "core/ufuncoes.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <cstdio>
#include <vector>

using razao::ms;

namespace {

const QString Empresa = razao::Empresa;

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

// Processor time of this thread, in ms. The embedded engine works in the calling thread, so for
// a read this counts the engine's work and ours, and not the waits for a processor on a busy
// machine (wall-clock figures there vary by half from run to run).
double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}
// The processor time of the last statement read (extrato, extratoNoMotor, extratoClienteSimples).
double ultimoCpu = 0;

// The statement of `conta` for the year `ano`: opening balance (signed sum of money and fine gold
// before the first day) and the year's postings by date and id. Returns the rows read.
int extrato(db::Connection& con, const QString& conta, int ano, double& tempo) {
    QElapsedTimer relogio;
    relogio.start();
    const double cpu0 = cpuMs();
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
    ultimoCpu = cpuMs() - cpu0;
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


// The same statement run by the engine alone: both statements walked inside an EXECUTE BLOCK,
// no row sent to the program. Returns the rows walked.
int extratoNoMotor(db::Connection& con, const QString& conta, int ano, double& tempo) {
    QElapsedTimer relogio;
    relogio.start();
    const double cpu0 = cpuMs();
    db::Transaction t(con, {.readOnly = true});
    db::Query q(t, "execute block (e varchar(12) = :e, c varchar(12) = :c, ini date = :ini, fim date = :fim)"
                   " returns (linhas integer) as"
                   " declare variable sr numeric(18,2); declare variable sf numeric(18,2);"
                   " declare variable id varchar(12); declare variable d date; declare variable t1 varchar(1);"
                   " declare variable t2 varchar(1); declare variable v numeric(15,2);"
                   " declare variable f numeric(15,2); declare variable h varchar(100);"
                   " begin"
                   " select"
                   " sum(case tipo1 when 'C' then coalesce(valor, 0) when 'D' then -coalesce(valor, 0)"
                   " else 0 end),"
                   " sum(case tipo1 when 'C' then coalesce(fino, 0) when 'D' then -coalesce(fino, 0)"
                   " else 0 end)"
                   " from conta where codempresa = :e and codigo = :c and data < :ini into :sr, :sf;"
                   " linhas = 0;"
                   " for select idconta, data, tipo1, tipo2, valor, fino, historico from conta"
                   " where codempresa = :e and codigo = :c and data between :ini and :fim"
                   " order by data, cast(idconta as bigint) into :id, :d, :t1, :t2, :v, :f, :h do"
                   " linhas = linhas + 1;"
                   " suspend;"
                   " end");
    q.bind("e", Empresa).bind("c", conta).bind("ini", QDate(ano, 1, 1)).bind("fim", QDate(ano, 12, 31));
    q.execute();
    int linhas = 0;
    if (q.next())
        linhas = int(q.asInt("LINHAS"));
    q.close();
    t.commit();
    tempo = ms(relogio);
    ultimoCpu = cpuMs() - cpu0;
    return linhas;
}

// The same two statements through a plain fetching client: the Firebird OO API straight, the
// parameters written into the statement's own input message, every row fetched into the output
// buffer as the engine sends it and nothing converted. What any client of the engine pays; the
// program's figure over this one is the cost of our database layer. Returns the rows fetched.
int extratoClienteSimples(db::Connection& con, const QString& conta, int ano, double& tempo) {
    using namespace Firebird;
    QElapsedTimer relogio;
    relogio.start();
    const double cpu0 = cpuMs();
    db::Transaction t(con, {.readOnly = true});
    int linhas = 0;
    db::fb::guarded([&] {
        db::fb::Status st;
        IAttachment* att = con.impl()->att;
        ITransaction* tra = t.impl()->tra;
        const auto roda = [&](const char* sql, bool contaLinhas) {
            IStatement* stmt = att->prepare(&st, tra, 0, sql, 3, IStatement::PREPARE_PREFETCH_METADATA);
            IMessageMetadata* in = stmt->getInputMetadata(&st);
            IMessageMetadata* out = stmt->getOutputMetadata(&st);
            std::vector<unsigned char> ibuf(in->getMessageLength(&st)), obuf(out->getMessageLength(&st));
            const QByteArray texto[] = {Empresa.toUtf8(), conta.toUtf8()};
            const QDate datas[] = {QDate(ano, 1, 1), QDate(ano, 12, 31)};
            int nt = 0, nd = 0;
            for (unsigned i = 0; i < in->getCount(&st); ++i) {
                unsigned char* p = ibuf.data() + in->getOffset(&st, i);
                *reinterpret_cast<short*>(ibuf.data() + in->getNullOffset(&st, i)) = 0;
                if (in->getType(&st, i) == SQL_VARYING) {
                    const QByteArray& b = texto[nt++];
                    const unsigned short len = static_cast<unsigned short>(b.size());
                    std::memcpy(p, &len, 2);
                    std::memcpy(p + 2, b.constData(), len);
                } else {
                    const QDate d = datas[nd++];
                    const ISC_DATE v = db::fb::util()->encodeDate(d.year(), d.month(), d.day());
                    std::memcpy(p, &v, sizeof v);
                }
            }
            IResultSet* rs = stmt->openCursor(&st, tra, in, ibuf.data(), out, 0);
            while (rs->fetchNext(&st, obuf.data()) == IStatus::RESULT_OK)
                linhas += contaLinhas ? 1 : 0;
            rs->close(&st);
            in->release();
            out->release();
            stmt->free(&st);
        };
        roda("select"
             " sum(case tipo1 when 'C' then coalesce(valor, 0) when 'D' then -coalesce(valor, 0)"
             " else 0 end) as real_,"
             " sum(case tipo1 when 'C' then coalesce(fino, 0) when 'D' then -coalesce(fino, 0)"
             " else 0 end) as fino_"
             " from conta where codempresa = ? and codigo = ? and data < ?",
             false);
        roda("select idconta, data, tipo1, tipo2, valor, fino, historico from conta"
             " where codempresa = ? and codigo = ? and data between ? and ?"
             " order by data, cast(idconta as bigint)",
             true);
    });
    t.commit();
    tempo = ms(relogio);
    ultimoCpu = cpuMs() - cpu0;
    return linhas;
}

double mediana(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Plain postings of `conta` (not reversed, not a transfer leg), up to `n`.
QStringList lancamentosSimples(db::Connection& con, const QString& conta, int n) {
    db::Transaction t(con, {.readOnly = true});
    db::Query q(t, "select first " + QString::number(n) +
                       " idconta from conta where codempresa = :e and codigo = :c and estornado = 'N'"
                       " and coalesce(debito_idconta, '') = '' and coalesce(credito_idconta, '') = ''"
                       " order by data desc");
    q.bind("e", Empresa).bind("c", conta);
    q.execute();
    QStringList ids;
    while (q.next())
        ids << q.asString("IDCONTA");
    t.commit();
    return ids;
}

// A new posting of account `conta` written as one unit of the retry routine with its audit row,
// as a posting screen saves.
bool novoLancamento(ServicosConta& srv, const QString& conta) {
    return srv.GravaLancamentos([&](UnidadeLancamentos& u) -> QString {
        const QString id = u.proximoCodigo(QStringLiteral("CONTA"));
        db::Query q(u.trans(), SqlInsertConta());
        q.bind("TIPO1", QStringLiteral("C"))
            .bind("DATA", QDate(2024, 12, 31))
            .bind("TIPO2", QStringLiteral("R"))
            .bind("TIPO3", QStringLiteral("C"))
            .bind("TIPO4", QStringLiteral("C"))
            .bind("VALOR", Decimal::fromScaled(12345, 2))
            .bind("BRUTO", Decimal())
            .bind("MIL", Decimal())
            .bind("TEOR", Decimal())
            .bind("FINO", Decimal())
            .bind("HISTORICO", QStringLiteral("BENCH"))
            .bind("CODIGO", conta)
            .bind("CODUSUARIO", QStringLiteral("1"))
            .bind("CODEMPRESA", Empresa)
            .bind("IDCONTA", id)
            .bind("DATADIGITACAO", QDate(2024, 12, 31))
            .bind("HORARIO", QTime(12, 0))
            .bind("DEBITO_IDCONTA", db::Value{})
            .bind("CREDITO_IDCONTA", db::Value{})
            .bind("OPERACAO", QStringLiteral("L"))
            .bind("PRECOFECHAMENTO", Decimal());
        q.execute();
        u.audita(QStringLiteral("Lançamento"), QStringLiteral("CONTA"), QStringLiteral("INCLUSAO"), {}, id);
        return {};
    });
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    razao::Opcoes opcoes;
    for (int i = 1; i < std::min(argc, 3); ++i) {
        bool ok = false;
        const int n = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        if (!ok || n < 1) {
            std::fprintf(stderr, "uso: bench_razao [lancamentos [lancamentos da conta movimentada]]\n");
            return 2;
        }
        (i == 1 ? opcoes.total : opcoes.lancamentosMovimentada) = n;
    }
    constexpr int Repeticoes = 15;

    // BENCH_RAZAO_BANCO names a database file to keep: made and filled when missing, copied in
    // (no fill) when present, so that the measures can be taken again on the same ledger.
    const QString guardado = qEnvironmentVariable("BENCH_RAZAO_BANCO");
    QTemporaryDir pasta;
    if (!pasta.isValid()) {
        std::fprintf(stderr, "bench_razao: pasta temporaria: %s\n", qUtf8Printable(pasta.errorString()));
        return 1;
    }
    try {
        db::ConnectionParams params;
        params.database = pasta.filePath(QStringLiteral("razao.fdb"));
        db::Connection con;
        razao::Resultado gerado;
        gerado.lancamentos = opcoes.total;
        const bool reusa =
            !razao::BaseGuardada(con, params, guardado, [&] { gerado = razao::GeraRazao(con, opcoes); });
        const QString pequena = razao::ContaPequena(opcoes);
        const auto lancamentosDa = [&](const QString& c) {
            db::Transaction t(con, {.readOnly = true});
            db::Query q(t, "select count(*) as n from conta where codempresa = :e and codigo = :c");
            q.bind("e", Empresa).bind("c", c);
            q.execute();
            q.next();
            const qint64 n = q.asInt("N");
            q.close();
            t.commit();
            return n;
        };
        saida() << "lancamentos: " << gerado.lancamentos << " linhas em " << opcoes.contas << " contas" << Qt::endl;
        contagem("conta movimentada lancamentos", lancamentosDa(razao::ContaMovimentada), "linhas");
        contagem("conta pequena lancamentos", lancamentosDa(pequena), "linhas");
        if (!reusa) {
        mede("insercao", gerado.lancamentos / (gerado.msInsercao / 1000.0), "linhas/s");
        mede("insercao primeiro decimo", gerado.taxaInicio, "linhas/s");
        mede("insercao ultimo decimo", gerado.taxaFim, "linhas/s");
        mede("insercao total", gerado.msInsercao, "ms");
        mede("insercao linhas", gerado.msLinhas, "ms");
        mede("insercao indices", gerado.msIndices, "ms");
        mede("insercao saldos", gerado.msSaldos, "ms");
        mede("insercao estatisticas", gerado.msEstatisticas, "ms");
        mede("insercao conferencia", gerado.msConferencia, "ms");
        }

        double tempo = 0;
        // The statement's first run (the generator leaves the index statistics fresh).
        extrato(con, razao::ContaMovimentada, 2023, tempo);
        mede("extrato conta movimentada (2023) primeira vez", tempo, "ms");
        {
            QElapsedTimer relogio;
            relogio.start();
            const int n = RecalculaEstatisticasIndices(con);
            mede("RecalculaEstatisticasIndices", ms(relogio), "ms");
            contagem("RecalculaEstatisticasIndices indices", n, "indices");
        }
        {
            std::vector<double> nosso, motor, cliente, nossoCpu, motorCpu, clienteCpu;
            int linhas = 0, linhasCliente = 0;
            for (int i = 0; i < 15; ++i) {
                linhas = extrato(con, razao::ContaMovimentada, 2023, tempo);
                nosso.push_back(tempo);
                nossoCpu.push_back(ultimoCpu);
                extratoNoMotor(con, razao::ContaMovimentada, 2023, tempo);
                motor.push_back(tempo);
                motorCpu.push_back(ultimoCpu);
                linhasCliente = extratoClienteSimples(con, razao::ContaMovimentada, 2023, tempo);
                cliente.push_back(tempo);
                clienteCpu.push_back(ultimoCpu);
            }
            contagem("extrato conta movimentada (2023) linhas", linhas, "linhas");
            if (linhasCliente != linhas)
                std::fprintf(stderr, "bench_razao: o cliente simples leu %d linhas, o programa %d\n", linhasCliente,
                             linhas);
            mede("extrato conta movimentada (2023)", mediana(nosso), "ms");
            mede("extrato conta movimentada (2023) so o Firebird", mediana(motor), "ms");
            mede("extrato conta movimentada (2023) cliente simples", mediana(cliente), "ms");
            mede("extrato razao programa/Firebird", mediana(nosso) / mediana(motor), "x");
            mede("extrato razao programa/cliente simples", mediana(nosso) / mediana(cliente), "x");
            // The fastest run of each: least disturbed by other work on the machine.
            const auto minimo = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
            mede("extrato conta movimentada (2023) melhor", minimo(nosso), "ms");
            mede("extrato conta movimentada (2023) so o Firebird melhor", minimo(motor), "ms");
            mede("extrato conta movimentada (2023) cliente simples melhor", minimo(cliente), "ms");
            mede("extrato razao programa/Firebird melhor", minimo(nosso) / minimo(motor), "x");
            mede("extrato razao programa/cliente simples melhor", minimo(nosso) / minimo(cliente), "x");
            mede("extrato conta movimentada (2023) cpu", mediana(nossoCpu), "ms");
            mede("extrato conta movimentada (2023) so o Firebird cpu", mediana(motorCpu), "ms");
            mede("extrato conta movimentada (2023) cliente simples cpu", mediana(clienteCpu), "ms");
            mede("extrato razao programa/Firebird cpu", mediana(nossoCpu) / mediana(motorCpu), "x");
            mede("extrato razao programa/cliente simples cpu", mediana(nossoCpu) / mediana(clienteCpu), "x");
            mede("extrato custo da camada por linha cpu",
                 (mediana(nossoCpu) - mediana(clienteCpu)) * 1000.0 / std::max(1, linhas), "us");
        }

        if (qEnvironmentVariableIsSet("BENCH_RAZAO_SO_EXTRATO")) {
            con.close();
            return 0;
        }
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

        // New posting, reversal and transfer through the posting services, on the busy account
        // and on a small one (medians of several runs).
        {
            Sessao& s = sessao();
            s.CodEmpresa = Empresa;
            s.CodUsuario = QStringLiteral("1");
            s.Terminal = QStringLiteral("BENCH");
            s.DataLancamento = QDate(2024, 12, 31);
            s.DataDigitacao = QDate(2024, 12, 31);
            TDM dm;
            dm.AbreConexoes(params);
            ServicosConta srv(dm, mensagens());
            dm.ProximoCodigo(QStringLiteral("CONTA")); // the counter starts after the largest id

            for (const auto& [nome, conta] : {std::pair<const char*, QString>{"movimentada", razao::ContaMovimentada},
                                              std::pair<const char*, QString>{"pequena", pequena}}) {
                const QStringList ids = lancamentosSimples(con, conta, 2 * Repeticoes);
                std::vector<double> insercao, estorno, transferencia;
                int falhas = 0;
                for (int i = 0; i < Repeticoes; ++i) {
                    QElapsedTimer relogio;
                    relogio.start();
                    falhas += novoLancamento(srv, conta) ? 0 : 1;
                    insercao.push_back(ms(relogio));
                    if (2 * i + 1 < ids.size()) {
                        relogio.restart();
                        falhas += srv.EstornaConta(ids.at(2 * i)) ? 0 : 1;
                        estorno.push_back(ms(relogio));
                        relogio.restart();
                        falhas += srv.TransfereConta(ids.at(2 * i + 1), QStringLiteral("3")) ? 0 : 1;
                        transferencia.push_back(ms(relogio));
                    }
                }
                const QByteArray n(nome);
                mede(("novo lancamento conta " + n).constData(), mediana(insercao), "ms");
                mede(("estorno conta " + n).constData(), mediana(estorno), "ms");
                mede(("transferencia conta " + n).constData(), mediana(transferencia), "ms");
                if (falhas)
                    std::fprintf(stderr, "bench_razao: %d operacoes recusadas na conta %s\n", falhas, nome);
            }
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
