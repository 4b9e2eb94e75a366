// Postings by typing date against a real database: each "Tipo data" item against postings typed on,
// before and after their date; the user chosen by login while that login exists in another
// company; the client and kind filters; the report written to PDF.

#include "accounts/lancamentosdata.h"
#include "accounts/urelcontalancdata.h"
#include "core/memdataset.h"
#include "core/mensagens.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs the external pdftotext tool with -layout and "-" as output, so the text goes to standard
// output; it waits up to 30 seconds and returns that output as UTF-8. If the tool is absent or
// fails, the result is empty, the text checks in relatorio fail, and QVERIFY2 prints what was
// read.
QString pdftotext(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TstLancamentosData : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void filtros_data();
    void filtros();
    void usuarios();
    void relatorio();

private:
    // Created in initTestCase and deleted in cleanupTestCase. Every helper and test reaches the
    // database through it, so the rows inserted once are shared by all tests.
    TestDatabase* base_ = nullptr;
    void lanca(const QString& emp, const QString& id, const QString& data, const QString& digitacao,
               const QString& usuario, const QString& tipo3, const QString& codigo);
    QString ids(const FiltroLancamentosData& f, MemDataSet* ds = nullptr);
};

// Inserts one posting in its own committed transaction, with tipo1 'C', tipo2 'R', tipo4 'C',
// value 1234.56 and history "LANC " plus the id. data is the posting date and digitacao the typing
// date, both as ISO strings.
void TstLancamentosData::lanca(const QString& emp, const QString& id, const QString& data, const QString& digitacao,
                               const QString& usuario, const QString& tipo3, const QString& codigo) {
    db::Transaction t(base_->conexao());
    db::Query q(t, "insert into conta (codempresa, idconta, data, datadigitacao, codusuario, codigo, tipo1, tipo2,"
                   " tipo3, tipo4, valor, fino, historico) values (:e, :i, :d, :dd, :u, :c, 'C', 'R', :t3, 'C',"
                   " 1234.56, 0, :h)");
    q.bind("e", emp).bind("i", id).bind("d", QDate::fromString(data, Qt::ISODate));
    q.bind("dd", QDate::fromString(digitacao, Qt::ISODate)).bind("u", usuario).bind("c", codigo);
    q.bind("t3", tipo3).bind("h", QStringLiteral("LANC ") + id);
    q.execute();
    t.commit();
}

void TstLancamentosData::initTestCase() {
    base_ = new TestDatabase;
    base_->executa("insert into usuario (codempresa, codusuario, usuario, ativo) values ('1', '1', 'JOAO', 'S')");
    base_->executa("insert into usuario (codempresa, codusuario, usuario, ativo) values ('1', '2', 'MARIA', 'S')");
    base_->executa("insert into usuario (codempresa, codusuario, usuario, ativo) values ('1', '3', 'VELHO', 'N')");
    // The same login in another company: a subquery without the company would find two rows.
    base_->executa("insert into usuario (codempresa, codusuario, usuario, ativo) values ('2', '7', 'MARIA', 'S')");
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status) values ('1', '10', 'C', 'ANA', '2')");
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status) values ('1', '20', 'F', 'BETO', '2')");
    lanca("1", "1", "2024-03-10", "2024-03-10", "1", "C", "10"); // typed on its day
    lanca("1", "2", "2024-03-12", "2024-03-10", "2", "F", "20"); // dated after the day it was typed
    lanca("1", "3", "2024-03-08", "2024-03-11", "2", "C", "10"); // dated before the day it was typed
    lanca("1", "4", "2024-03-01", "2024-04-02", "1", "C", "10"); // typed after the range
    lanca("2", "5", "2024-03-01", "2024-03-10", "7", "C", "10"); // another company
}

void TstLancamentosData::cleanupTestCase() {
    delete base_;
}

// Runs the search in a committed transaction and returns the IDCONTA values joined with commas, so
// each expected string also fixes the row order. When ds is given, the rows stay in it for the
// caller; otherwise a local set is filled and dropped. No rows gives an empty string.
QString TstLancamentosData::ids(const FiltroLancamentosData& f, MemDataSet* ds) {
    db::Transaction t(base_->conexao());
    MemDataSet local;
    MemDataSet& d = ds ? *ds : local;
    LancamentosPorData::Busca(t, d, f);
    t.commit();
    QStringList r;
    for (int i = 0; i < d.count(); ++i)
        r << db::textoDe(d.valor(i, "IDCONTA")).trimmed();
    return r.join(u',');
}

// Worked against the March range: posting 4 is dated 1 March but typed 2 April, so it drops out of
// every row, which shows the range applies to the typing date; posting 5 is in company 2. With
// "<>", posting 1 (dated on the day it was typed) drops, leaving 2 and 3.
void TstLancamentosData::filtros_data() {
    QTest::addColumn<int>("tipoData");
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<QString>("tipo3");
    QTest::addColumn<QString>("cliente");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("<>") << 0 << "" << "" << "" << "2,3";
    QTest::newRow(">> posting after typing") << 1 << "" << "" << "" << "2";
    QTest::newRow("<< posting before typing") << 2 << "" << "" << "" << "3";
    QTest::newRow("empty item: all, by typing date") << 3 << "" << "" << "" << "1,2,3";
    // MARIA is code 2 in company 1 and code 7 in company 2; only postings 2 and 3 (code 2) come
    // back, and posting 5 stays out.
    QTest::newRow("user by login") << 3 << "MARIA" << "" << "" << "2,3";
    QTest::newRow("user with no postings") << 3 << "VELHO" << "" << "" << "";
    QTest::newRow("kind F") << 3 << "" << "F" << "" << "2";
    // Kind C removes posting 2, which is kind F, from the "<>" result 2,3.
    QTest::newRow("kind C, <>") << 0 << "" << "C" << "" << "3";
    // Client 10 owns postings 1, 3 and 4, but 4 was typed outside the range.
    QTest::newRow("client") << 3 << "" << "" << "10" << "1,3";
}

