// Payment orders at size: the shared ledger (razao.h; default 1,000,000 postings, first argument)
// plus orders (default 200,000, second argument; a tenth of them with a proof file, a tenth in
// company 2; some postings of company 1 carry the key of a closed order). Then times:
// - a month of the list (also only read through the database layer, no dataset) ("Filtrar" with the period only) through the program (ConsultaOP: rows
//   read into the memory dataset with its calculated fields) against the engine alone running the
//   same SQL (an aggregate over it as a derived table: every join and sub-select evaluated, no row
//   sent to the program); likewise a typed search on "Favorecido" and the totals;
// - a payee search (PesquisaFavorecidosOP) against the engine alone on the same SQL;
// - the delete of a closed order's postings (CONTA by CODEMPRESA and CODOPS, rolled back) with
//   the index CONTA_IDX18 and after dropping it.
// One line per measure ("name: value unit"); nothing is checked.
#include "razao.h"

#include "core/db/database.h"
#include "core/db/script.h"
#include "core/estatisticasindices.h"
#include "core/memdataset.h"
#include "core/schema/esquema.h"
#include "payorders/favorecidosop.h"
#include "payorders/opsdados.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const QString Empresa = razao::Empresa;

QTextStream& saida() {
    static QTextStream out(stdout);
    return out;
}

void mede(const QString& nome, double valor, const char* unidade) {
    saida() << nome << ": " << QString::number(valor, 'f', valor < 100 ? 2 : 0) << ' ' << unidade << Qt::endl;
}

double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

double mediana(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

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

const char* const Nomes[] = {"SILVA", "SOUZA", "OLIVEIRA", "SANTOS", "PEREIRA", "LIMA", "COSTA", "RODRIGUES",
                             "ALMEIDA", "NASCIMENTO", "CARVALHO", "ARAUJO", "RIBEIRO", "GOMES", "MARTINS"};
const char* const Bancos[] = {"ITAU", "BRADESCO", "CAIXA", "BANCO DO BRASIL", "SANTANDER", "INTER", "NUBANK"};
const char* const Cidades[] = {"ITAITUBA", "SANTAREM", "BELEM", "MANAUS", "CUIABA", "PORTO VELHO"};

// Writes `n` orders over the ledger's years: payees from a pool of a few thousand, every payment
// type, states 0-3 and NULL; a tenth in company 2; a tenth of company 1's with a proof.
void geraOrdens(db::Connection& con, int n, const razao::Opcoes& o) {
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
        const bool outra = i % 10 == 0;
        const int pessoa = int(r.bounded(3000));
        const QString fav = QStringLiteral("%1 %2 %3")
                                .arg(QString::fromLatin1(Nomes[pessoa % 15]),
                                     QString::fromLatin1(Nomes[(pessoa / 15) % 15]))
                                .arg(pessoa);
        const int tp = int(r.bounded(4));
        const int s = int(r.bounded(5)); // 4: NULL
        const QDateTime quando(o.inicio.addDays(r.bounded(dias)), QTime(int(r.bounded(8, 19)), int(r.bounded(60))));
        const qint64 centavos = 1000 + r.bounded(5000000);
        q.bind("e", outra ? razao::Empresa2 : Empresa)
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
        if (!outra && i % 10 == 1) {
            p.bind("c", QString::number(i)).bind("e", Empresa).bind("b", arquivo).bind("n", QStringLiteral("c.pdf"));
            p.execute();
        }
        if (i % 5000 == 0)
            t.commitRetaining();
    }
    t.commit();
}

