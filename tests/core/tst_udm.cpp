// The data module: connections, statements with bound values, company and parameter rows, the
// column catalogue, default settings and embedded resources.

#include "core/udm.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Writes the bytes to the path, replacing any earlier content; QVERIFY reports a file that cannot
// be opened for writing.
void gravaArquivo(const QString& caminho, const QByteArray& dados) {
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(dados);
}

} // namespace

class TstUdm : public QObject {
    Q_OBJECT

private slots:
    void umaInstancia();
    void parametrosPadrao();
    void conexoesFechadasEFalhaAoAbrir();
    void executaSqlComValoresLigados();
    void empresaEParametros();
    void camposTabela();
    void tiposDoCatalogo();
    void extraiRecurso();
};

void TstUdm::umaInstancia() {
    // DM() gives the live data module and throws std::logic_error while no TDM exists.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, DM());
    {
        TDM primeiro;
        TDM segundo;
        // With two live instances, DM() still returns the one built first; the second does not
        // replace it.
        QCOMPARE(&DM(), &primeiro);
    }
    // Once both instances are destroyed at the end of the block, DM() throws again, so the
    // registration does not outlive its object.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, DM());
}

void TstUdm::parametrosPadrao() {
    QTemporaryDir pasta;
    // Only the [BASEDADOS] section is read; the line starting with ';' is a comment and is
    // skipped.
    gravaArquivo(pasta.filePath("Padroes.ini"),
                 "; defaults\n[BASEDADOS]\nUSUARIO=SYSDBA\nSENHA=a,b=c;d\nPORTA=3051\n");
    db::ConnectionParams p = TDM::ParametrosPadrao(pasta.path());
    QCOMPARE(p.user, QString("SYSDBA"));
    QCOMPARE(p.password, QString("a,b=c;d")); // taken as written, no list or quoting rules
    QCOMPARE(p.port, 3051);
    QCOMPARE(p.host, QString("127.0.0.1"));

    // No file: no built-in password.
    QTemporaryDir vazia;
    p = TDM::ParametrosPadrao(vazia.path());
    QCOMPARE(p.password, QString());
    // Without Padroes.ini the port falls back to 3050, while the file above gave 3051.
    QCOMPARE(p.port, 3050);

    // The file shipped with the program holds the keys the start-up reads.
    const QString fonte = qEnvironmentVariable("TARVO_SOURCE_DIR");
    // This check runs only when TARVO_SOURCE_DIR is set in the environment; otherwise it is
    // skipped without failing.
    if (!fonte.isEmpty()) {
        p = TDM::ParametrosPadrao(fonte + "/config");
        QVERIFY(!p.user.isEmpty());
        QVERIFY(!p.password.isEmpty());
    }

    // The installation file of the folder overrides the defaults key by key.
    gravaArquivo(pasta.filePath("ConfLocais.ini"), "[BASEDADOS]\nPORTA=3052\nHOST=servidor\n");
    p = TDM::ParametrosPadrao(pasta.path());
    QCOMPARE(p.port, 3052);
    QCOMPARE(p.host, QString("servidor"));
    // ConfLocais.ini changed PORTA from 3051 to 3052 and added HOST, but it has no SENHA, so the
    // password still comes from Padroes.ini.
    QCOMPARE(p.password, QString("a,b=c;d"));
}

void TstUdm::conexoesFechadasEFalhaAoAbrir() {
    TDM dm;
    QVERIFY(!dm.Conectado());
    // Before AbreConexoes there is no transaction to hand out, and anything that needs one, such
    // as ProximoCodigo, throws db::Error.
    QVERIFY_THROWS_EXCEPTION(db::Error, dm.trans());
    QVERIFY_THROWS_EXCEPTION(db::Error, dm.ProximoCodigo("CONTA"));

    QTemporaryDir pasta;
    db::ConnectionParams p;
    p.database = pasta.filePath("nao-existe.fdb");
    // The database file does not exist, so opening fails with db::Error.
    QVERIFY_THROWS_EXCEPTION(db::Error, dm.AbreConexoes(p));
    QVERIFY(!dm.Conectado());
    // A failed open leaves neither the connected flag set nor Con half open.
    QVERIFY(!dm.Con.isOpen());
}

