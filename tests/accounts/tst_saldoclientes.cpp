// The client balances and the account reckoning against a real database: the date cut, the linked
// gold account, the excluded codes, the "≠ 0" filter, the closing kind, the totals and the split;
// the reckoning's period, its totals against the rows and the accounts without money postings.

#include "accounts/saldoclientes.h"
#include "accounts/uapuracaocontas.h"
#include "core/ui/urelatorio.h"
#include "accounts/ucontaclientes.h"
#include "core/mensagens.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "support/scriptedmensagens.h"
#include "core/buscapessoa.h"
#include "core/memdataset.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Parses the fixture's decimal text, such as "0.50" in a posting, into the Decimal that the
// columns and totals compare against.
Decimal dec(const QString& s) {
    return Decimal::fromString(s);
}

// Renders a cell for the expected strings. Null becomes "-". A Decimal is normalized, so a stored
// 70.00 reads "70" and 0.50 reads "0.5". Any other value gives its trimmed text. Client 12 has no
// postings, so its row reads "12 - - -".
QString txt(const db::Value& v) {
    if (db::isNull(v))
        return QStringLiteral("-");
    if (const auto* d = std::get_if<Decimal>(&v))
        return d->normalized().toString();
    return db::textoDe(v).trimmed();
}

// Extracts the PDF's text with the external pdftotext tool, keeping the layout and writing to
// stdout ("-"). It waits at most 30 seconds and returns whatever was read. The output is empty if
// the tool is missing or fails, and the report checks then fail on the absent text.
QString pdftotext(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TstSaldoClientes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void linhas_data();
    void linhas();
    void totais();
    void apuracao_data();
    void apuracao();
    void mesDe();
    void relatorios();

private:
    // Owned by the test: created in initTestCase and deleted in cleanupTestCase. Every helper and
    // test runs on its connection.
    TestDatabase* base_ = nullptr;
    // The last idconta handed out. lanca pre-increments it, so the fixture postings get ids 1, 2,
    // 3… in insertion order and none repeats.
    int id_ = 0;
    // Empty tipo2 or ouro are stored as SQL null. ouro is the code of the linked gold account.
    void pessoa(const QString& emp, const QString& cod, const QString& tipo, const QString& nome,
                const QString& tipo2 = {}, const QString& ouro = {});
    void lanca(const QString& emp, const QString& data, const QString& codigo, const QString& t1,
               const QString& t2, const QString& t3, const QString& valor, const QString& fino);
    // Runs the balance search and formats each row as "code real gold own-gold". The totals are
    // copied out only when t is given.
    QStringList busca(const FiltroSaldoClientes& f, TotaisSaldoClientes* t = nullptr);
};

void TstSaldoClientes::pessoa(const QString& emp, const QString& cod, const QString& tipo, const QString& nome,
                              const QString& tipo2, const QString& ouro) {
    // Each row is inserted and committed in its own transaction, so later transactions see it.
    db::Transaction t(base_->conexao());
    db::Query q(t, "insert into pessoas (codempresa, codpessoa, tipo, nome, status, tipo2, fornecedor_codpessoa)"
                   " values (:e, :c, :t, :n, 'A', :t2, :o)");
    q.bind("e", emp).bind("c", cod).bind("t", tipo).bind("n", nome);
    // Empty text maps to db::Value{} (null), not to an empty string.
    q.bind("t2", tipo2.isEmpty() ? db::Value{} : db::Value(tipo2));
    q.bind("o", ouro.isEmpty() ? db::Value{} : db::Value(ouro));
    q.execute();
    t.commit();
}

void TstSaldoClientes::lanca(const QString& emp, const QString& data, const QString& codigo, const QString& t1,
                             const QString& t2, const QString& t3, const QString& valor, const QString& fino) {
    db::Transaction t(base_->conexao());
    // tipo4 is always 'C' and estornado always 'N', so every fixture posting has the same fourth
    // kind and none is marked reversed.
    db::Query q(t, "insert into conta (codempresa, idconta, data, codigo, tipo1, tipo2, tipo3, tipo4, valor, fino,"
                   " estornado) values (:e, :i, :d, :c, :t1, :t2, :t3, 'C', :v, :f, 'N')");
    // The date is parsed as ISO yyyy-MM-dd.
    q.bind("e", emp).bind("i", QString::number(++id_)).bind("d", QDate::fromString(data, Qt::ISODate));
    q.bind("c", codigo).bind("t1", t1).bind("t2", t2).bind("t3", t3).bind("v", dec(valor)).bind("f", dec(fino));
    q.execute();
    t.commit();
}

