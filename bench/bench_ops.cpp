// Payment orders at size: the shared ledger (razao.h; default 1,000,000 postings, first argument)
// plus orders (default 200,000, second argument; a tenth of them with a proof file, a tenth in
// company 2; some postings of company 1 carry the key of a closed order). Then times:
// - a month of the list (also only read through the database layer, no dataset) ("Filtrar" with the period
// only) through the program (ConsultaOP: rows
//   read into the memory dataset with its calculated fields) against the engine alone running the
//   same SQL (an aggregate of every output column over it as a derived table: every join,
//   sub-select and column evaluated, no row sent to the program); likewise a typed search on
//   "Favorecido" and the totals;
// - a payee search (PesquisaFavorecidosOP) against the engine alone on the same SQL;
// - the delete of a closed order's postings (CONTA by CODEMPRESA and CODOPS, rolled back) with
//   the index CONTA_IDX18 and after dropping it;
// - the state changes through the program (ServicosOP: the retry routine, the guarded updates, the
//   postings with their keys from the counters): closing 500 marked orders, cancelling them,
//   deleting one order, and settling 500 orders in a liquidation, each against the engine alone
//   running the same statements (the same counter draws, each committed on its own connection) on
//   another 500 orders of the same kind.
// One line per measure ("name: value unit"); nothing is checked. With BENCH_OPS_MODELO naming a
// file, the generated database is kept there and later runs start from a copy of it.
#include "razao.h"

#include "core/db/database.h"
#include "core/estatisticasindices.h"
#include "core/fusohorario.h"
#include "core/memdataset.h"
#include "core/mensagens.h"
#include "core/servicosconta.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "payorders/favorecidosop.h"
#include "payorders/opsdados.h"
#include "payorders/servicosop.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using razao::mediana;
using razao::medianaDe;
using razao::mede;
using razao::ms;
using razao::saida;

