// Business keys drawn from the per-company counters, against a real database.

#include "core/sequencias.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "support/testdatabase.h"

#include <QSet>
#include <QTest>
#include <QThread>

namespace {

void insereTexto(db::Connection& c, const QString& sql, const QStringList& valores) {
    db::Transaction t(c);
    db::Query q(t, sql);
    for (int i = 0; i < valores.size(); ++i)
        q.bind(i, valores.at(i));
    q.execute();
    t.commit();
}

// The counter row of a table of company "1": CAMPO and PROXIMO, or empty texts when there is none.
QPair<QString, QString> contador(db::Connection& c, const QString& tabela) {
    db::Transaction t(c);
    db::Query q(t, "select campo, proximo from sequencias where codempresa = '1' and tabela = ?");
    q.bind(0, tabela);
    q.execute();
    if (!q.next())
        return {};
    return {q.asString("CAMPO"), q.asString("PROXIMO")};
}

} // namespace

class TstSequencias : public QObject {
    Q_OBJECT

private slots:
    void casos_data();
    void casos();
    void tabelaDesconhecidaRecusada();
    void conflitoDeTravaTentaDeNovo();
    void conflitoPersistenteDaErro();
    void erroSemConflitoNaoRepete();
    void contadorCriadoPorOutraEstacao();
    void duasEstacoesIntercaladas();
    void duasEstacoesEmParalelo();
};

void TstSequencias::casos_data() {
    QTest::addColumn<QStringList>("chavesExistentes"); // CODPESSOA of company "1"
    QTest::addColumn<QStringList>("chavesOutraEmpresa");
    QTest::addColumn<QString>("contadorInicial"); // empty: no counter row
    QTest::addColumn<QStringList>("esperados");

    QTest::newRow("tabela vazia sem contador")
        << QStringList{} << QStringList{} << "" << QStringList{"1", "2"};
    QTest::newRow("chaves ate 57 sem contador")
        << QStringList{"3", "57", "12"} << QStringList{} << "" << QStringList{"58", "59"};
    QTest::newRow("99 e 100: maior numerico, nao texto")
        << QStringList{"99", "100"} << QStringList{} << "" << QStringList{"101"};
    QTest::newRow("outra empresa nao conta") << QStringList{} << QStringList{"500"} << "" << QStringList{"1"};
    QTest::newRow("contador existente manda")
        << QStringList{"57"} << QStringList{} << "41" << QStringList{"42", "43"};
    QTest::newRow("contador alem de 32 bits")
        << QStringList{} << QStringList{} << "4294967296" << QStringList{"4294967297"};
}

void TstSequencias::casos() {
    QFETCH(QStringList, chavesExistentes);
    QFETCH(QStringList, chavesOutraEmpresa);
    QFETCH(QString, contadorInicial);
    QFETCH(QStringList, esperados);

    TestDatabase base;
    for (const QString& k : chavesExistentes)
        insereTexto(base.conexao(), "insert into pessoas (codempresa, codpessoa) values ('1', ?)", {k});
    for (const QString& k : chavesOutraEmpresa)
        insereTexto(base.conexao(), "insert into pessoas (codempresa, codpessoa) values ('2', ?)", {k});
    if (!contadorInicial.isEmpty())
        insereTexto(base.conexao(),
                    "insert into sequencias (codempresa, tabela, campo, proximo) values ('1', 'PESSOAS', "
                    "'CODPESSOA', ?)",
                    {contadorInicial});

    TDM dm;
    dm.AbreConexoes(base.params());
    sessao().CodEmpresa = "1";
    QStringList obtidos;
    for (int i = 0; i < esperados.size(); ++i)
        obtidos << dm.ProximoCodigo("PESSOAS");
    sessao().limpa();

    QCOMPARE(obtidos, esperados);
    // The counter row holds the key handed out last, with the table's key column.
    QCOMPARE(contador(base.conexao(), "PESSOAS"), qMakePair(QString("CODPESSOA"), esperados.last()));
    QVERIFY(!dm.TransSequencia().isActive());
}