// Gives two postings each to the first `ordens` orders of company 1 (as their closing would).
void ligaLancamentos(db::Connection& con, int ordens) {
    db::Transaction t(con);
    db::Query q(t, "update conta set codops = :o where codempresa = :e and idconta in (:a, :b)");
    for (int i = 1, id = 1; i <= ordens; ++i) {
        if (i % 10 == 0)
            continue; // company 2's
        q.bind("o", QString::number(i)).bind("e", Empresa).bind("a", QString::number(id)).bind("b",
                                                                                          QString::number(id + 1));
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

} // namespace

int main(int argc, char** argv) {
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
        db::CreateParams criacao;
        criacao.forcedWrites = false; // a throwaway file
        db::Connection con;
        con.create(params, criacao);
        db::executaScript(con, esquema::baselineSql());
        {
            QElapsedTimer r;
            r.start();
            const razao::Resultado g = razao::GeraRazao(con, opcoes);
            saida() << "lancamentos: " << g.lancamentos << Qt::endl;
            mede("geracao do razao", ms(r), "ms");
            r.restart();
            geraOrdens(con, ordens, opcoes);
            saida() << "ordens: " << ordens << Qt::endl;
            mede("geracao das ordens", ms(r), "ms");
            r.restart();
            ligaLancamentos(con, std::min(ordens, opcoes.total / 2));
            mede("lancamentos ligados as ordens", ms(r), "ms");
            RecalculaEstatisticasIndices(con);
        }

        db::Transaction trans(con);
        ConsultaOP consulta(trans, Empresa);
        MemDataSet ds;
        consulta.preparaEstrutura(ds);
        const QStringList colunasLista{"CODOPS", "VALOR", "FAVORECIDO", "USUARIO", "COMPROVANTE", "DEBITO_DESCRICAO",
                                       "CREDITO_DESCRICAO", "OPS_USACONTADEBITO"};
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
                con, ConsultaOP::SqlOps() + " and OPS.EMISSAO >= :EMISSAO1 and OPS.EMISSAO < :EMISSAO2", colunasLista,
                [&](db::Query& q) {
                    q.bind("CODEMPRESA", Empresa)
                        .bind("EMISSAO1", QDateTime(ini, QTime(0, 0)))
                        .bind("EMISSAO2", QDateTime(fim.addDays(1), QTime(0, 0)));
                },
                linhasMotor));
        // The same rows only read through the database layer (every column of every row, no dataset):
        // tells the engine and the wire apart from the memory dataset and its calculated fields.
        const double leitura = medianaDe(Repeticoes, [&] {
            db::Transaction t(con, {.readOnly = true});
            db::Query q(t, ConsultaOP::SqlOps() + " and OPS.EMISSAO >= :EMISSAO1 and OPS.EMISSAO < :EMISSAO2");
            q.bind("CODEMPRESA", Empresa)
                .bind("EMISSAO1", QDateTime(ini, QTime(0, 0)))
                .bind("EMISSAO2", QDateTime(fim.addDays(1), QTime(0, 0)));
            q.execute();
            while (q.next())
                for (int c = 0; c < q.columnCount(); ++c)
                    (void)q.value(c);
            t.commit();
        });
        mede("lista de um mes so leitura (camada de banco)", leitura, "ms");
        saida() << "lista de um mes linhas: " << linhasPrograma << " (Firebird " << linhasMotor << ")" << Qt::endl;
        mede("lista de um mes", programa, "ms");
        mede("lista de um mes so o Firebird", mediana(motor), "ms");
        mede("lista de um mes programa/Firebird", programa / std::max(mediana(motor), 0.001), "x");

        // The totals of the same month.
        mede("totais de um mes", medianaDe(Repeticoes, [&] { consulta.totais(ini, fim, {}, {}); }), "ms");

        // A typed search on the payee (no period: every order of the company).
        const double busca =
            medianaDe(Repeticoes, [&] { consulta.localizaTexto(ds, QStringLiteral("FAVORECIDO"), "SOUZA SILVA 1"); });
        const int linhasBusca = ds.count();
        motor.clear();
        for (int i = 0; i < Repeticoes; ++i)
            motor.push_back(noMotor(con, ConsultaOP::SqlOps() + " and OPS.FAVORECIDO like '%' || :TEXTO || '%'",
                                    colunasLista,
                                    [&](db::Query& q) {
                                        q.bind("CODEMPRESA", Empresa).bind("TEXTO", QStringLiteral("SOUZA SILVA 1"));
                                    },
                                    linhasMotor));
        saida() << "busca digitada linhas: " << linhasBusca << " (Firebird " << linhasMotor << ")" << Qt::endl;
        mede("busca digitada", busca, "ms");
        mede("busca digitada so o Firebird", mediana(motor), "ms");
        mede("busca digitada programa/Firebird", busca / std::max(mediana(motor), 0.001), "x");

        // The payee search.
        {
            PesquisaFavorecidosOP pesq(trans);
            MemDataSet fav;
            const double tp = medianaDe(Repeticoes, [&] { pesq.pesquisa(fav, QStringLiteral("FAVORECIDO"), "SILVA"); });
            const int linhasFav = fav.count();
            motor.clear();
            for (int i = 0; i < Repeticoes; ++i)
                motor.push_back(noMotor(con, PesquisaFavorecidosOP::SqlPesquisa(QStringLiteral("FAVORECIDO")),
                                        {"FAVORECIDO", "DESCTIPOPAGAMENTO", "DOCPAGAMENTO"},
                                        [](db::Query& q) { q.bind("TEXTO", QStringLiteral("SILVA")); }, linhasMotor));
            saida() << "pesquisa favorecidos linhas: " << linhasFav << " (Firebird " << linhasMotor << ")" << Qt::endl;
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
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_ops: %s\n", e.what());
        return 1;
    }
    return 0;
}
