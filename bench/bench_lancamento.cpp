// The posting dialog at size: a fresh embedded database filled by the shared ledger generator
// (razao.h; default 1,000,000 postings, the first argument changes it, the second the postings
// of the busy account, default a twentieth; a third names a kept database file, see
// razao::BaseGuardada, e.g. one bench_paginas kept; it gets the catalogue's adjustments of the
// program's start). Then, each as median and 95th percentile and as a
// ratio to Firebird alone running the same statements through db:: on a plain connection:
//   (a) leaving the account field on the busy account (a bank account) and on the client account
//       with the most postings: the lookup (BuscaPessoa), the user's
//       restriction (PessoaBloqueadaUsuario), the balance (SaldoContaLancamento) and the last
//       closing price (UltimoMilFechamento);
//   (b) saving a posting and a transfer through GravadorLancamento (keys, rows, audit rows, the
//       retry routine, commit) against the key counters, inserts and audit inserts alone, on the
//       busy account and on a small one (razao::ContaPequena).
// One line per measure ("name: value unit"); nothing is checked.
#include "razao.h"

#include "accounts/gravalancamento.h"
#include "core/buscapessoa.h"
#include "core/db/database.h"
#include "core/decimal.h"
#include "core/estatisticasindices.h"
#include "core/mensagens.h"
#include "core/schema/atualizacaobd.h"
#include "core/servicosconta.h"
#include "core/udm.h"
#include "core/ufuncoes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <vector>

using razao::ms;