void TstUdm::executaSqlComValoresLigados() {
    TestDatabase base;
    TDM dm;
    dm.AbreConexoes(base.params());
    QVERIFY(dm.Conectado());

    // A value with quotes and SQL in it is stored as written.
    const QString nome = "D'AVILA'); DELETE FROM PESSOAS; --";
    const int n = dm.ExecutaSQL("insert into pessoas (codempresa, codpessoa, nome, limite)"
                                " values (:codempresa, :codpessoa, :nome, :limite)",
                                {{"codempresa", QString("1")},
                                 {"codpessoa", QString("5")},
                                 {"nome", nome},
                                 {"limite", Decimal::fromString(u"1234.56")}});
    // ExecutaSQL returns the number of rows the statement changed.
    QCOMPARE(n, 1);
    {
        // The query runs in the module's own transaction, so it sees the insert before any commit.
        db::Query q(dm.trans(),
                    "select nome, limite from pessoas where codempresa = '1' and codpessoa = '5'");
        q.execute();
        QVERIFY(q.next());
        QCOMPARE(q.asString("NOME"), nome);
        QCOMPARE(q.asDecimal("LIMITE"), Decimal::fromString(u"1234.56"));
    }
    // Only the row inserted above has codempresa '1', so the update reports one row.
    QCOMPARE(dm.ExecutaSQL("update pessoas set nome = :n where codempresa = '1'", {{"n", QString("X")}}), 1);

    // The caller owns the transaction: a rollback takes the statements back.
    dm.trans().rollback();
    // After the rollback the inserted row is gone, so the delete finds 0 rows; ExecutaSQL never
    // committed on its own.
    QCOMPARE(dm.ExecutaSQL("delete from pessoas where codempresa = '1'"), 0);

    // An unknown parameter name is an error, not a silent no-op.
    QVERIFY_THROWS_EXCEPTION(db::Error,
                             dm.ExecutaSQL("delete from pessoas where codpessoa = :c", {{"x", qint64(1)}}));
}

void TstUdm::empresaEParametros() {
    TestDatabase base;
    TDM dm;
    dm.AbreConexoes(base.params());

    // The length 16 is passed explicitly so the embedded zero bytes stay in the array; the blob
    // must come back byte for byte.
    const QByteArray logo("\x89PNG\r\n\x1a\n\0\0\0rest", 16);
    {
        db::Transaction t(base.conexao());
        db::Query e(t, "insert into empresa (codempresa, fantasia, razao, cnpj, uf, logo)"
                       " values ('1', 'OURO FINO', 'OURO FINO LTDA', '12.345.678/0001-95', 'MT', :logo)");
        e.bind("logo", db::Blob{logo});
        e.execute();
        db::Query p(
            t,
            "insert into parametros (codempresa, precomilpadrao, contalancourosemteor, qtdcasasfinoanalise)"
            " values ('1', 312.45, 'S', 2)");
        p.execute();
        // The rows are committed before AbreEmpresa and AbreParametros read them through the
        // module.
        t.commit();
    }

    dm.AbreEmpresa("1");
    QVERIFY(dm.qrempresas.encontrada);
    QCOMPARE(dm.qrempresas.FANTASIA, QString("OURO FINO"));
    QCOMPARE(dm.qrempresas.RAZAO, QString("OURO FINO LTDA"));
    QCOMPARE(dm.qrempresas.UF, QString("MT"));
    QCOMPARE(dm.qrempresas.LOGO, logo);
    QVERIFY(dm.qrempresas.DATA_ULTIMAALTERACAO.isValid()); // column default

    dm.AbreEmpresa("2");
    // A code with no row clears the fields from the previous call rather than keeping them:
    // encontrada is false and FANTASIA is empty.
    QVERIFY(!dm.qrempresas.encontrada);
    QCOMPARE(dm.qrempresas.FANTASIA, QString());

    dm.AbreParametros("1");
    QVERIFY(!dm.qrParametros.isEmpty());
    QCOMPARE(dm.qrParametros.texto("CODEMPRESA"), QString("1"));
    QCOMPARE(dm.qrParametros.decimal("PRECOMILPADRAO"), Decimal::fromString(u"312.45"));
    // Column names are matched regardless of case.
    QCOMPARE(dm.qrParametros.texto("contalancourosemteor"), QString("S"));
    QCOMPARE(dm.qrParametros.inteiro("QTDCASASFINOANALISE"), qint64(2));
    // contem reports every column of the row, including those the insert left unset.
    QVERIFY(dm.qrParametros.contem("CONTA_ZERAR"));

    dm.AbreParametros("9");
    // A company without a parameters row leaves qrParametros empty.
    QVERIFY(dm.qrParametros.isEmpty());
}

void TstUdm::camposTabela() {
    TestDatabase base;
    TDM dm;
    dm.AbreConexoes(base.params());

    const QList<CampoTabela> campos = dm.AbreCamposTabela("SEQUENCIAS");
    // One entry per column of the relation, in column order.
    QCOMPARE(campos.size(), 4);
    QStringList nomes, tipos, nulos;
    for (const CampoTabela& c : campos) {
        nomes << c.FIELD_NAME;
        tipos << c.FIELD_TYPE;
        nulos << c.FIELD_NULL;
    }
    QCOMPARE(nomes, (QStringList{"CODEMPRESA", "TABELA", "CAMPO", "PROXIMO"}));
    QCOMPARE(tipos, (QStringList{"VARCHAR(12)", "VARCHAR(20)", "VARCHAR(20)", "VARCHAR(12)"}));
    // FIELD_NULL is "NOT NULL" or empty; it is never null or absent.
    QCOMPARE(nulos, (QStringList{"NOT NULL", "NOT NULL", "", ""}));
    QCOMPARE(campos.at(0).FIELD_CHARSET, QString("WIN1252"));
    // The same rows also stay in qrCamposTabela after the call.
    QCOMPARE(dm.qrCamposTabela.size(), 4);

    // Defaults come through, and the relation name is a bound value, never SQL.
    bool achou = false;
    for (const CampoTabela& c : dm.AbreCamposTabela("CONTA_SALDO"))
        if (c.FIELD_NAME == "TEM_CONSOLIDACAO") {
            achou = true;
            QCOMPARE(c.FIELD_DEFAULT.trimmed().toUpper(), QString("DEFAULT 'N'"));
            QCOMPARE(c.FIELD_NULL, QString("NOT NULL"));
        }
    QVERIFY(achou);
    // With the name bound as a value, the quote and OR clause only make a relation name that does
    // not exist, so nothing comes back.
    QVERIFY(dm.AbreCamposTabela("SEQUENCIAS' OR 1=1 --").isEmpty());
    QVERIFY(dm.AbreCamposTabela("NAO_EXISTE").isEmpty());
}