void TstLancamentosData::filtros() {
    QFETCH(int, tipoData);
    QFETCH(QString, usuario);
    QFETCH(QString, tipo3);
    QFETCH(QString, cliente);
    QFETCH(QString, esperado);
    FiltroLancamentosData f;
    f.codEmpresa = "1";
    f.inicio = QDate(2024, 3, 1);
    f.fim = QDate(2024, 3, 31);
    // The int column is cast straight to TipoDataLanc, so these rows rely on 0 to 3 meaning <>,
    // >>, << and the empty item.
    f.tipoData = TipoDataLanc(tipoData);
    f.usuario = usuario;
    f.tipo3 = tipo3;
    f.cliente = cliente;
    QCOMPARE(ids(f), esperado);
}

void TstLancamentosData::usuarios() {
    db::Transaction t(base_->conexao());
    QStringList u = LancamentosPorData::Usuarios(t, "1");
    t.commit();
    QCOMPARE(u.value(0), QString("Todos"));
    u.removeFirst();
    u.sort();
    QCOMPARE(u, (QStringList{"JOAO", "MARIA"}));
}

// Works on the shared session from sessao(), cleared at the start and the end so its values do not
// carry into other tests; layouts are read from the folder under TARVO_SOURCE_DIR.
void TstLancamentosData::relatorio() {
    QTemporaryDir pasta;
    TDM dm;
    dm.AbreConexoes(base_->params());
    Sessao& s = sessao();
    s.limpa();
    s.CodEmpresa = "1";
    s.NomeUsuario = "MARIA";
    s.PastaSistema = pasta.path() + "/";
    s.PastaPDF = pasta.path() + "/PDF";
    s.PastaLayouts = qEnvironmentVariable("TARVO_SOURCE_DIR") + "/layouts/";
    s.DataDigitacao = QDate(2024, 3, 10);
    ScriptedMensagens msg;
    MensagensInstaladas inst(msg);

    FiltroLancamentosData f;
    f.codEmpresa = "1";
    f.inicio = QDate(2024, 3, 1);
    f.fim = QDate(2024, 3, 31);
    MemDataSet ds;
    // The rows found with the default filter (postings 2 and 3) feed the report; the options only
    // supply the header texts checked below.
    QCOMPARE(ids(f, &ds), QString("2,3"));
    OpcoesLancamentosData o;
    o.dataIni = "01/03/2024";
    o.dataFin = "31/03/2024";
    o.usuario = "Todos";
    o.tipoData = "Data Lanc. <> Data Atual";
    o.tipoLanc = "Todos";
    const QString pdf = pasta.path() + "/lanc.pdf";
    QVERIFY(ImprimeLancamentosData(ds, o, {}, pdf));
    const QString texto = pdftotext(pdf);
    QVERIFY2(texto.contains("Relação de Lancamento por Data"), qPrintable(texto));
    QVERIFY(texto.contains("LANC 2"));
    QVERIFY(texto.contains("LANC 3"));
    // The inserted value 1234.56 printed with Brazilian separators; BETO is person 20, the client
    // of posting 2.
    QVERIFY(texto.contains("1.234,56"));
    QVERIFY(texto.contains("BETO"));
    QVERIFY(texto.contains("Data Inicial: 01/03/2024"));
    QVERIFY(texto.contains("Data Lanc. <> Data Atual"));
    // The count line must match the two rows in ds.
    QVERIFY(texto.contains("Lançamentos: 2"));
    QVERIFY(texto.contains("Páginas : 1 / 1"));

    // With whatsApp set and a callback instead of a path, the written file is handed to the
    // callback; its name prefix and its presence on disk are checked.
    o.whatsApp = true;
    QString enviado;
    QVERIFY(ImprimeLancamentosData(ds, o, [&](const QString& p) { enviado = p; }));
    QVERIFY2(QFileInfo(enviado).fileName().startsWith("REL_LANC_DATA_DIFERENTE"), qPrintable(enviado));
    QVERIFY(QFileInfo::exists(enviado));

    MemDataSet vazio;
    // An empty data set makes the call return false and raise a warning, and the last message
    // recorded by msg is checked.
    QVERIFY(!ImprimeLancamentosData(vazio, o, {}, pdf));
    QVERIFY(msg.ultimo().texto.endsWith("Não existem dados filtrados para emitir relatório"));
    QCOMPARE(msg.ultimo().titulo, QString("Atenção"));
    s.limpa();
}

QTEST_MAIN(TstLancamentosData)
#include "tst_lancamentosdata.moc"