namespace {

const QString Empresa = razao::Empresa;

// Gives two postings each to the first `ordens` orders of company 1 (as their closing would).
void ligaLancamentos(db::Connection& con, int ordens) {
    db::Transaction t(con);
    db::Query q(t, "update conta set codops = :o where codempresa = :e and idconta in (:a, :b)");
    for (int i = 1, id = 1; i <= ordens; ++i) {
        if (i % 10 == 0)
            continue; // company 2's
        q.bind("o", QString::number(i))
            .bind("e", Empresa)
            .bind("a", QString::number(id))
            .bind("b", QString::number(id + 1));
        q.execute();
        id += 2;
    }
    t.commit();
}

// The engine alone on `sql`: every output column aggregated over it as a derived table.
double noMotor(db::Connection& con, const QString& sql, const QStringList& colunas,
               const std::function<void(db::Query&)>& liga, int& linhas) {
    QString agregado = QStringLiteral("select count(*) as N");
    for (const QString& c : colunas)
        agregado += QStringLiteral(", max(%1)").arg(c);
    agregado += QStringLiteral(" from (") + sql + QStringLiteral(") X");
    QElapsedTimer r;
    r.start();
    db::Transaction t(con, {.readOnly = true});
    db::Query q(t, agregado);
    liga(q);
    q.execute();
    q.next();
    linhas = int(q.asInt("N"));
    t.commit();
    return ms(r);
}

// The output columns of `sql`, for the engine alone to produce each of them.
QStringList colunasDe(db::Connection& con, const QString& sql) {
    db::Transaction t(con, {.readOnly = true});
    db::Query q(t, sql);
    QStringList l;
    for (int i = 0; i < q.columnCount(); ++i)
        l << q.columnName(i);
    t.commit();
    return l;
}

// Every question answered Yes; nothing shown (a failure is written to stderr).
class MensagensBench final : public Mensagens {
public:
    void mostra(Icone icone, const QString& texto, const QString&) override {
        if (icone == Icone::Erro)
            std::fprintf(stderr, "bench_ops: %s\n", qPrintable(texto));
    }
    bool pergunta(const QString&, const QString&) override { return true; }
    std::optional<QString> pedeTexto(const QString&, const QString&, const QString&, bool) override {
        return std::nullopt;
    }
    QString arquivoParaAbrir(const QString&, const QString&, const QString&) override { return {}; }
    QString arquivoParaSalvar(const QString&, const QString&, const QString&) override { return {}; }
    QString pasta(const QString&, const QString&) override { return {}; }
};

// The engine alone: the key counter as the program draws it (its own connection, committed at once).
class ChavesMotor {
public:
    explicit ChavesMotor(const db::ConnectionParams& p) { con_.open(p); }
    QString proxima(const QString& tabela) {
        db::Transaction t(con_);
        db::Query q(t,
                    QStringLiteral("UPDATE SEQUENCIAS SET PROXIMO = COALESCE(CAST(PROXIMO AS BIGINT), 0) + 1"
                                   " WHERE CODEMPRESA = :CODEMPRESA AND TABELA = :TABELA RETURNING PROXIMO"));
        q.bind("CODEMPRESA", Empresa).bind("TABELA", tabela);
        q.execute();
        const QString r = q.asString("PROXIMO").trimmed();
        q.close();
        t.commit();
        return r;
    }

private:
    db::Connection con_;
};

// `n` open orders of company 1 with a debit and a credit account, a fee and fine gold, from code
// `primeiro` on (codes above the generated ones).
QList<MarcadaOP> ordensAbertas(db::Connection& con, int primeiro, int n) {
    QList<MarcadaOP> l;
    db::Transaction t(con);
    db::Query q(
        t,
        "insert into ops (codempresa, codops, emissao, valor, taxa, favorecido, remetente, situacao,"
        " sel, codusuario, debito_codigo, credito_codigo, fino, mil) values (:e, :c,"
        " '2024-06-03 10:00', 1500, 2.5, 'FAVORECIDO DA ORDEM', 'REMETENTE', 0, '1', '1', :d, :k, 5, 300)");
    for (int i = 0; i < n; ++i) {
        const QString cod = QString::number(primeiro + i);
        q.bind("e", Empresa)
            .bind("c", cod)
            .bind("d", QString::number(2 + i % 50))
            .bind("k", QString::number(60 + i % 50));
        q.execute();
        l << MarcadaOP{cod,
                       0,
                       QString::number(2 + i % 50),
                       Decimal(5LL),
                       {},
                       Decimal(1500LL),
                       QStringLiteral("REMETENTE")};
    }
    t.commit();
    return l;
}

void medeEstados(const db::ConnectionParams& params, db::Connection& con, int ordens) {
    constexpr int Lote = 500;
    const QList<MarcadaOP> programa = ordensAbertas(con, ordens + 1, Lote);
    const QList<MarcadaOP> motor = ordensAbertas(con, ordens + 1 + Lote, Lote);
    RecalculaEstatisticasIndices(con);
    TDM dm;
    dm.AbreConexoes(params);
    Sessao s;
    s.CodEmpresa = Empresa;
    s.CodUsuario = QStringLiteral("1");
    s.NomeUsuario = QStringLiteral("ADMIN");
    s.Terminal = QStringLiteral("BENCH");
    s.DataLancamento = QDate(2024, 6, 3);
    s.DataDigitacao = QDate(2024, 6, 3);
    s.LibDelecaoLancOps = true;
    s.ContaTaxaOps = QStringLiteral("3");
    MensagensBench msg;
    ServicosOP srv(dm, msg, s);
    ChavesMotor chaves(params);
    const QTime agora(10, 0);
    const auto ratio = [](const char* nome, double p, double m) {
        mede(QString::fromLatin1(nome), p, "ms");
        mede(QString::fromLatin1(nome) + " so o Firebird", m, "ms");
        mede(QString::fromLatin1(nome) + " programa/Firebird", p / std::max(m, 0.001), "x");
    };

    // Closing: per order the guarded update returning the stored order, then its four postings
    // (payment debit, fee debit, fee credit, payment credit), each with a key from the counter.
    // Cancelling: the guarded update, then the delete of the order's postings. Five rounds of a
    // hundred orders each, the program and the engine taking turns at going first (the first to
    // touch the accounts' pages pays for reading them).
    QElapsedTimer r;
    r.start();
    const auto fechaMotor = [&](const QList<MarcadaOP>& lote) {
        {
            db::Transaction t(con);
            db::Query tipo(t, "select TIPO from PESSOAS where CODEMPRESA = :e and CODPESSOA = :c");
            tipo.bind("e", Empresa).bind("c", QStringLiteral("3"));
            tipo.execute();
            tipo.next();
            const QString tipo3 = tipo.asString("TIPO");
            tipo.close();
            db::Query ins(t, SqlInsertContaOP());
            for (const MarcadaOP& m : lote) {
                db::Query u(t, "update OPS set SITUACAO = 2 where CODEMPRESA = :e and CODOPS = :c and "
                               "COALESCE(SITUACAO, 0)"
                               " in (0, 1) RETURNING CODOPS, VALOR, TAXA, FINO, MIL, REMETENTE, FAVORECIDO, "
                               "DEBITO_CODIGO,"
                               " CREDITO_CODIGO, OLD.SITUACAO AS SITUACAOANTERIOR");
                u.bind("e", Empresa).bind("c", m.codOps);
                u.execute();
                const Decimal valor = u.asDecimal("VALOR"), taxa = u.asDecimal("TAXA"),
                              fino = u.asDecimal("FINO"), mil = u.asDecimal("MIL");
                const QString deb = u.asString("DEBITO_CODIGO"), cred = u.asString("CREDITO_CODIGO");
                const QString hist =
                    HistoricoOP("Pag. OP: ", u.asString("REMETENTE"), u.asString("FAVORECIDO"), m.codOps);
                u.close();
                const auto posta = [&](const char* t1, const QString& cod, const Decimal& v, const Decimal& f,
                                       const QString& t3) {
                    ins.bind("TIPO1", QString::fromLatin1(t1))
                        .bind("DATA", s.DataLancamento)
                        .bind("TIPO2", QStringLiteral("R"))
                        .bind("TIPO3", t3)
                        .bind("TIPO4", QStringLiteral("C"))
                        .bind("VALOR", v)
                        .bind("BRUTO", Decimal())
                        .bind("MIL", mil)
                        .bind("TEOR", Decimal())
                        .bind("FINO", f)
                        .bind("HISTORICO", hist)
                        .bind("CODIGO", cod)
                        .bind("CODUSUARIO", s.CodUsuario)
                        .bind("CODEMPRESA", Empresa)
                        .bind("IDCONTA", chaves.proxima(QStringLiteral("CONTA")))
                        .bind("DATADIGITACAO", s.DataDigitacao)
                        .bind("HORARIO", agora)
                        .bind("DEBITO_IDCONTA", db::Value{})
                        .bind("CODOPS", m.codOps)
                        .bind("CREDITO_IDCONTA", db::Value{})
                        .bind("OPERACAO", QStringLiteral("O"));
                    ins.execute();
                };
                posta("D", deb, valor, fino, QStringLiteral("C"));
                posta("D", deb, taxa, FinoTaxaOP(taxa, mil), QStringLiteral("C"));
                posta("C", QStringLiteral("3"), taxa, FinoTaxaOP(taxa, mil), tipo3);
                posta("C", cred, valor, fino, QStringLiteral("C"));
            }
            t.commit();
        }
    };
    const auto cancelaMotor = [&](const QList<MarcadaOP>& lote) {
        {
            db::Transaction t(con);
            for (const MarcadaOP& m : lote) {
                db::Query u(t,
                            "update OPS set SITUACAO = 3 where CODEMPRESA = :e and CODOPS = :c and "
                            "COALESCE(SITUACAO, 0)"
                            " in (0, 1, 2) RETURNING CODOPS, VALOR, TAXA, FINO, MIL, REMETENTE, FAVORECIDO,"
                            " DEBITO_CODIGO, CREDITO_CODIGO, OLD.SITUACAO AS SITUACAOANTERIOR");
                u.bind("e", Empresa).bind("c", m.codOps);
                u.execute();
                u.close();
                db::Query d(t, "delete from CONTA where CODOPS = :c and CODEMPRESA = :e");
                d.bind("c", m.codOps).bind("e", Empresa);
                d.execute();
            }
            t.commit();
        }
    };
    constexpr int Rodadas = 5;
    const int porRodada = Lote / Rodadas;
    double fecharP = 0, fecharM = 0, cancelarP = 0, cancelarM = 0;
    const auto rodadas = [&](const std::function<void(const QList<MarcadaOP>&)>& fazPrograma,
                             const std::function<void(const QList<MarcadaOP>&)>& fazMotor, double& tp,
                             double& tm, int situacao) {
        for (int k = 0; k < Rodadas; ++k) {
            QList<MarcadaOP> lp = programa.mid(k * porRodada, porRodada);
            for (MarcadaOP& m : lp)
                m.situacao = situacao;
            const QList<MarcadaOP> lm = motor.mid(k * porRodada, porRodada);
            const auto vez = [&](bool doPrograma) {
                r.restart();
                if (doPrograma)
                    fazPrograma(lp);
                else
                    fazMotor(lm);
                (doPrograma ? tp : tm) += ms(r);
            };
            vez(k % 2 == 0);
            vez(k % 2 != 0);
        }
    };
    rodadas(
        [&](const QList<MarcadaOP>& l) {
            if (!srv.Fechar(l))
                throw std::runtime_error("Fechar falhou");
        },
        fechaMotor, fecharP, fecharM, 0);
    ratio("fechar 500 OPS", fecharP, fecharM);
    rodadas(
        [&](const QList<MarcadaOP>& l) {
            if (!srv.Cancelar(l))
                throw std::runtime_error("Cancelar falhou");
        },
        cancelaMotor, cancelarP, cancelarM, 2);
    ratio("cancelar 500 OPS", cancelarP, cancelarM);

    // Deleting one closed order (of the generated ones, with postings): the liquidation guard, the
    // delete returning the row, the audit row, the copy, the postings. Median of eleven orders
    // each, the program and the engine taking turns at going first.
    std::vector<double> apagaP, apagaM;
    int proximaOrdem = 2;
    const auto ordemDaEmpresa = [&] {
        if (proximaOrdem % 10 == 0) // company 2's
            ++proximaOrdem;
        return QString::number(proximaOrdem++);
    };
    for (int i = 0; i < 11; ++i) {
        const QString p = ordemDaEmpresa(), m = ordemDaEmpresa();
        con.executeImmediate(
            QStringLiteral("update OPS set SITUACAO = 2 where CODEMPRESA = '1' and CODOPS in ('%1', '%2')")
                .arg(p, m));
        const auto programaApaga = [&] {
            r.restart();
            if (!srv.Apagar(p))
                throw std::runtime_error("Apagar falhou");
            apagaP.push_back(ms(r));
        };
        if (i % 2 == 0)
            programaApaga();
        r.restart();
        db::Transaction t(con);
        db::Query l(t, "select first 1 1 from OPS_LIQUIDACAO_OPS where CODOPS = :c and CODEMPRESA = :e");
        l.bind("c", m).bind("e", Empresa);
        l.execute();
        l.next();
        db::Query d(
            t,
            "delete from OPS where CODEMPRESA = :e and CODOPS = :c returning CODEMPRESA, CODOPS, FAVORECIDO,"
            " VALOR, TAXA, CONTA, AGENCIA, BANCO, CIDADE, ESTADO, REMETENTE, COMPRAOURO, EMISSAO,"
            " DATADIGITACAO, DOCUMENTO, OBSER1, CPFCNPJFAVORECIDO, SEL, CODUSUARIO, DEBITO_IDCONTA,"
            " CREDITO_IDCONTA, DEBITO_CODIGO, CREDITO_CODIGO, ENDERECO, SITUACAO, TIPOPAGAMENTO, FINO, MIL,"
            " BAIRRO, GEROULIQUIDACAO");
        d.bind("e", Empresa).bind("c", m);
        d.execute();
        QList<QPair<QString, db::Value>> copia;
        for (int c = 0; c < d.columnCount(); ++c)
            copia.append({d.columnName(c), d.value(c)});
        d.close();
        db::Query a(
            t, "INSERT INTO AUDITORIA (CODAUDITORIA, CODEMPRESA, CODOPS, CODUSUARIO, CONTEUDO, DATA, HORARIO,"
               " IDCONTA, OPERACAO, TABELA, TERMINAL) VALUES (:k, :e, :c, :u, :t, :d, :h, :i, :o, :tb, :te)");
        a.bind("k", chaves.proxima(QStringLiteral("AUDITORIA")))
            .bind("e", Empresa)
            .bind("c", m)
            .bind("u", s.CodUsuario)
            .bind("t", QStringLiteral("Exclusão de registro de OPS"))
            .bind("d", s.DataDigitacao)
            .bind("h", agora)
            .bind("i", db::Value{})
            .bind("o", QStringLiteral("EXCLUSAO"))
            .bind("tb", QStringLiteral("OPS"))
            .bind("te", s.Terminal);
        a.execute();
        QStringList cols;
        for (const auto& c : copia)
            cols << c.first;
        db::Query ap(
            t, QStringLiteral("insert into OPS_APAGADOS (%1, CODUSUARIOAPAGOU, HORAAPAGOU, HORARIOAPAGOU)"
                              " values (:%2, :CODUSUARIOAPAGOU, :HORAAPAGOU, :HORARIOAPAGOU)")
                   .arg(cols.join(", "), cols.join(", :")));
        for (const auto& c : copia)
            ap.bind(c.first, c.second);
        ap.bind("CODUSUARIOAPAGOU", s.CodUsuario)
            .bind("HORAAPAGOU", s.DataDigitacao)
            .bind("HORARIOAPAGOU", agora);
        ap.execute();
        db::Query dc(t, "delete from CONTA where CODOPS = :c and CODEMPRESA = :e");
        dc.bind("c", m).bind("e", Empresa);
        dc.execute();
        t.commit();
        apagaM.push_back(ms(r));
        if (i % 2 == 1)
            programaApaga();
    }
    ratio("apagar uma OP", mediana(apagaP), mediana(apagaM));

    // Settling 500 open orders in one liquidation: each member claimed by a guarded update, the
    // liquidation row, its members and its audit row. Median of three rounds, the program and the
    // engine taking turns at going first.
    std::vector<double> liqP, liqM;
    for (int rodada = 0; rodada < 3; ++rodada) {
        const QList<MarcadaOP> ordensP = ordensAbertas(con, ordens + 1 + (2 + 2 * rodada) * Lote, Lote);
        const QList<MarcadaOP> ordensM = ordensAbertas(con, ordens + 1 + (3 + 2 * rodada) * Lote, Lote);
        const auto programaLiquida = [&] {
            r.restart();
            std::optional<LiquidacaoOP> l = srv.PreparaLiquidacao(ordensP);
            l->nome = QStringLiteral("FAVORECIDO DA ORDEM");
            l->cpfCnpj = QStringLiteral("123");
            if (!srv.GravaLiquidacao(*l))
                throw std::runtime_error("Liquidação falhou");
            liqP.push_back(ms(r));
        };
        if (rodada % 2 == 0)
            programaLiquida();
        r.restart();
        {
            db::Transaction t(con);
            const QString k = chaves.proxima(QStringLiteral("OPS_LIQUIDACAO"));
            db::Query claim(
                t,
                "update OPS set GEROULIQUIDACAO = 'S' where CODEMPRESA = :e and CODOPS = :c"
                " and COALESCE(GEROULIQUIDACAO, '') <> 'S' and COALESCE(SITUACAO, 0) <> 3 returning VALOR");
            Decimal total;
            for (const MarcadaOP& m : ordensM) {
                claim.bind("e", Empresa).bind("c", m.codOps);
                claim.execute();
                total = total + claim.asDecimal("VALOR");
                claim.close();
            }
            db::Query del(t, "delete from OPS_LIQUIDACAO_OPS where CODOPLIQUIDACAO = :k and CODEMPRESA = :e");
            del.bind("k", k).bind("e", Empresa);
            del.execute();
            db::Query ins(
                t, "insert into OPS_LIQUIDACAO (CODOPLIQUIDACAO, CODEMPRESA, CODUSUARIO, NOME, CPFCNPJ, RGIE,"
                   " NOTAFISCAL, DATA, HORA, REMETENTE, SITUACAO, TOTAL) values (:k, :e, :u, :n, :c, :r, "
                   ":nf, :d,"
                   " :h, :rem, 0, :t)");
            ins.bind("k", k)
                .bind("e", Empresa)
                .bind("u", s.CodUsuario)
                .bind("n", QStringLiteral("FAVORECIDO DA ORDEM"))
                .bind("c", QStringLiteral("123"))
                .bind("r", QString())
                .bind("nf", QString())
                .bind("d", s.DataLancamento)
                .bind("h", agora)
                .bind("rem", QStringLiteral("REMETENTE"))
                .bind("t", total);
            ins.execute();
            db::Query mem(
                t,
                "insert into OPS_LIQUIDACAO_OPS (CODOPLIQUIDACAO, CODOPS, CODEMPRESA) values (:k, :c, :e)");
            for (const MarcadaOP& m : ordensM) {
                mem.bind("k", k).bind("c", m.codOps).bind("e", Empresa);
                mem.execute();
            }
            db::Query a(t, "INSERT INTO AUDITORIA (CODAUDITORIA, CODEMPRESA, CODOPS, CODUSUARIO, CONTEUDO, "
                           "DATA, HORARIO,"
                           " IDCONTA, OPERACAO, TABELA, TERMINAL) VALUES (:k, :e, :c, :u, :t, :d, :h, :i, "
                           ":o, :tb, :te)");
            a.bind("k", chaves.proxima(QStringLiteral("AUDITORIA")))
                .bind("e", Empresa)
                .bind("c", k)
                .bind("u", s.CodUsuario)
                .bind("t", QStringLiteral("CODOPLIQUIDACAO = ").repeated(12))
                .bind("d", s.DataDigitacao)
                .bind("h", agora)
                .bind("i", db::Value{})
                .bind("o", QStringLiteral("INCLUSAO"))
                .bind("tb", QStringLiteral("OPS_LIQUIDACAO"))
                .bind("te", s.Terminal);
            a.execute();
            t.commit();
        }
        liqM.push_back(ms(r));
        if (rodada % 2 == 1)
            programaLiquida();
    }
    ratio("liquidar 500 OPS", mediana(liqP), mediana(liqM));
}

} // namespace