void TstUdm::tiposDoCatalogo() {
    TestDatabase base;
    {
        db::Transaction t(base.conexao());
        // The table is created and committed before the module connects, so the catalogue lookup
        // can see it.
        db::Query ddl(t, "create table TIPOS_TESTE ("
                         " A SMALLINT, B INTEGER, C BIGINT, D NUMERIC(15,2), E NUMERIC(4,1),"
                         " F DECIMAL(9,3), G FLOAT, H DATE, I TIME, J TIMESTAMP, K CHAR(10),"
                         " L VARCHAR(10) CHARACTER SET UTF8, M DOUBLE PRECISION,"
                         " N BLOB SUB_TYPE TEXT, O BLOB SUB_TYPE BINARY, P NUMERIC(18,4))");
        ddl.execute();
        t.commit();
    }
    TDM dm;
    dm.AbreConexoes(base.params());
    QStringList tipos;
    for (const CampoTabela& c : dm.AbreCamposTabela("TIPOS_TESTE"))
        tipos << c.FIELD_NAME + ":" + c.FIELD_TYPE;
    // Lengths are in characters whatever the character set; CHAR keeps its trailing blank.
    QCOMPARE(tipos, (QStringList{"A:SMALLINT", "B:INTEGER", "C:BIGINT", "D:NUMERIC(15, 2)", "E:NUMERIC(4, 1)",
                                 "F:DECIMAL", "G:FLOAT", "H:DATE", "I:TIME", "J:TIMESTAMP", "K:CHAR(10) ",
                                 "L:VARCHAR(10)", "M:DOUBLE PRECISION", "N:BLOB SUB_TYPE 1",
                                 "O:BLOB SUB_TYPE 0", "P:NUMERIC(18, 4)"}));
}

void TstUdm::extraiRecurso() {
    QTemporaryDir recursos;
    QTemporaryDir programa;
    // Resources are stored under the upper-case name without the extension: "loading.gif" is
    // looked up as LOADING.
    gravaArquivo(recursos.filePath("LOADING"), "GIF89a-animacao");
    gravaArquivo(recursos.filePath("QR-CODE"), "GIF89a-qr");

    QString escrito = TDM::ExtraiRecurso("loading.gif", programa.path(), recursos.path());
    // The return value is the full path of the copy, placed in the program folder under the
    // requested name.
    QCOMPARE(escrito, QDir(programa.path()).filePath("loading.gif"));
    QFile f(escrito);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("GIF89a-animacao"));
    f.close();

    // Overwrites a file that is there already.
    gravaArquivo(escrito, "velho");
    TDM::ExtraiRecurso("loading.gif", programa.path(), recursos.path());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("GIF89a-animacao"));
    f.close();

    // An upper-case request works the same way: "QR-CODE.GIF" reads QR-CODE and keeps the
    // requested spelling for the copy.
    QCOMPARE(TDM::ExtraiRecurso("QR-CODE.GIF", programa.path(), recursos.path()),
             QDir(programa.path()).filePath("QR-CODE.GIF"));

    // A name with a folder part cannot leave the program folder.
    QTemporaryDir fora;
    escrito = TDM::ExtraiRecurso(fora.path() + "/../loading.gif", programa.path(), recursos.path());
    QCOMPARE(escrito, QDir(programa.path()).filePath("loading.gif"));
    // Backslashes count as folder separators too, so only the last part of the name is used.
    escrito = TDM::ExtraiRecurso("..\\..\\loading.gif", programa.path(), recursos.path());
    QCOMPARE(escrito, QDir(programa.path()).filePath("loading.gif"));

    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             TDM::ExtraiRecurso("falta.png", programa.path(), recursos.path()));
    // "../.." has no file name left after the folder parts are dropped, so it fails like a missing
    // resource.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             TDM::ExtraiRecurso("../..", programa.path(), recursos.path()));
    // A missing resource throws before anything is written to the program folder.
    QVERIFY(!QFile::exists(QDir(programa.path()).filePath("falta.png")));
}

QTEST_GUILESS_MAIN(TstUdm)
#include "tst_udm.moc"