namespace {

const QString Empresa = razao::Empresa;
const QDate Dia(2024, 12, 31);

QTextStream& saida() {
    static QTextStream out(stdout);
    return out;
}

void mede(const QString& nome, double valor, const char* unidade) {
    saida() << nome << ": " << QString::number(valor, 'f', valor < 100 ? 3 : 0) << ' ' << unidade << Qt::endl;
}

double percentil(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

void relata(const QString& nome, const std::vector<double>& programa, const std::vector<double>& motor) {
    const double m1 = percentil(programa, 0.5), m2 = percentil(motor, 0.5);
    const double p1 = percentil(programa, 0.95), p2 = percentil(motor, 0.95);
    mede(nome + " mediana", m1, "ms");
    mede(nome + " p95", p1, "ms");
    mede(nome + " so o Firebird mediana", m2, "ms");
    mede(nome + " so o Firebird p95", p2, "ms");
    mede(nome + " programa/Firebird mediana", m2 > 0 ? m1 / m2 : 0, "x");
    mede(nome + " programa/Firebird p95", p2 > 0 ? p1 / p2 : 0, "x");
}

// Time of each of the four statements of (a) in the last engine run, in ms.
double tempos[4];

// (a) by the engine alone: the four statements the dialog runs when the account field is left.
void saidaContaNoMotor(db::Connection& con, const QString& conta) {
    db::Transaction t(con, {.readOnly = true});
    QElapsedTimer r;
    r.start();
    {
        db::Query q(t, "select codpessoa, nome, tipo, tipo2, limite, bloqueialimite, fornecedor_codpessoa,"
                       " fechamento_contabil from pessoas where status = '2' and codpessoa = :codpessoa"
                       " and codempresa = :codempresa and ((TIPO = 'C') OR (TIPO = 'B') OR (TIPO = 'D')"
                       " OR (TIPO = 'F') OR (TIPO = 'A'))");
        q.bind("codpessoa", conta).bind("codempresa", Empresa);
        q.execute();
        while (q.next()) {
        }
    }
    tempos[0] = ms(r);
    r.restart();
    {
        db::Query q(t, "select codpessoa from pessoabloqusuario where codempresa = :codempresa"
                       " and codusuario = :codusuario and codpessoa = :codpessoa");
        q.bind("codempresa", Empresa).bind("codusuario", QStringLiteral("1")).bind("codpessoa", conta);
        q.execute();
        while (q.next()) {
        }
    }
    tempos[1] = ms(r);
    r.restart();
    {
        db::Query q(t, "select coalesce(sum(case when a.tipo1 = 'C' then a.valor when a.tipo1 = 'D' then -a.valor"
                       " end),0) as saldo from conta a where a.idconta <> 0 and a.tipo3 = 'C'"
                       " and a.codigo = :codigo and a.codempresa = :codempresa");
        q.bind("codigo", conta).bind("codempresa", Empresa);
        q.execute();
        while (q.next()) {
        }
    }
    tempos[2] = ms(r);
    r.restart();
    {
        db::Query q(t, "select first 1 mil from conta where codigo = :codigo and codempresa = :codempresa"
                       " and operacao = 'F' order by cast(idconta as bigint) desc");
        q.bind("codigo", conta).bind("codempresa", Empresa);
        q.execute();
        while (q.next()) {
        }
    }
    tempos[3] = ms(r);
    r.restart();
    t.commit();
}

// (a) through the program: what ChecaCliente runs, on the data module's transaction.
void saidaContaPrograma(TDM& dm, const QString& conta) {
    TRetPessoa p;
    BuscaPessoa(dm, conta, FiltroPessoa::Dinheiro, p);
    PessoaBloqueadaUsuario(dm, p.CodPessoa);
    SaldoContaLancamento(dm.trans(), Empresa, p.CodPessoa, p.Tipo2 == QLatin1String("1"));
    ServicosConta srv(dm, mensagens());
    srv.UltimoMilFechamento(p.CodPessoa);
    dm.trans().commit();
}

LancamentoConta lancamento(const QString& conta, bool transferencia, const QString& credito) {
    LancamentoConta l;
    l.tipo = transferencia ? TipoLanc::Transferencia : TipoLanc::Debito;
    l.operacao = OperacaoLanc::Caixa;
    l.v.valor = Decimal::fromScaled(12345, 2);
    l.data = Dia;
    l.historico = QStringLiteral("BENCH");
    l.codCliente = conta;
    l.tipoDebito = QStringLiteral("C");
    if (transferencia) {
        l.codCredito = credito;
        l.tipoCredito = QStringLiteral("A");
    }
    return l;
}

// (b) by the engine alone: the keys from the counters (each committed on its own), the rows and
// one audit row each, committed together.
void gravaNoMotor(db::Connection& seq, db::Connection& con, GravadorLancamento& modelo, LancamentoConta l,
                  bool transferencia) {
    const auto chave = [&](const QString& tabela) {
        db::Transaction t(seq);
        if (!t.isActive())
            t.start();
        db::Query q(t, "UPDATE SEQUENCIAS SET PROXIMO = COALESCE(CAST(PROXIMO AS BIGINT), 0) + 1"
                       " WHERE CODEMPRESA = :CODEMPRESA AND TABELA = :TABELA RETURNING PROXIMO");
        q.bind("CODEMPRESA", Empresa).bind("TABELA", tabela);
        q.execute();
        const QString id = q.asString("PROXIMO").trimmed();
        q.close();
        t.commit();
        return id;
    };
    if (transferencia)
        l.idCredito = chave(QStringLiteral("CONTA"));
    l.idDebito = chave(QStringLiteral("CONTA"));
    l.usuario = QStringLiteral("1");
    l.dataDigitacao = Dia;
    l.horario = QTime(12, 0);
    db::Transaction t(con);
    if (!t.isActive())
        t.start();
    for (int linha = 0; linha < (transferencia ? 2 : 1); ++linha) {
        const ParametrosSQL p = modelo.parametros(l, linha == 1);
        db::Query q(t, SqlInsertConta());
        ligaParametros(q, p);
        q.execute();
        const QString cod = chave(QStringLiteral("AUDITORIA"));
        db::Query a(t, "INSERT INTO AUDITORIA (CODAUDITORIA, CODEMPRESA, CODOPS, CODUSUARIO, CONTEUDO, DATA,"
                       " HORARIO, IDCONTA, OPERACAO, TABELA, TERMINAL) VALUES (:CODAUDITORIA, :CODEMPRESA,"
                       " :CODOPS, :CODUSUARIO, :CONTEUDO, :DATA, :HORARIO, :IDCONTA, :OPERACAO, :TABELA, :TERMINAL)");
        a.bind("CODAUDITORIA", cod)
            .bind("CODEMPRESA", Empresa)
            .bind("CODOPS", db::Value{})
            .bind("CODUSUARIO", QStringLiteral("1"))
            .bind("CONTEUDO", DescreveParametros(p))
            .bind("DATA", Dia)
            .bind("HORARIO", QTime(12, 0))
            .bind("IDCONTA", db::Value{})
            .bind("OPERACAO", QStringLiteral("INCLUSAO"))
            .bind("TABELA", QStringLiteral("CONTA"))
            .bind("TERMINAL", QStringLiteral("BENCH"));
        a.execute();
    }
    t.commit();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    razao::Opcoes opcoes;
    opcoes.total = 1000000;
    opcoes.loteCommit = 20000;
    for (int i = 1; i < std::min(argc, 3); ++i) {
        bool ok = false;
        const int n = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        if (!ok || n < 1) {
            std::fprintf(stderr, "uso: bench_lancamento [lancamentos [lancamentos da conta movimentada"
                                 " [base guardada]]]\n");
            return 2;
        }
        (i == 1 ? opcoes.total : opcoes.lancamentosMovimentada) = n;
    }
    const QString modelo = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    constexpr int Repeticoes = 40;
    QTemporaryDir pasta;
    if (!pasta.isValid()) {
        std::fprintf(stderr, "bench_lancamento: pasta temporaria: %s\n", qUtf8Printable(pasta.errorString()));
        return 1;
    }
    // BENCH_MANTEM_BASE=1 keeps the database file (its path is printed) for a look at the plans.
    if (qEnvironmentVariableIsSet("BENCH_MANTEM_BASE")) {
        pasta.setAutoRemove(false);
        saida() << "base: " << pasta.filePath(QStringLiteral("razao.fdb")) << Qt::endl;
    }
    try {
        db::ConnectionParams params;
        params.database = pasta.filePath(QStringLiteral("razao.fdb"));
        db::Connection con;
        razao::Resultado gerado;
        if (razao::BaseGuardada(con, params, modelo, [&] {
                gerado = razao::GeraRazao(con, opcoes);
                RecalculaEstatisticasIndices(con);
            })) {
            mede("insercao total", gerado.msInsercao, "ms");
        } else {
            // A kept ledger gains what the program's start adds to a database (the kept sums of
            // the postings, filled from them once), so a posting costs here what it costs there.
            QElapsedTimer r;
            r.start();
            AtualizadorBD(con, pasta.path() + u'/').AjustesCatalogo();
            mede("ajustes do catalogo ao abrir", ms(r), "ms");
        }
        const QString conta = razao::ContaMovimentada;
        const QString pequena = razao::ContaPequena(opcoes);
        // The credit account of the transfers: a supplier ("A") of company 1; in a ledger without
        // suppliers, a client.
        QString fornecedor;
        {
            db::Transaction t(con, {.readOnly = true});
            db::Query q(t, "select first 1 codpessoa from pessoas where codempresa = :e and tipo in ('A', 'C')"
                           " and status = '2' and codpessoa <> :c and codpessoa <> :p order by tipo");
            q.bind("e", Empresa).bind("c", conta).bind("p", pequena);
            q.execute();
            if (q.next())
                fornecedor = q.asString("CODPESSOA");
            q.close();
            t.commit();
        }
        const auto lancamentosDe = [&](const QString& c) {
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
        {
            db::Transaction t(con, {.readOnly = true});
            db::Query q(t, "select count(*) as n from conta");
            q.execute();
            q.next();
            saida() << "lancamentos: " << q.asInt("N") << Qt::endl;
            q.close();
            t.commit();
        }
        saida() << "conta movimentada lancamentos: " << lancamentosDe(conta) << " linhas" << Qt::endl;
        saida() << "conta pequena (" << pequena << ") lancamentos: " << lancamentosDe(pequena) << " linhas"
                << Qt::endl;

        Sessao& s = sessao();
        s.CodEmpresa = Empresa;
        s.CodUsuario = QStringLiteral("1");
        s.Terminal = QStringLiteral("BENCH");
        s.DataLancamento = Dia;
        s.DataDigitacao = Dia;
        TDM dm;
        dm.AbreConexoes(params);
        dm.ProximoCodigo(QStringLiteral("CONTA")); // the counters start after the largest ids
        dm.ProximoCodigo(QStringLiteral("AUDITORIA"));

        // The client account (kind "C", whose rows count in the dialog's balance) with the most postings.
        // BENCH_LANCAMENTO_SO_GRAVACAO=1 leaves (a) out, and with it the search for that account.
        const bool soGravacao = qEnvironmentVariableIntValue("BENCH_LANCAMENTO_SO_GRAVACAO") > 0;
        QString cliente;
        if (!soGravacao) {
            db::Transaction t(con, {.readOnly = true});
            db::Query q(t, "select first 1 c.codigo from conta c join pessoas p on p.codempresa = c.codempresa"
                           " and p.codpessoa = c.codigo where c.codempresa = :e and p.tipo = 'C'"
                           " group by c.codigo order by count(*) desc");
            q.bind("e", Empresa);
            q.execute();
            if (q.next())
                cliente = q.asString("CODIGO");
            q.close();
            t.commit();
        }

        // (a) Leaving the account field, program and engine alternating: on the busy account and on
        // the busiest client account.
        for (const auto& [nome, c] : {std::pair<QString, QString>{QStringLiteral("conta movimentada"), conta},
                                      std::pair<QString, QString>{QStringLiteral("maior cliente"), cliente}}) {
            if (c.isEmpty() || soGravacao)
                continue;
            std::vector<double> programa, motor;
            saidaContaPrograma(dm, c); // warm the cache once
            saidaContaNoMotor(con, c);
            for (int i = 0; i < Repeticoes; ++i) {
                QElapsedTimer r;
                r.start();
                saidaContaPrograma(dm, c);
                programa.push_back(ms(r));
                r.restart();
                saidaContaNoMotor(con, c);
                motor.push_back(ms(r));
            }
            relata(QStringLiteral("saida da ") + nome, programa, motor);
            // Where the engine's time goes (one more run).
            saidaContaNoMotor(con, c);
            const char* nomes[4] = {"busca", "restricao", "saldo", "ultimo mil"};
            for (int i = 0; i < 4; ++i)
                mede(QStringLiteral("saida da ") + nome + QStringLiteral(" so o Firebird: ") + QLatin1String(nomes[i]),
                     tempos[i], "ms");
        }

        // (b) Saving a posting and a transfer on the busy account.
        db::Connection seq;
        seq.open(params);
        GravadorLancamento g(dm, mensagens(), s);
        g.recibo = {};
        for (const QString& debito : {conta, pequena})
            for (const bool transferencia : {false, true}) {
                std::vector<double> programa, motor;
                for (int i = 0; i < Repeticoes; ++i) {
                    LancamentoConta l = lancamento(debito, transferencia, fornecedor);
                    QElapsedTimer r;
                    r.start();
                    if (!g.grava(l))
                        throw std::runtime_error(g.erro.toStdString());
                    programa.push_back(ms(r));
                    r.restart();
                    gravaNoMotor(seq, con, g, lancamento(debito, transferencia, fornecedor), transferencia);
                    motor.push_back(ms(r));
                }
                relata((transferencia ? QStringLiteral("gravar transferencia") : QStringLiteral("gravar lancamento")) +
                           (debito == conta ? QString() : QStringLiteral(" conta pequena")),
                       programa, motor);
            }
        seq.close();
        dm.FechaConexoes();
        con.close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_lancamento: %s\n", e.what());
        return 1;
    }
    return 0;
}