int main(int argc, char** argv) {
    FixaFusoHorarioLocal(); // as the program does
    QCoreApplication app(argc, argv);
    razao::Opcoes opcoes;
    opcoes.total = 1000000;
    int ordens = 200000;
    for (int i = 1; i < std::min(argc, 3); ++i) {
        bool ok = false;
        const int n = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        if (!ok || n < 10) {
            std::fprintf(stderr, "uso: bench_ops [lancamentos [ordens]]\n");
            return 2;
        }
        (i == 1 ? opcoes.total : ordens) = n;
    }
    constexpr int Repeticoes = 5;
    QTemporaryDir pasta;
    if (!pasta.isValid())
        return 1;
    try {
        db::ConnectionParams params;
        params.database = pasta.filePath(QStringLiteral("ops.fdb"));
        // BENCH_OPS_MODELO names a file that keeps the generated database between runs: made on
        // the first run, copied in (generation skipped) on the next ones with the same sizes.
        db::Connection con;
        const bool gerou = razao::BaseGuardada(con, params, qEnvironmentVariable("BENCH_OPS_MODELO"), [&] {
            QElapsedTimer r;
            r.start();
            const razao::Resultado g = razao::GeraRazao(con, opcoes);
            saida() << "lancamentos: " << g.lancamentos << Qt::endl;
            mede("geracao do razao", ms(r), "ms");
            r.restart();
            razao::GeraOrdens(con, ordens, opcoes);
            saida() << "ordens: " << ordens << Qt::endl;
            mede("geracao das ordens", ms(r), "ms");
            r.restart();
            ligaLancamentos(con, std::min(ordens, opcoes.total / 2));
            mede("lancamentos ligados as ordens", ms(r), "ms");
            RecalculaEstatisticasIndices(con);
        });
        if (!gerou)
            saida() << "base guardada: " << qEnvironmentVariable("BENCH_OPS_MODELO") << Qt::endl;

        db::Transaction trans(con);
        ConsultaOP consulta(trans, Empresa);
        MemDataSet ds;
        consulta.preparaEstrutura(ds);
        // The engine alone produces every column the list reads, as the program must.
        const QStringList colunasLista = colunasDe(con, ConsultaOP::SqlOps());
        const QDate ini(2023, 6, 1), fim(2023, 6, 30);

        // A month of the list.
        FiltroOP f;
        f.dataInicial = ini;
        f.dataFinal = fim;
        f.campoBusca = QStringLiteral("EMISSAO");
        const double programa = medianaDe(Repeticoes, [&] { consulta.filtra(ds, f); });
        const int linhasPrograma = ds.count();
        int linhasMotor = 0;
        std::vector<double> motor;
        for (int i = 0; i < Repeticoes; ++i)
            motor.push_back(noMotor(
                con, ConsultaOP::SqlOps() + " and OPS.EMISSAO >= :EMISSAO1 and OPS.EMISSAO < :EMISSAO2",
                colunasLista,
                [&](db::Query& q) {
                    q.bind("CODEMPRESA", Empresa)
                        .bind("EMISSAO1", QDateTime(ini, QTime(0, 0)))
                        .bind("EMISSAO2", QDateTime(fim.addDays(1), QTime(0, 0)));
                },
                linhasMotor));
        // The same rows only read through the database layer (every column of every row, no dataset):
        // tells the engine and the wire apart from the memory dataset and its calculated fields. And
        // only fetched (the engine's rows handed over in its own format, nothing converted).
        const auto leMes = [&](bool converte) {
            db::Transaction t(con, {.readOnly = true});
            db::Query q(t,
                        ConsultaOP::SqlOps() + " and OPS.EMISSAO >= :EMISSAO1 and OPS.EMISSAO < :EMISSAO2");
            q.bind("CODEMPRESA", Empresa)
                .bind("EMISSAO1", QDateTime(ini, QTime(0, 0)))
                .bind("EMISSAO2", QDateTime(fim.addDays(1), QTime(0, 0)));
            q.execute();
            while (q.next())
                for (int c = 0; converte && c < q.columnCount(); ++c)
                    (void)q.value(c);
            t.commit();
        };
        const double leitura = medianaDe(Repeticoes, [&] { leMes(true); });
        const double entrega = medianaDe(Repeticoes, [&] { leMes(false); });
        mede("lista de um mes so leitura (camada de banco)", leitura, "ms");
        mede("lista de um mes linhas so buscadas (Firebird)", entrega, "ms");
        saida() << "lista de um mes linhas: " << linhasPrograma << " (Firebird " << linhasMotor << ")"
                << Qt::endl;
        mede("lista de um mes", programa, "ms");
        mede("lista de um mes so o Firebird", mediana(motor), "ms");
        mede("lista de um mes programa/Firebird", programa / std::max(mediana(motor), 0.001), "x");
        mede("lista de um mes programa/linhas so buscadas", programa / std::max(entrega, 0.001), "x");

        // The totals of the same month.
        mede("totais de um mes", medianaDe(Repeticoes, [&] { consulta.totais(ini, fim, {}, {}); }), "ms");

        // A typed search on the payee (no period: every order of the company).
        const double busca = medianaDe(
            Repeticoes, [&] { consulta.localizaTexto(ds, QStringLiteral("FAVORECIDO"), "SOUZA SILVA 1"); });
        const int linhasBusca = ds.count();
        motor.clear();
        for (int i = 0; i < Repeticoes; ++i)
            motor.push_back(noMotor(
                con, ConsultaOP::SqlOps() + " and OPS.FAVORECIDO like '%' || :TEXTO || '%'", colunasLista,
                [&](db::Query& q) {
                    q.bind("CODEMPRESA", Empresa).bind("TEXTO", QStringLiteral("SOUZA SILVA 1"));
                },
                linhasMotor));
        saida() << "busca digitada linhas: " << linhasBusca << " (Firebird " << linhasMotor << ")"
                << Qt::endl;
        mede("busca digitada", busca, "ms");
        mede("busca digitada so o Firebird", mediana(motor), "ms");
        mede("busca digitada programa/Firebird", busca / std::max(mediana(motor), 0.001), "x");

        // The payee search.
        {
            PesquisaFavorecidosOP pesq(trans);
            MemDataSet fav;
            const double tp =
                medianaDe(Repeticoes, [&] { pesq.pesquisa(fav, QStringLiteral("FAVORECIDO"), "SILVA"); });
            const int linhasFav = fav.count();
            motor.clear();
            for (int i = 0; i < Repeticoes; ++i)
                motor.push_back(noMotor(
                    con, PesquisaFavorecidosOP::SqlPesquisa(QStringLiteral("FAVORECIDO")),
                    {"FAVORECIDO", "DESCTIPOPAGAMENTO", "DOCPAGAMENTO"},
                    [](db::Query& q) { q.bind("TEXTO", QStringLiteral("SILVA")); }, linhasMotor));
            saida() << "pesquisa favorecidos linhas: " << linhasFav << " (Firebird " << linhasMotor << ")"
                    << Qt::endl;
            mede("pesquisa favorecidos", tp, "ms");
            mede("pesquisa favorecidos so o Firebird", mediana(motor), "ms");
            mede("pesquisa favorecidos programa/Firebird", tp / std::max(mediana(motor), 0.001), "x");
        }
        trans.commit();

        // Deleting a closed order's postings, with and without the index on CONTA.CODOPS.
        auto apaga = [&](const char* nome) {
            std::vector<double> t;
            for (int i = 0; i < Repeticoes; ++i) {
                db::Transaction d(con);
                QElapsedTimer r;
                r.start();
                db::Query q(d, "delete from conta where codempresa = :e and codops = :o");
                q.bind("e", Empresa).bind("o", QString::number(1 + 11 * i));
                q.execute();
                t.push_back(ms(r));
                d.rollback();
            }
            mede(QString::fromLatin1(nome), mediana(t), "ms");
        };
        apaga("apagar lancamentos de uma OP com CONTA_IDX18");
        con.executeImmediate(QStringLiteral("drop index CONTA_IDX18"));
        apaga("apagar lancamentos de uma OP sem CONTA_IDX18");
        con.executeImmediate(QStringLiteral("create index CONTA_IDX18 on CONTA (CODEMPRESA, CODOPS)"));

        medeEstados(params, con, ordens);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_ops: %s\n", e.what());
        return 1;
    }
    return 0;
}