void TstSaldoClientes::initTestCase() {
    base_ = new TestDatabase;
    // Clients in company 1 carry tipo2 '1' or '2', which the closing-kind rows split on. Client 11
    // is linked through fornecedor_codpessoa to gold account 50.
    pessoa("1", "10", "C", "ANA", "2");
    pessoa("1", "11", "C", "BRUNO", "1", "50");
    pessoa("1", "50", "G", "OURO BRUNO");
    pessoa("1", "12", "C", "CARLA", "2");
    pessoa("1", "13", "C", "DIEGO", "2");
    pessoa("1", "14", "C", "EVA", "1");
    pessoa("1", "15", "C", "FABIO", "2");
    // Type 'D' persons 60–63 are the ones the reckoning rows list. The type 'C' and 'G' persons
    // never appear there.
    pessoa("1", "60", "D", "ENERGIA");
    pessoa("1", "61", "D", "ALUGUEL");
    pessoa("1", "62", "D", "SEM DINHEIRO");
    pessoa("1", "63", "D", "ZERADA");
    // Same code 10 in company 2, to show that the company filter keeps it out.
    pessoa("2", "10", "C", "ANA OUTRA EMPRESA", "2");

    // Client 10 up to the cut: 100 − 30 = 70 real, and 1.00 − 0.50 = 0.5 gold.
    lanca("1", "2024-03-01", "10", "C", "R", "C", "100.00", "1.00");
    lanca("1", "2024-03-10", "10", "D", "R", "C", "30.00", "0.50"); // on "Data Caixa": in
    lanca("1", "2024-03-11", "10", "C", "R", "C", "1000.00", "0");  // the day after: out
    lanca("1", "2024-03-01", "11", "D", "R", "C", "50.00", "2.00"); // the client's own gold -2
    lanca("1", "2024-03-02", "50", "C", "O", "G", "0", "7.00");     // the linked account's +7
    lanca("1", "2024-03-02", "13", "C", "R", "C", "5.00", "0");
    lanca("1", "2024-03-02", "14", "C", "R", "C", "6.00", "0");
    lanca("1", "2024-03-03", "15", "C", "R", "C", "20.00", "0");
    lanca("1", "2024-03-04", "15", "D", "R", "C", "20.00", "0");    // FABIO: zero balance
    lanca("1", "2024-03-02", "10", "C", "R", "A", "777.00", "0");   // another kind: not the client's
    lanca("2", "2024-03-02", "10", "C", "R", "C", "9999.00", "0");  // another company

    // Account 60 in March: a 10 credit against a 150 debit gives −140 real, and its 1.50 gold
    // credit gives the 1.5 gold balance.
    lanca("1", "2024-03-05", "60", "D", "R", "C", "150.00", "0");
    lanca("1", "2024-03-06", "60", "C", "R", "C", "10.00", "1.50");
    lanca("1", "2024-04-01", "60", "D", "R", "C", "99.00", "0");    // next month
    lanca("1", "2024-03-07", "61", "D", "R", "C", "1200.00", "0");
    lanca("1", "2024-03-07", "62", "C", "O", "C", "0", "3.00");     // gold only: absent
    // Account 63 nets to zero, so it is kept unless the ≠ 0 filter is on.
    lanca("1", "2024-03-08", "63", "C", "R", "C", "40.00", "0");
    lanca("1", "2024-03-09", "63", "D", "R", "C", "40.00", "0");
}

void TstSaldoClientes::cleanupTestCase() {
    delete base_;
}

QStringList TstSaldoClientes::busca(const FiltroSaldoClientes& f, TotaisSaldoClientes* t) {
    db::Transaction tr(base_->conexao());
    MemDataSet ds;
    // The search fills ds and returns the totals in one call. The transaction is committed only
    // after it returns.
    const TotaisSaldoClientes r = SaldoClientes::Busca(tr, ds, f);
    tr.commit();
    if (t)
        *t = r;
    QStringList out;
    for (int i = 0; i < ds.count(); ++i)
        out << QStringLiteral("%1 %2 %3 %4").arg(txt(ds.valor(i, "CODPESSOA")), txt(ds.valor(i, "SALDOREAL")),
                                                 txt(ds.valor(i, "SALDOFINO")), txt(ds.valor(i, "SALDOFINOCLIENTE")));
    return out;
}