void TstSequencias::tabelaDesconhecidaRecusada() {
    TestDatabase base;
    TDM dm;
    dm.AbreConexoes(base.params());
    sessao().CodEmpresa = "1";

    for (const QString& tabela : {QString("TEMP_REL"), QString("PESSOAS WHERE 1=1 --"), QString("")}) {
        try {
            dm.ProximoCodigo(tabela);
            QFAIL(qPrintable("accepted " + tabela));
        } catch (const db::Error& e) {
            QVERIFY2(e.message().startsWith("Erro ao gerar sequência da tabela "), qPrintable(e.message()));
        }
    }
    // Nothing was written, and the known tables still work (names are taken in capitals).
    QCOMPARE(contador(base.conexao(), "TEMP_REL"), qMakePair(QString(), QString()));
    QCOMPARE(dm.ProximoCodigo("conta"), QString("1"));
    QCOMPARE(contador(base.conexao(), "CONTA"), qMakePair(QString("IDCONTA"), QString("1")));

    QCOMPARE(CampoChaveTabela("OPS_LIQUIDACAO"), QString("CODOPLIQUIDACAO"));
    QCOMPARE(CampoChaveTabela("QUALQUER"), QString("CODIGO"));
    QVERIFY(!TabelasComSequencia().contains("QUALQUER"));

    // The tables the counters accept have their key column in the baseline (a first draw reads
    // the largest key); a table the baseline lacks (FINO) is not one of them.
    QVERIFY(!TabelasComSequencia().contains("FINO"));
    QStringList existentes;
    {
        db::Transaction t(base.conexao());
        db::Query q(t, "select trim(rdb$relation_name) as nome from rdb$relations");
        q.execute();
        while (q.next())
            existentes << q.asString("NOME");
        t.commit();
    }
    for (const QString& tabela : TabelasComSequencia())
        if (existentes.contains(tabela))
            QCOMPARE(dm.ProximoCodigo(tabela), tabela == "CONTA" ? QString("2") : QString("1"));
    sessao().limpa();
}

void TstSequencias::conflitoDeTravaTentaDeNovo() {
    TestDatabase base;
    insereTexto(
        base.conexao(),
        "insert into sequencias (codempresa, tabela, campo, proximo) values ('1', 'CONTA', 'IDCONTA', ?)",
        {"10"});

    // Another workstation raised the counter and has not committed yet.
    db::Connection outra;
    outra.open(base.params());
    db::Transaction transOutra(outra);
    db::Query upd(transOutra,
                  "update sequencias set proximo = '11' where codempresa = '1' and tabela = 'CONTA'");
    upd.execute();

    db::Connection con;
    con.open(base.params());
    db::Transaction trans(con);
    GeradorSequencia gerador(trans);
    QList<int> tentativas;
    gerador.esperaEntreTentativas = [&](int n) {
        tentativas << n;
        if (n == 2)
            transOutra.commit();
        return 1;
    };
    QCOMPARE(gerador.proximoCodigo("CONTA", "1"), QString("12"));
    QCOMPARE(tentativas, (QList<int>{1, 2}));
}

void TstSequencias::conflitoPersistenteDaErro() {
    TestDatabase base;
    insereTexto(
        base.conexao(),
        "insert into sequencias (codempresa, tabela, campo, proximo) values ('1', 'CONTA', 'IDCONTA', ?)",
        {"10"});
    db::Connection outra;
    outra.open(base.params());
    db::Transaction transOutra(outra);
    db::Query upd(transOutra,
                  "update sequencias set proximo = '11' where codempresa = '1' and tabela = 'CONTA'");
    upd.execute();

    db::Connection con;
    con.open(base.params());
    db::Transaction trans(con);
    GeradorSequencia gerador(trans);
    // The waits are counted, not slept: each stands for half a second, so the drawer gives up
    // once about LimiteEsperaMs have passed, not after a fixed number of quick tries.
    int esperas = 0;
    gerador.esperaEntreTentativas = [&](int) {
        ++esperas;
        return 500;
    };
    try {
        gerador.proximoCodigo("CONTA", "1");
        QFAIL("a held counter row gave a key");
    } catch (const db::Error& e) {
        QVERIFY2(e.message().startsWith("Erro ao gerar sequência da tabela CONTA: "),
                 qPrintable(e.message()));
        QVERIFY(e.isLockConflict());
    }
    QCOMPARE(esperas, GeradorSequencia::LimiteEsperaMs / 500);
    QVERIFY(!trans.isActive());

    // Once the other workstation is done, the same drawer goes on from its value.
    transOutra.rollback();
    QCOMPARE(gerador.proximoCodigo("CONTA", "1"), QString("11"));
}