void TstSaldoClientes::linhas_data() {
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("excluidas");
    QTest::addColumn<QString>("remessa");
    QTest::addColumn<int>("fechamento");
    QTest::addColumn<bool>("difZero");
    QTest::addColumn<QStringList>("esperado");
    // "code real gold own-gold": BRUNO shows the linked account's gold, his own in SALDOFINOCLIENTE.
    QTest::newRow("data caixa") << "2024-03-10" << "" << "" << 0 << false
                                << QStringList{"10 70 0.5 0.5", "11 -50 7 -2", "12 - - -", "13 5 0 0",
                                               "14 6 0 0", "15 0 0 0"};
    // With no date every posting counts, so client 10 also gets the 1000.00 of 11 March: 70 + 1000
    // = 1070.
    QTest::newRow("sem data") << "" << "" << "" << 0 << false
                              << QStringList{"10 1070 0.5 0.5", "11 -50 7 -2", "12 - - -", "13 5 0 0",
                                             "14 6 0 0", "15 0 0 0"};
    // A cut before the first posting leaves only nulls and zeros. The ≠ 0 filter removes all of
    // them, so no row remains.
    QTest::newRow("antes de tudo") << "2024-02-01" << "" << "" << 0 << true << QStringList{};
    // A quoted entry and one that holds a quote inside: the latter is dropped, never reaches SQL.
    QTest::newRow("excluidas") << "2024-03-10" << "'13', 1' OR '1'='1" << "14" << 0 << false
                               << QStringList{"10 70 0.5 0.5", "11 -50 7 -2", "12 - - -", "15 0 0 0"};
    // Drops client 12 (no postings, null balances) and client 15 (20 − 20 = 0).
    QTest::newRow("diferente de zero") << "2024-03-10" << "" << "" << 0 << true
                                       << QStringList{"10 70 0.5 0.5", "11 -50 7 -2", "13 5 0 0", "14 6 0 0"};
    // Closing kind 1 keeps exactly the clients with tipo2 '2' (10, 12, 13, 15). Kind 2 keeps those
    // with tipo2 '1' (11, 14). Kind 0 keeps all of them.
    QTest::newRow("real") << "2024-03-10" << "" << "" << 1 << false
                          << QStringList{"10 70 0.5 0.5", "12 - - -", "13 5 0 0", "15 0 0 0"};
    QTest::newRow("ouro") << "2024-03-10" << "" << "" << 2 << false << QStringList{"11 -50 7 -2", "14 6 0 0"};
}

void TstSaldoClientes::linhas() {
    QFETCH(QString, data);
    QFETCH(QString, excluidas);
    QFETCH(QString, remessa);
    QFETCH(int, fechamento);
    QFETCH(bool, difZero);
    QFETCH(QStringList, esperado);
    FiltroSaldoClientes f;
    f.codEmpresa = "1";
    // An empty string gives an invalid QDate, which the "sem data" row relies on to mean no cut.
    f.dataCaixa = QDate::fromString(data, Qt::ISODate);
    f.contasExcluidas = CodigosContaLista(excluidas);
    f.contasRemessaOuro = CodigosContaLista(remessa);
    // The int column is cast straight to the enum, using 0, 1 and 2 as in the rows above.
    f.fechamento = TipoFechamento(fechamento);
    f.somenteDiferenteZero = difZero;
    QCOMPARE(busca(f), esperado);
}

void TstSaldoClientes::totais() {
    FiltroSaldoClientes f;
    f.codEmpresa = "1";
    f.dataCaixa = QDate(2024, 3, 10);
    TotaisSaldoClientes t;
    busca(f, &t);
    QCOMPARE(t.saldoReal, dec("31"));      // 70 - 50 + 5 + 6 + 0
    QCOMPARE(t.creditoReal, dec("131"));   // 100 + 5 + 6 + 20
    QCOMPARE(t.debitoReal, dec("100"));    // 30 + 50 + 20
    QCOMPARE(t.saldoFino, dec("7.5"));     // the linked gold, not BRUNO's own -2
    // 1 is client 10's 1.00 gold credit, and 2.5 is its 0.50 plus client 11's own 2.00 debit. The
    // gold credit and debit totals thus follow the clients' own postings, while saldoFino takes
    // the linked account.
    QCOMPARE(t.creditoFino, dec("1"));
    QCOMPARE(t.debitoFino, dec("2.5"));
    // 81 sums the positive real balances (70 + 5 + 6). The gold pair splits the gold balances the
    // same way: 0.5 + 7 on the positive side and none negative.
    QCOMPARE(t.clienteCreditoReal, dec("81"));
    QCOMPARE(t.clienteDebitoReal, dec("50")); // absolute value of the negative balance
    QCOMPARE(t.clienteCreditoFino, dec("7.5"));
    QCOMPARE(t.clienteDebitoFino, dec("0"));
}