void TstSequencias::erroSemConflitoNaoRepete() {
    // A counter row someone corrected by hand into something that is no number: the failed step's
    // message is reported at once, nothing is retried and the counter stays as it was.
    TestDatabase base;
    insereTexto(
        base.conexao(),
        "insert into sequencias (codempresa, tabela, campo, proximo) values ('1', 'CONTA', 'IDCONTA', ?)",
        {"12A"});

    db::Connection con;
    con.open(base.params());
    db::Transaction trans(con);
    GeradorSequencia gerador(trans);
    int esperas = 0;
    gerador.esperaEntreTentativas = [&](int) { return ++esperas; };
    try {
        gerador.proximoCodigo("CONTA", "1");
        QFAIL("a counter that is no number gave a key");
    } catch (const db::Error& e) {
        QVERIFY2(e.message().startsWith("Erro ao gerar sequência da tabela CONTA: "),
                 qPrintable(e.message()));
        QVERIFY(e.message().size() > QString("Erro ao gerar sequência da tabela CONTA: ").size());
        QVERIFY(!e.isLockConflict());
    }
    QCOMPARE(esperas, 0);
    QVERIFY(!trans.isActive());
    QCOMPARE(contador(base.conexao(), "CONTA"), qMakePair(QString("IDCONTA"), QString("12A")));
}

void TstSequencias::contadorCriadoPorOutraEstacao() {
    TestDatabase base;
    // Another workstation is creating the counter row (not committed yet): our update sees no row,
    // our insert clashes with its row; once it commits, the retry raises its counter.
    db::Connection outra;
    outra.open(base.params());
    db::Transaction transOutra(outra);
    db::Query ins(transOutra, "insert into sequencias (codempresa, tabela, campo, proximo)"
                              " values ('1', 'OPS', 'CODOPS', '30')");
    ins.execute();

    db::Connection con;
    con.open(base.params());
    db::Transaction trans(con);
    GeradorSequencia gerador(trans);
    int esperas = 0;
    gerador.esperaEntreTentativas = [&](int) {
        if (++esperas == 1)
            transOutra.commit();
        return 1;
    };
    QCOMPARE(gerador.proximoCodigo("OPS", "1"), QString("31"));
    QCOMPARE(esperas, 1);
}

void TstSequencias::duasEstacoesIntercaladas() {
    TestDatabase base;
    TDM primeira;
    TDM segunda;
    primeira.AbreConexoes(base.params());
    segunda.AbreConexoes(base.params());
    sessao().CodEmpresa = "1";

    QSet<QString> chaves;
    for (int i = 0; i < 100; ++i) {
        chaves.insert(primeira.ProximoCodigo("CONTA"));
        chaves.insert(segunda.ProximoCodigo("CONTA"));
    }
    sessao().limpa();
    QCOMPARE(chaves.size(), 200);
    for (int i = 1; i <= 200; ++i)
        QVERIFY(chaves.contains(QString::number(i)));
}

void TstSequencias::duasEstacoesEmParalelo() {
    TestDatabase base;
    const db::ConnectionParams params = base.params();

    // Two workstations drawing at the same time, the counter row created by whichever comes first.
    QStringList chaves[2];
    QString erros[2];
    auto trabalho = [&](int n) {
        try {
            db::Connection con;
            con.open(params);
            db::Transaction trans(con);
            GeradorSequencia gerador(trans);
            for (int i = 0; i < 100; ++i)
                chaves[n] << gerador.proximoCodigo("PESSOAS", "1");
        } catch (const std::exception& e) {
            erros[n] = QString::fromUtf8(e.what());
        }
    };
    std::unique_ptr<QThread> a(QThread::create(trabalho, 0));
    std::unique_ptr<QThread> b(QThread::create(trabalho, 1));
    a->start();
    b->start();
    QVERIFY(a->wait(120000));
    QVERIFY(b->wait(120000));
    QCOMPARE(erros[0], QString());
    QCOMPARE(erros[1], QString());

    QSet<QString> todas;
    for (const auto& lista : chaves)
        for (const QString& k : lista)
            todas.insert(k);
    QCOMPARE(todas.size(), 200);
    QVERIFY(todas.contains("1") && todas.contains("200"));
}

QTEST_GUILESS_MAIN(TstSequencias)
#include "tst_sequencias.moc"