void TstSaldoClientes::apuracao_data() {
    QTest::addColumn<QString>("inicio");
    QTest::addColumn<QString>("fim");
    QTest::addColumn<bool>("difZero");
    QTest::addColumn<QStringList>("esperado");
    // "code credit debit balance gold-balance", numeric order of the code.
    QTest::newRow("marco") << "2024-03-01" << "2024-03-31" << false
                           << QStringList{"60 10 150 -140 1.5", "61 0 1200 -1200 0", "63 40 40 0 0"};
    // Without dates the April 99.00 counts too: 150 + 99 = 249 debit, and 10 − 249 = −239.
    QTest::newRow("sem datas") << "" << "" << false
                               << QStringList{"60 10 249 -239 1.5", "61 0 1200 -1200 0", "63 40 40 0 0"};
    // Only account 63 nets to zero, so only it is dropped.
    QTest::newRow("diferente de zero") << "2024-03-01" << "2024-03-31" << true
                                       << QStringList{"60 10 150 -140 1.5", "61 0 1200 -1200 0"};
    // A period with no postings yields no rows. The totals checks below then compare against sums
    // of empty columns.
    QTest::newRow("vazio") << "2025-01-01" << "2025-01-31" << false << QStringList{};
}

void TstSaldoClientes::apuracao() {
    QFETCH(QString, inicio);
    QFETCH(QString, fim);
    QFETCH(bool, difZero);
    QFETCH(QStringList, esperado);
    FiltroApuracao f;
    f.codEmpresa = "1";
    f.inicio = QDate::fromString(inicio, Qt::ISODate);
    f.fim = QDate::fromString(fim, Qt::ISODate);
    f.somenteDiferenteZero = difZero;
    db::Transaction tr(base_->conexao());
    MemDataSet ds;
    const TotaisApuracao t = ApuracaoContas::Busca(tr, ds, f);
    tr.commit();
    QStringList out;
    for (int i = 0; i < ds.count(); ++i)
        out << QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(txt(ds.valor(i, "CODPESSOA")), txt(ds.valor(i, "CREDITOREAL")), txt(ds.valor(i, "DEBITOREAL")),
                        txt(ds.valor(i, "SALDOREAL")), txt(ds.valor(i, "SALDOFINO")));
    QCOMPARE(out, esperado);
    // The totals equal the column sums of the rows.
    const auto col = [&](const char* c) { return ds.soma(ds.campoObrigatorio(c)); };
    QCOMPARE(t.creditoReal, col("CREDITOREAL"));
    QCOMPARE(t.debitoReal, col("DEBITOREAL"));
    QCOMPARE(t.creditoFino, col("CREDITOFINO"));
    QCOMPARE(t.debitoFino, col("DEBITOFINO"));
    QCOMPARE(t.saldoReal, col("SALDOREAL"));
    QCOMPARE(t.saldoFino, col("SALDOFINO"));
    // This also holds for the empty period, so the dataset gets indices whatever its row count.
    QVERIFY(!ds.indices().empty());
}

void TstSaldoClientes::mesDe() {
    // 2024 is a leap year, so the month of 14 February ends on the 29th.
    const auto m = ApuracaoContas::MesDe(QDate(2024, 2, 14));
    QCOMPARE(m.first, QDate(2024, 2, 1));
    QCOMPARE(m.second, QDate(2024, 2, 29));
}

void TstSaldoClientes::relatorios() {
    QTemporaryDir pasta;
    TDM dm;
    // The data module opens connections with the test database's parameters and loads company 1's
    // parameters before any report runs.
    dm.AbreConexoes(base_->params());
    dm.AbreParametros("1");
    Sessao& s = sessao();
    s.limpa();
    s.CodEmpresa = "1";
    s.NomeUsuario = "MARIA";
    // Output paths sit inside the temporary directory, so generated files go away with it. Layouts
    // come from the source tree named by TARVO_SOURCE_DIR.
    s.PastaSistema = pasta.path() + "/";
    s.PastaPDF = pasta.path() + "/PDF";
    s.PastaLayouts = qEnvironmentVariable("TARVO_SOURCE_DIR") + "/layouts/";
    s.DataDigitacao = QDate(2024, 3, 10);
    ScriptedMensagens msg;
    // While inst lives, messages go to the scripted collector, so msg.ultimo() below can read the
    // warning.
    MensagensInstaladas inst(msg);

    FiltroSaldoClientes f;
    f.codEmpresa = "1";
    f.dataCaixa = QDate(2024, 3, 10);
    MemDataSet ds;
    // One transaction serves both searches and is committed only after the reckoning search.
    db::Transaction tr(base_->conexao());
    const TotaisSaldoClientes t = SaldoClientes::Busca(tr, ds, f);
    OpcoesExtratoGeralClientes o;
    o.dataCaixa = "10/03/2024";
    o.tipoFechamento = "Todos";
    const QString pdf = pasta.path() + "/geral.pdf";
    QVERIFY(ImprimeExtratoGeralClientes(ds, t, o, {}, pdf));
    const QString texto = pdftotext(pdf);
    QVERIFY2(texto.contains("Extrato Geral de Clientes"), qPrintable(texto));
    QVERIFY(texto.contains("BRUNO"));
    // Amounts print in Brazilian format, with comma decimals and dot thousands.
    QVERIFY(texto.contains("-50,00"));
    // The footer totals match the totals test: 31 real and 7.5 gold.
    QVERIFY(texto.contains("Saldo Real: 31,00"));
    QVERIFY(texto.contains("Saldo Fino: 7,50"));
    QVERIFY(texto.contains("10/03/2024"));
    QVERIFY(texto.contains("Página 1 / 1"));

    // WhatsApp: the PDF is named by its prefix in PastaPDF and handed on.
    o.whatsApp = true;
    QString enviado;
    // No path is passed here. The callback receives the file the routine wrote, and that file must
    // exist.
    QVERIFY(ImprimeExtratoGeralClientes(ds, t, o, [&](const QString& p) { enviado = p; }));
    QVERIFY2(QFileInfo(enviado).fileName().startsWith("SALDO_GERAL_CLIENTES_"), qPrintable(enviado));
    QVERIFY(QFileInfo::exists(enviado));

    // Nothing to print.
    MemDataSet vazio;
    // o still has whatsApp set. With an empty dataset the call returns false and shows a warning
    // titled "Atenção".
    QVERIFY(!ImprimeExtratoGeralClientes(vazio, t, o, {}, pdf));
    QVERIFY(msg.ultimo().texto.endsWith("Não existem dados filtrados para emitir extrato"));
    QCOMPARE(msg.ultimo().titulo, QString("Atenção"));

    FiltroApuracao fa;
    fa.codEmpresa = "1";
    fa.inicio = QDate(2024, 3, 1);
    fa.fim = QDate(2024, 3, 31);
    MemDataSet da;
    ApuracaoContas::Busca(tr, da, fa);
    tr.commit();
    const QString pdf2 = pasta.path() + "/apuracao.pdf";
    QVERIFY(ImprimeApuracaoContas(da, fa.inicio, fa.fim, pdf2));
    const QString t2 = pdftotext(pdf2);
    QVERIFY2(t2.contains("Apuração de Contas"), qPrintable(t2));
    QVERIFY(t2.contains("ALUGUEL"));
    QVERIFY(t2.contains("1.200,00"));
    // −140 for account 60, −1200 for account 61 and 0 for account 63 sum to −1340.
    QVERIFY(t2.contains("Saldo Real: -1.340,00"));
    QVERIFY(t2.contains("01/03/2024 a 31/03/2024"));
    // "Extrato" without a file: "ADMIN" gets the layout editor and nothing after it; anyone else
    // the preview.
    int previews = 0, edicoes = 0;
    // Returns the output pair then in force. It is restored below so the counting handlers do not
    // outlive this test.
    const SaidaRelatorio anterior = InstalaSaidaRelatorio(
        {[&](const RenderedDocument&) { ++previews; }, [&](Report&, const QString&) { ++edicoes; }});
    s.NomeUsuario = "ADMIN";
    QVERIFY(!ImprimeApuracaoContas(da, fa.inicio, fa.fim));
    QCOMPARE(edicoes, 1);
    QCOMPARE(previews, 0);
    s.NomeUsuario = "MARIA";
    QVERIFY(ImprimeApuracaoContas(da, fa.inicio, fa.fim));
    QCOMPARE(edicoes, 1);
    QCOMPARE(previews, 1);
    // Restores the previous output, and the next line clears the session, undoing the global state
    // set in this test.
    InstalaSaidaRelatorio(anterior);
    s.limpa();
}

QTEST_MAIN(TstSaldoClientes)
#include "tst_saldoclientes.moc"
