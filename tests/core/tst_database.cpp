/*
 * Tests the database layer against a real Firebird database built by the TestDatabase fixture.
 * Each slot opens transactions and queries on the shared connection, writes values through bound
 * parameters, and checks what comes back, which errors are raised and how those errors are
 * classified. initTestCase creates the one fixture used by every slot except the last, and
 * cleanupTestCase destroys it. tables_ numbers the tables that data-driven slots create, so every
 * data row gets its own table. Fixed-name tables stay for the whole run, so each slot uses names
 * that no other slot uses.
 */
#include "core/db/database.h"
#include "core/db/script.h"
#include "support/testdatabase.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <ibase.h>

#include <memory>

using db::Value;

// Lets db::Value be stored in QTest data columns and read with QFETCH, which the data-driven slots
// need.
Q_DECLARE_METATYPE(db::Value)

namespace {

// Shorthand for decimal literals in test rows. The text keeps its written digits, so d("1.5") and
// d("1.5000") can differ in scale where a test compares toString().
Decimal d(const char* text) {
    return Decimal::fromString(QString::fromLatin1(text));
}

// Renders a Value for failure messages only. NULL is checked first. Blobs show only their size, so
// a megabyte does not flood the log. Doubles use 17 significant digits, so 0.1 shows the binary
// value it holds. Strings are cut to 40 characters and quoted. Dates and times fall through to
// toVariant's text.
QString describe(const Value& v) {
    if (db::isNull(v))
        return QStringLiteral("NULL");
    if (const auto* b = std::get_if<db::Blob>(&v))
        return QStringLiteral("blob of %1 bytes").arg(b->data.size());
    if (const auto* x = std::get_if<double>(&v))
        return QString::number(*x, 'g', 17);
    if (const auto* x = std::get_if<QString>(&v))
        return u'"' + x->left(40) + u'"';
    if (const auto* x = std::get_if<qint64>(&v))
        return QStringLiteral("int %1").arg(*x);
    if (const auto* x = std::get_if<Decimal>(&v))
        return QStringLiteral("decimal %1").arg(x->toString());
    return db::toVariant(v).toString();
}

// Counts the rows of a table in a transaction of its own, so it sees only what is committed on
// that connection. The transaction ends without commit when the function returns. It throws
// db::Error when the table does not exist, and the script tests rely on that.
int count(db::Connection& c, const QString& table) {
    db::Transaction t(c);
    db::Query q(t, QStringLiteral("SELECT COUNT(*) AS N FROM ") + table);
    q.execute();
    q.next();
    return int(q.asInt(QStringLiteral("N")));
}

// Builds 1 MiB of bytes for the binary blob round trip. Each byte mixes its position with a
// slower-changing term, so a truncated or shifted copy is unlikely to compare equal. For example,
// byte 1 is 7, and byte 251 is (1757 + 1) & 0xFF = 222.
QByteArray megabyte() {
    QByteArray b(1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < b.size(); ++i)
        b[i] = char((i * 7 + i / 251) & 0xFF);
    return b;
}

} // namespace

// Each slot checks one behaviour. A slot ending in _data feeds rows to the slot of the same name
// without that suffix.
class TstDatabase : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void gdsCodesMatchFirebird();
    void databaseIsWin1252PtBr();
    void roundTrip_data();
    void roundTrip();
    void decimalsBeyondTheColumnThrow_data();
    void decimalsBeyondTheColumnThrow();
    void textOutsideWin1252Fails_data();
    void textOutsideWin1252Fails();
    void bindingByName();
    void bindingByPosition();
    void parametersInLiteralsAndCommentsAreText();
    void executeBlockBodyVariablesAreNotParameters();
    void returningRowIsCurrentAtOnce();
    void rowsAffected();
    void rollbackLeavesNothing();
    void commitRetainingKeepsTransactionAndCommits();
    void lockConflictIsReportedAtOnce();
    void lockTimeoutWaitsThenConflicts();
    void uniqueViolationIsRecognised();
    void killedAttachmentIsConnectionLost();
    void columnLookup();
    void rowsReadColumnByColumn();
    void repeatedTextsReadBack();
    void textoDe_data();
    void textoDe();
    void asStringTimestampIsIsoAndBlobIsNoText();
    void scriptRunsTriggersAndSkipsDirectives();
    void scriptErrorNamesTheStatement();
    void scriptAgrupadoDesfazOPendente();
    void fixtureDropsItsDatabase();

private:
    // Held by unique_ptr so that the database is created in initTestCase and dropped in
    // cleanupTestCase, not when the test object is built.
    std::unique_ptr<TestDatabase> base_;
    // Pre-incremented before each use, so the first table is named _1. Without it, the rows of one
    // data-driven slot would all try to create the same table.
    int tables_ = 0;
};

void TstDatabase::initTestCase() {
    // The false argument is passed unchanged to TestDatabase; fixtureDropsItsDatabase builds its
    // own fixture the same way.
    base_ = std::make_unique<TestDatabase>(false);
}

void TstDatabase::cleanupTestCase() {
    base_.reset();
}

// The library keeps its own copies of status codes, and the error classifiers (isLockConflict,
// isConnectionLost, isUniqueViolation) test against those copies. This checks each copy against
// the client header's constant. The casts to long make both sides of each QCOMPARE the same type.
void TstDatabase::gdsCodesMatchFirebird() {
    QCOMPARE(db::gds::network_error, long(isc_network_error));
    QCOMPARE(db::gds::net_read_err, long(isc_net_read_err));
    QCOMPARE(db::gds::net_write_err, long(isc_net_write_err));
    QCOMPARE(db::gds::conn_lost, long(isc_conn_lost));
    QCOMPARE(db::gds::lost_db_connection, long(isc_lost_db_connection));
    QCOMPARE(db::gds::att_shutdown, long(isc_att_shutdown));
    QCOMPARE(db::gds::lock_conflict, long(isc_lock_conflict));
    QCOMPARE(db::gds::deadlock, long(isc_deadlock));
    QCOMPARE(db::gds::update_conflict, long(isc_update_conflict));
    QCOMPARE(db::gds::unique_key_violation, long(isc_unique_key_violation));
    QCOMPARE(db::gds::no_dup, long(isc_no_dup));
    QCOMPARE(db::gds::transliteration_failed, long(isc_transliteration_failed));
}

// Reads the database's character set and default collation from the system tables, then checks
// that a search in lower case without accents finds accented upper-case text.
void TstDatabase::databaseIsWin1252PtBr() {
    auto& c = base_->conexao();
    db::Transaction t(c);
    db::Query q(t, QStringLiteral(
                       "SELECT TRIM(D.RDB$CHARACTER_SET_NAME) AS CS, TRIM(S.RDB$DEFAULT_COLLATE_NAME) AS COL "
                       "FROM RDB$DATABASE D JOIN RDB$CHARACTER_SETS S "
                       "ON S.RDB$CHARACTER_SET_NAME = D.RDB$CHARACTER_SET_NAME"));
    q.execute();
    QVERIFY(q.next());
    QCOMPARE(q.asString(QStringLiteral("CS")), QStringLiteral("WIN1252"));
    QCOMPARE(q.asString(QStringLiteral("COL")), QStringLiteral("WIN_PTBR"));

    // WIN_PTBR compares without case and accents.
    c.executeImmediate(QStringLiteral("CREATE TABLE T_COLLATE (NOME VARCHAR(20))"));
    // The insert and the select share transaction t, so the select sees the row before any commit.
    db::Query ins(t, QStringLiteral("INSERT INTO T_COLLATE (NOME) VALUES (:NOME)"));
    ins.bind(QStringLiteral("NOME"), QStringLiteral("AÇÃO")).execute();
    db::Query sel(t, QStringLiteral("SELECT NOME FROM T_COLLATE WHERE NOME = :N"));
    // 'acao' differs from the stored 'AÇÃO' in both case and accents. A match shows the collation
    // ignores both, and the row still returns its text exactly as stored.
    sel.bind(QStringLiteral("N"), QStringLiteral("acao")).execute();
    QVERIFY(sel.next());
    QCOMPARE(sel.asString(QStringLiteral("NOME")), QStringLiteral("AÇÃO"));
}

// Column meanings: sqlType is the column definition, written is the bound value, read is the Value
// expected back, and typeName is what columnTypeName should report.
void TstDatabase::roundTrip_data() {
    QTest::addColumn<QString>("sqlType");
    QTest::addColumn<Value>("written");
    QTest::addColumn<Value>("read");
    QTest::addColumn<QString>("typeName");

    // The phrase has 14 characters, so 5000 copies make 70,000 characters, too long for a VARCHAR.
    const QString longText = QStringLiteral("Ação é preço; ").repeated(5000); // > 32 KB: only a blob holds it
    // A default-constructed Value stands for SQL NULL in these rows.
    const Value none;

    QTest::newRow("varchar accents") << "VARCHAR(60)" << Value(QStringLiteral("Ação"))
                                     << Value(QStringLiteral("Ação")) << "VARCHAR(60)";
    QTest::newRow("varchar empty") << "VARCHAR(10)" << Value(QString("")) << Value(QString(""))
                                   << "VARCHAR(10)";
    // CHAR(3) pads the single 'é' with two blanks on read, so the expected value carries them.
    QTest::newRow("char keeps its blanks")
        << "CHAR(3)" << Value(QStringLiteral("é")) << Value(QStringLiteral("é  ")) << "CHAR(3)";
    QTest::newRow("char 1") << "CHAR(1)" << Value(QStringLiteral("S")) << Value(QStringLiteral("S"))
                            << "CHAR(1)";
    // Every character Windows-1252 has beyond ASCII (its 0x80-0x9F row and Latin-1's upper half).
    const QString win1252 = QStringLiteral("€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ ¡¢£¤¥¦§¨©ª«¬­®¯°±²³´µ¶·¸¹º»¼½¾¿"
                                           "ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖ×ØÙÚÛÜÝÞßàáâãäåæçèéêëìíîïðñòóôõö÷øùúûüýþÿ");
    QTest::newRow("varchar every windows-1252 character")
        << "VARCHAR(200)" << Value(win1252) << Value(win1252) << "VARCHAR(200)";
    QTest::newRow("char windows-1252 keeps its blanks")
        << "CHAR(4)" << Value(QStringLiteral("€Ÿ")) << Value(QStringLiteral("€Ÿ  ")) << "CHAR(4)";
    // The column's own UTF8 character set accepts text outside WIN1252, including a character
    // beyond the BMP. The expected type name leaves the character set out.
    QTest::newRow("utf8 varchar beyond windows-1252")
        << "VARCHAR(10) CHARACTER SET UTF8" << Value(QStringLiteral("Ω✓😀"))
        << Value(QStringLiteral("Ω✓😀")) << "VARCHAR(10)";
    QTest::newRow("utf8 char keeps its blanks")
        << "CHAR(3) CHARACTER SET UTF8" << Value(QStringLiteral("Ω")) << Value(QStringLiteral("Ω  ")) << "CHAR(3)";
    // Fifteen digits at scale 2 allow 13 integer digits; these two rows hit the positive and
    // negative limits.
    QTest::newRow("numeric 15,2 max")
        << "NUMERIC(15,2)" << Value(d("9999999999999.99")) << Value(d("9999999999999.99")) << "NUMERIC(15,2)";
    QTest::newRow("numeric 15,2 min") << "NUMERIC(15,2)" << Value(d("-9999999999999.99"))
                                      << Value(d("-9999999999999.99")) << "NUMERIC(15,2)";
    QTest::newRow("numeric 15,4 min") << "NUMERIC(15,4)" << Value(d("-99999999999.9999"))
                                      << Value(d("-99999999999.9999")) << "NUMERIC(15,4)";
    // The value is stored at scale 4, so it comes back as "1.5000". roundTrip checks that text as
    // well as the value.
    QTest::newRow("numeric 18,4 widened")
        << "NUMERIC(18,4)" << Value(d("1.5")) << Value(d("1.5000")) << "NUMERIC(18,4)";
    QTest::newRow("numeric 9,3 in integer")
        << "NUMERIC(9,3)" << Value(d("-999999.999")) << Value(d("-999999.999")) << "NUMERIC(9,3)";
    QTest::newRow("numeric 4,1 in smallint")
        << "NUMERIC(4,1)" << Value(d("-999.9")) << Value(d("-999.9")) << "NUMERIC(4,1)";
    QTest::newRow("decimal 18,3") << "DECIMAL(18,3)" << Value(d("123456789012345.678"))
                                  << Value(d("123456789012345.678")) << "DECIMAL(18,3)";
    // A plain integer bound to a NUMERIC column comes back as a Decimal at the column's scale: 42
    // becomes "42.00".
    QTest::newRow("integer into numeric")
        << "NUMERIC(15,2)" << Value(qint64(42)) << Value(d("42.00")) << "NUMERIC(15,2)";
    QTest::newRow("numeric null") << "NUMERIC(15,2)" << none << none << "NUMERIC(15,2)";
    QTest::newRow("smallint") << "SMALLINT" << Value(qint64(-32768)) << Value(qint64(-32768)) << "SMALLINT";
    QTest::newRow("integer") << "INTEGER" << Value(qint64(2147483647)) << Value(qint64(2147483647))
                             << "INTEGER";
    QTest::newRow("bigint") << "BIGINT" << Value(std::numeric_limits<qint64>::min())
                            << Value(std::numeric_limits<qint64>::min()) << "BIGINT";
    // 0.1 must come back bit-for-bit equal to the double that was written.
    QTest::newRow("double") << "DOUBLE PRECISION" << Value(0.1) << Value(0.1) << "DOUBLE PRECISION";
    QTest::newRow("date") << "DATE" << Value(QDate(2024, 2, 29)) << Value(QDate(2024, 2, 29)) << "DATE";
    QTest::newRow("date before 1858")
        << "DATE" << Value(QDate(1500, 4, 22)) << Value(QDate(1500, 4, 22)) << "DATE";
    QTest::newRow("date null") << "DATE" << none << none << "DATE";
    // An invalid QDate is written as NULL and read back as NULL.
    QTest::newRow("invalid date is null") << "DATE" << Value(QDate()) << none << "DATE";
    QTest::newRow("time") << "TIME" << Value(QTime(23, 59, 59, 999)) << Value(QTime(23, 59, 59, 999))
                          << "TIME";
    QTest::newRow("timestamp") << "TIMESTAMP" << Value(QDateTime(QDate(2025, 12, 31), QTime(13, 45, 30, 123)))
                               << Value(QDateTime(QDate(2025, 12, 31), QTime(13, 45, 30, 123)))
                               << "TIMESTAMP";
    QTest::newRow("text blob") << "BLOB SUB_TYPE 1" << Value(longText) << Value(longText)
                               << "BLOB SUB_TYPE 1";
    // megabyte() always returns the same bytes, so the two calls give equal written and read
    // values.
    QTest::newRow("binary blob 1 MB") << "BLOB SUB_TYPE 0" << Value(db::Blob{megabyte()})
                                      << Value(db::Blob{megabyte()}) << "BLOB SUB_TYPE 0";
    QTest::newRow("empty binary blob")
        << "BLOB SUB_TYPE 0" << Value(db::Blob{}) << Value(db::Blob{}) << "BLOB SUB_TYPE 0";
    QTest::newRow("blob null") << "BLOB SUB_TYPE 0" << none << none << "BLOB SUB_TYPE 0";
    // Text bound to a DATE column is converted by the database and comes back as a QDate.
    QTest::newRow("text into date") << "DATE" << Value(QStringLiteral("2023-07-01"))
                                    << Value(QDate(2023, 7, 1)) << "DATE";
}

// Each data row gets a fresh table. The value is inserted and committed in one transaction and
// read back in another, then checked for value, scale, type name and a single row.
void TstDatabase::roundTrip() {
    QFETCH(QString, sqlType);
    QFETCH(Value, written);
    QFETCH(Value, read);
    QFETCH(QString, typeName);

    auto& c = base_->conexao();
    // The counter is shared by every data-driven slot, so row tables never collide with earlier
    // ones.
    const QString table = QStringLiteral("T_ROUND_%1").arg(++tables_);
    c.executeImmediate(
        QStringLiteral("CREATE TABLE %1 (ID INTEGER NOT NULL PRIMARY KEY, V %2)").arg(table, sqlType));
    {
        db::Transaction t(c);
        db::Query ins(t, QStringLiteral("INSERT INTO %1 (ID, V) VALUES (:ID, :V)").arg(table));
        ins.bind(QStringLiteral("ID"), qint64(1)).bind(QStringLiteral("V"), written).execute();
        // A single-row insert must report exactly one affected row.
        QCOMPARE(ins.rowsAffected(), 1);
        t.commit();
    }
    // A fresh transaction and statement: the value comes from the file, not from a buffer.
    db::Transaction t(c);
    db::Query q(t, QStringLiteral("SELECT V FROM %1 WHERE ID = 1").arg(table));
    q.execute();
    QVERIFY(q.next());
    const Value& got = q.value(QStringLiteral("V"));
    // Value equality decides the test; describe only formats both sides for the failure message.
    QVERIFY2(got == read,
             qPrintable(QStringLiteral("got %1, expected %2").arg(describe(got), describe(read))));
    if (const auto* dec = std::get_if<Decimal>(&read)) // same scale as the column, not just the same value
        QCOMPARE(q.asDecimal(QStringLiteral("V")).toString(), dec->toString());
    // V is the only selected column, so its index is 0.
    QCOMPARE(q.columnTypeName(0), typeName);
    // Only one row was inserted, so a second next() must return false.
    QVERIFY(!q.next());
}

// Rows marked accepted must store the value exactly. All other rows must be rejected, not rounded
// or truncated.
void TstDatabase::decimalsBeyondTheColumnThrow_data() {
    QTest::addColumn<QString>("sqlType");
    QTest::addColumn<Value>("value");
    QTest::addColumn<bool>("accepted");

    // 1.005 has three decimal places and the column keeps two, so the value is refused instead of
    // rounded.
    QTest::newRow("one place too many") << "NUMERIC(15,2)" << Value(d("1.005")) << false;
    // 1.0500 equals 1.05 exactly at scale 2, so the extra zeros do not cause a rejection.
    QTest::newRow("trailing zeros are exact") << "NUMERIC(15,2)" << Value(d("1.0500")) << true;
    QTest::newRow("fraction into integer") << "INTEGER" << Value(d("3.5")) << false;
    QTest::newRow("whole decimal into integer") << "INTEGER" << Value(d("3.00")) << true;
    // 10^15 scaled by 10^4 is 10^19, which is above the qint64 maximum of about 9.22 × 10^18.
    QTest::newRow("scaling beyond 64 bits") << "NUMERIC(18,4)" << Value(qint64(1000000000000000LL)) << false;
    // Firebird checks the storage (SMALLINT here), not the declared precision.
    QTest::newRow("beyond the storage") << "NUMERIC(4,1)" << Value(d("3276.8")) << false;
    // Scaled by 10, 3276.7 becomes 32767, the SMALLINT maximum. The row above gives 32768, one
    // past it.
    QTest::newRow("within the storage") << "NUMERIC(4,1)" << Value(d("3276.7")) << true;
}

// Binds by position, then either executes and reads the value back, or expects execute() to throw
// and the table to stay empty.
void TstDatabase::decimalsBeyondTheColumnThrow() {
    QFETCH(QString, sqlType);
    QFETCH(Value, value);
    QFETCH(bool, accepted);

    auto& c = base_->conexao();
    const QString table = QStringLiteral("T_EXACT_%1").arg(++tables_);
    c.executeImmediate(QStringLiteral("CREATE TABLE %1 (V %2)").arg(table, sqlType));
    db::Transaction t(c);
    // The single ? is position 0, and it is bound before either branch runs.
    db::Query ins(t, QStringLiteral("INSERT INTO %1 (V) VALUES (?)").arg(table));
    ins.bind(0, value);
    if (accepted) {
        ins.execute();
        db::Query q(t, QStringLiteral("SELECT V FROM %1").arg(table));
        q.execute();
        QVERIFY(q.next());
        // Every accepted row holds a Decimal; std::get would throw std::bad_variant_access if a
        // row held another type.
        QCOMPARE(q.asDecimal(QStringLiteral("V")), std::get<Decimal>(value));
    } else {
        QVERIFY_THROWS_EXCEPTION(db::Error, ins.execute());
        QCOMPARE(count(c, table), 0);
    }
}

// Each row holds text that has no WIN1252 form, set against a WIN1252 VARCHAR or text blob column.
void TstDatabase::textOutsideWin1252Fails_data() {
    QTest::addColumn<QString>("sqlType");
    QTest::addColumn<QString>("text");
    QTest::newRow("japanese in varchar") << "VARCHAR(20)" << QStringLiteral("日本");
    QTest::newRow("emoji in varchar") << "VARCHAR(20)" << QStringLiteral("ok \U0001F600");
    QTest::newRow("japanese in text blob") << "BLOB SUB_TYPE 1" << QStringLiteral("日本");
}

void TstDatabase::textOutsideWin1252Fails() {
    QFETCH(QString, sqlType);
    QFETCH(QString, text);

    auto& c = base_->conexao();
    const QString table = QStringLiteral("T_TEXT_%1").arg(++tables_);
    c.executeImmediate(QStringLiteral("CREATE TABLE %1 (V %2)").arg(table, sqlType));
    db::Transaction t(c);
    db::Query ins(t, QStringLiteral("INSERT INTO %1 (V) VALUES (:V)").arg(table));
    ins.bind(QStringLiteral("V"), text);
    // A try/catch is used here instead of QVERIFY_THROWS_EXCEPTION so that the message and the
    // status code can be checked.
    try {
        ins.execute();
        QFAIL("text outside WIN1252 was stored");
    } catch (const db::Error& e) {
        // The message must begin with this fixed text; the rest of it is not checked.
        QVERIFY2(e.message().startsWith(
                     QStringLiteral("Texto com caracteres não suportados pelo banco de dados: ")),
                 qPrintable(e.message()));
        QVERIFY(e.hasCode(db::gds::transliteration_failed));
    }
    // Committing after the failed insert shows the transaction is still usable. count then shows
    // nothing was stored.
    t.commit();
    QCOMPARE(count(c, table), 0);
}

// Checks named binding: duplicate names, case, errors for unknown or unbound names, rebinding with
// other types, clearing, and a name used twice with NULL.
void TstDatabase::bindingByName() {
    auto& c = base_->conexao();
    db::Transaction t(c);
    // :VALOR and :valor count as one name. The statement has three placeholders but two names,
    // listed upper case in first-seen order.
    db::Query q(t, QStringLiteral("SELECT CAST(:VALOR AS INTEGER) + CAST(:valor AS INTEGER) AS DOBRO, "
                                  "CAST(:NOME AS VARCHAR(10)) AS NOME FROM RDB$DATABASE"));
    QCOMPARE(q.paramCount(), 3);
    QCOMPARE(q.paramNames(), QStringList({"VALOR", "NOME"}));
    // Binding a name that the statement does not contain throws immediately.
    QVERIFY_THROWS_EXCEPTION(db::Error, q.bind(QStringLiteral("OUTRO"), qint64(1)));

    q.bind(QStringLiteral("VALOR"), qint64(21));
    // Executing while a name still has no value throws.
    QVERIFY_THROWS_EXCEPTION(db::Error, q.execute()); // :NOME has no value
    // A leading colon and a different case are both accepted. Both VALOR placeholders take 21, so
    // DOBRO is 21 + 21 = 42.
    q.bind(QStringLiteral(":nome"), QStringLiteral("Zé")).execute();
    QVERIFY(q.next());
    QCOMPARE(q.asInt(QStringLiteral("DOBRO")), 42);
    QCOMPARE(q.asString(QStringLiteral("NOME")), QStringLiteral("Zé"));
    QVERIFY(!q.next());

    // Executed again with other values and types: the message follows the new types.
    q.bind(QStringLiteral("VALOR"), d("5")).bindNull(QStringLiteral("NOME")).execute();
    QVERIFY(q.next());
    QCOMPARE(q.asInt(QStringLiteral("DOBRO")), 10);
    QVERIFY(q.isNull(QStringLiteral("NOME")));

    // clearBindings drops every value, so execute throws again.
    q.clearBindings();
    QVERIFY_THROWS_EXCEPTION(db::Error, q.execute());

    // The optional filter idiom: the same name as an untyped "IS NULL" test and as a value.
    db::Query f(t, QStringLiteral("SELECT COUNT(*) AS N FROM RDB$DATABASE WHERE (:C IS NULL OR :C = 'x') "
                                  "AND (:D IS NULL OR :D > DATE '2000-01-01')"));
    // Rebinds both names, executes, and reads the single COUNT row. The result is 1 when both
    // filters pass and 0 otherwise.
    const auto rows = [&](const Value& c, const Value& dt) {
        f.bind(QStringLiteral("C"), c).bind(QStringLiteral("D"), dt).execute();
        f.next();
        return f.asInt(QStringLiteral("N"));
    };
    // With both values NULL, each IS NULL test passes, so the one row counts. 'y' fails the C
    // filter, and 1999-01-01 fails the D filter.
    QCOMPARE(rows(Value{}, Value{}), 1);
    QCOMPARE(rows(QStringLiteral("x"), QDate(2001, 1, 1)), 1);
    QCOMPARE(rows(QStringLiteral("y"), Value{}), 0);
    QCOMPARE(rows(Value{}, QDate(1999, 1, 1)), 0);
}

// Positional ? markers have no names; indexes run from 0 to paramCount() - 1 and anything outside
// that range throws.
void TstDatabase::bindingByPosition() {
    auto& c = base_->conexao();
    db::Transaction t(c);
    db::Query q(
        t, QStringLiteral("SELECT CAST(? AS VARCHAR(5)) || CAST(? AS VARCHAR(5)) AS S FROM RDB$DATABASE"));
    QCOMPARE(q.paramCount(), 2);
    QVERIFY(q.paramNames().isEmpty());
    QVERIFY_THROWS_EXCEPTION(db::Error, q.bind(2, QStringLiteral("x")));
    QVERIFY_THROWS_EXCEPTION(db::Error, q.bind(-1, QStringLiteral("x")));
    // The qint64 12 passes through the VARCHAR cast as "12", so the concatenation gives "ab12".
    q.bind(0, QStringLiteral("ab")).bind(1, qint64(12)).execute();
    QVERIFY(q.next());
    QCOMPARE(q.asString(QStringLiteral("S")), QStringLiteral("ab12"));
}

// Markers inside string literals, doubled quotes, quoted identifiers, block comments and line
// comments are plain text. Only :SIM is a parameter.
void TstDatabase::parametersInLiteralsAndCommentsAreText() {
    auto& c = base_->conexao();
    db::Transaction t(c);
    db::Query q(
        t, QStringLiteral("SELECT ':NAO' AS A, 'it''s :NAO' AS B, CAST(:SIM AS INTEGER) AS C /* :NAO ? */, "
                          "\"RDB$DESCRIPTION\" AS D -- :NAO ?\n"
                          "FROM RDB$DATABASE"));
    QCOMPARE(q.paramNames(), QStringList({"SIM"}));
    q.bind(QStringLiteral("SIM"), qint64(7)).execute();
    QVERIFY(q.next());
    QCOMPARE(q.asString(QStringLiteral("A")), QStringLiteral(":NAO"));
    QCOMPARE(q.asString(QStringLiteral("B")), QStringLiteral("it's :NAO"));
    QCOMPARE(q.asInt(QStringLiteral("C")), 7);
}

// In an EXECUTE BLOCK, :X in the body refers to the input variable, not to a new parameter, so X
// is listed once. The two SUSPENDs produce two rows, 5 × 2 = 10 and 5 × 3 = 15.
void TstDatabase::executeBlockBodyVariablesAreNotParameters() {
    auto& c = base_->conexao();
    db::Transaction t(c);
    db::Query q(t, QStringLiteral("EXECUTE BLOCK (X INTEGER = :X) RETURNS (Y INTEGER) AS "
                                  "BEGIN Y = :X * 2; SUSPEND; Y = :X * 3; SUSPEND; END"));
    QCOMPARE(q.paramNames(), QStringList({"X"}));
    q.bind(QStringLiteral("X"), qint64(5)).execute();
    QVERIFY(q.next());
    QCOMPARE(q.asInt(QStringLiteral("Y")), 10);
    QVERIFY(q.next());
    QCOMPARE(q.asInt(QStringLiteral("Y")), 15);
    QVERIFY(!q.next());
}

// The RETURNING row can be read right after execute() without a call to next(). A read loop still
// sees it exactly once.
void TstDatabase::returningRowIsCurrentAtOnce() {
    auto& c = base_->conexao();
    c.executeImmediate(
        QStringLiteral("CREATE TABLE T_RET (ID INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                       "NOME VARCHAR(20), VALOR NUMERIC(15,2))"));
    db::Transaction t(c);
    db::Query ins(
        t, QStringLiteral("INSERT INTO T_RET (NOME, VALOR) VALUES (:NOME, :VALOR) RETURNING ID, VALOR"));
    ins.bind(QStringLiteral("NOME"), QStringLiteral("um")).bind(QStringLiteral("VALOR"), d("10.5")).execute();
    const qint64 first = ins.asInt(QStringLiteral("ID"));
    // 10.5 is stored at scale 2, so the returned VALOR reads "10.50".
    QCOMPARE(ins.asDecimal(QStringLiteral("VALOR")).toString(), QStringLiteral("10.50"));
    QCOMPARE(ins.rowsAffected(), 1);
    // The usual reading loop sees that one row too.
    QVERIFY(ins.next());
    QCOMPARE(ins.asInt(QStringLiteral("ID")), first);
    QVERIFY(!ins.next());

    // Only NOME is rebound; VALOR keeps its earlier binding, so the second insert runs and gets
    // the next identity value.
    ins.bind(QStringLiteral("NOME"), QStringLiteral("dois")).execute();
    QCOMPARE(ins.asInt(QStringLiteral("ID")), first + 1);

    db::Query upd(t, QStringLiteral("UPDATE T_RET SET VALOR = VALOR + 1 WHERE ID = :ID RETURNING VALOR"));
    upd.bind(QStringLiteral("ID"), first).execute();
    // The first row's 10.50 plus 1 gives 11.50.
    QCOMPARE(upd.asDecimal(QStringLiteral("VALOR")), d("11.50"));
}

// IDs 0 to 9 are inserted with GRUPO = ID % 3. Group 0 holds 0, 3, 6 and 9 (4 rows), group 1 holds
// 1, 4 and 7 (3 rows), and group 9 holds none.
void TstDatabase::rowsAffected() {
    auto& c = base_->conexao();
    c.executeImmediate(QStringLiteral("CREATE TABLE T_ROWS (ID INTEGER, GRUPO INTEGER)"));
    db::Transaction t(c);
    db::Query ins(t, QStringLiteral("INSERT INTO T_ROWS (ID, GRUPO) VALUES (?, ?)"));
    for (int i = 0; i < 10; ++i)
        ins.bind(0, qint64(i)).bind(1, qint64(i % 3)).execute();
    db::Query upd(t, QStringLiteral("UPDATE T_ROWS SET ID = ID + 100 WHERE GRUPO = :G"));
    upd.bind(QStringLiteral("G"), qint64(0)).execute();
    QCOMPARE(upd.rowsAffected(), 4);
    upd.bind(QStringLiteral("G"), qint64(9)).execute();
    QCOMPARE(upd.rowsAffected(), 0);
    db::Query del(t, QStringLiteral("DELETE FROM T_ROWS WHERE GRUPO = 1"));
    del.execute();
    QCOMPARE(del.rowsAffected(), 3);
}

// After rollback the transaction is inactive and its queries throw. start() revives the same
// objects, and rollbackRetaining undoes the work while keeping the transaction open.
void TstDatabase::rollbackLeavesNothing() {
    auto& c = base_->conexao();
    c.executeImmediate(QStringLiteral("CREATE TABLE T_ROLL (ID INTEGER)"));
    {
        db::Transaction t(c);
        db::Query ins(t, QStringLiteral("INSERT INTO T_ROLL (ID) VALUES (1)"));
        ins.execute();
        t.rollback();
        QVERIFY(!t.isActive());
        QVERIFY_THROWS_EXCEPTION(db::Error, ins.execute());
        // The same objects work again after a new start.
        t.start();
        ins.execute();
        t.rollbackRetaining();
        QVERIFY(t.isActive());
        ins.execute();
    } // left without commit: rolled back
    QCOMPARE(count(c, QStringLiteral("T_ROLL")), 0);
}

// A second connection reads only committed data, so it shows exactly when each commit takes
// effect.
void TstDatabase::commitRetainingKeepsTransactionAndCommits() {
    auto& c = base_->conexao();
    c.executeImmediate(QStringLiteral("CREATE TABLE T_RETAIN (ID INTEGER)"));
    db::Connection other;
    other.open(base_->params());

    db::Transaction t(c);
    db::Query ins(t, QStringLiteral("INSERT INTO T_RETAIN (ID) VALUES (:ID)"));
    ins.bind(QStringLiteral("ID"), qint64(1)).execute();
    // Before any commit the other connection sees no rows.
    QCOMPARE(count(other, QStringLiteral("T_RETAIN")), 0);
    t.commitRetaining();
    QVERIFY(t.isActive());
    QCOMPARE(count(other, QStringLiteral("T_RETAIN")), 1);

    // A cursor stays open across commit retaining.
    ins.bind(QStringLiteral("ID"), qint64(2)).execute();
    // Rows 1 and 2 come back in ID order. The first next() gives 1, and after commitRetaining the
    // cursor still gives 2.
    db::Query sel(t, QStringLiteral("SELECT ID FROM T_RETAIN ORDER BY ID"));
    sel.execute();
    QVERIFY(sel.next());
    t.commitRetaining();
    QVERIFY(sel.next());
    QCOMPARE(sel.asInt(QStringLiteral("ID")), 2);
    t.commit();
    QCOMPARE(count(other, QStringLiteral("T_RETAIN")), 2);
    // A plain commit ends the cursor with the transaction.
    t.start();
    sel.execute();
    QVERIFY(sel.next());
    t.commit();
    // Fetching from a cursor whose transaction has committed throws, and further calls to next()
    // return false.
    QVERIFY_THROWS_EXCEPTION(db::Error, sel.next());
    QVERIFY(!sel.next());
}

// The default transaction options do not wait on locks, so the second update must fail with a lock
// conflict well inside 3 seconds. Afterwards only the first update's 10.00 remains.
void TstDatabase::lockConflictIsReportedAtOnce() {
    auto& c = base_->conexao();
    c.executeImmediate(
        QStringLiteral("CREATE TABLE T_LOCK (ID INTEGER NOT NULL PRIMARY KEY, SALDO NUMERIC(15,2))"));
    c.executeImmediate(QStringLiteral("INSERT INTO T_LOCK (ID, SALDO) VALUES (1, 0)"));
    db::Connection other;
    other.open(base_->params());

    db::Transaction first(c);
    db::Query upd1(first, QStringLiteral("UPDATE T_LOCK SET SALDO = SALDO + :V WHERE ID = 1"));
    upd1.bind(QStringLiteral("V"), d("10.00")).execute();

    db::Transaction second(other);
    db::Query upd2(second, QStringLiteral("UPDATE T_LOCK SET SALDO = SALDO + :V WHERE ID = 1"));
    upd2.bind(QStringLiteral("V"), d("5.00"));
    QElapsedTimer clock;
    clock.start();
    try {
        upd2.execute();
        QFAIL("the second update did not conflict");
    } catch (const db::Error& e) {
        QVERIFY2(e.isLockConflict(), qPrintable(e.message()));
        QVERIFY(!e.isConnectionLost());
        QVERIFY(!e.isUniqueViolation());
        // Negative SQL codes mark errors, so a conflict must report one.
        QVERIFY(e.sqlCode() < 0);
    }
    QVERIFY(clock.elapsed() < 3000);
    first.commit();
    second.rollback();

    db::Transaction t(c);
    db::Query q(t, QStringLiteral("SELECT SALDO FROM T_LOCK WHERE ID = 1"));
    q.execute();
    QVERIFY(q.next());
    QCOMPARE(q.asDecimal(QStringLiteral("SALDO")), d("10.00"));
}

// A waiting transaction with a 2-second lock timeout must block and then report a lock conflict.
// The 900 ms bound stays below the 1 second minimum the existing note gives.
void TstDatabase::lockTimeoutWaitsThenConflicts() {
    auto& c = base_->conexao();
    c.executeImmediate(QStringLiteral("CREATE TABLE T_WAIT (ID INTEGER NOT NULL PRIMARY KEY, N INTEGER)"));
    c.executeImmediate(QStringLiteral("INSERT INTO T_WAIT (ID, N) VALUES (1, 0)"));
    db::Connection other;
    other.open(base_->params());

    db::Transaction first(c);
    // The temporary Query is destroyed after execute(), but its update stays pending in first and
    // keeps the row locked.
    db::Query(first, QStringLiteral("UPDATE T_WAIT SET N = 1 WHERE ID = 1")).execute();
    db::TransactionOptions waiting;
    waiting.wait = true;
    waiting.lockTimeoutSeconds = 2; // the engine counts in whole seconds: waits 1 to 2 s
    db::Transaction second(other, waiting);
    db::Query upd(second, QStringLiteral("UPDATE T_WAIT SET N = 2 WHERE ID = 1"));
    QElapsedTimer clock;
    clock.start();
    try {
        upd.execute();
        QFAIL("the second update did not conflict");
    } catch (const db::Error& e) {
        QVERIFY2(e.isLockConflict(), qPrintable(e.message()));
    }
    QVERIFY2(clock.elapsed() >= 900, qPrintable(QString::number(clock.elapsed())));
}

// Deletes the victim's attachment from the monitoring table, then expects the victim's next
// statement to be classified as a lost connection. The victim must then close and reopen normally.
void TstDatabase::killedAttachmentIsConnectionLost() {
    db::Connection victim;
    victim.open(base_->params());
    // Held by unique_ptr so that the transaction can be destroyed on purpose before the connection
    // is closed.
    auto victimTransaction = std::make_unique<db::Transaction>(victim);
    qint64 id = 0;
    {
        // CURRENT_CONNECTION is the attachment's id, which the delete below matches against
        // MON$ATTACHMENT_ID.
        db::Query q(*victimTransaction, QStringLiteral("SELECT CURRENT_CONNECTION AS ID FROM RDB$DATABASE"));
        q.execute();
        QVERIFY(q.next());
        id = q.asInt(QStringLiteral("ID"));
    }
    {
        db::Transaction t(base_->conexao());
        db::Query kill(t, QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ID"));
        kill.bind(QStringLiteral("ID"), id).execute();
        QCOMPARE(kill.rowsAffected(), 1);
        t.commit();
    }
    try {
        db::Query q(*victimTransaction, QStringLiteral("SELECT 1 AS UM FROM RDB$DATABASE"));
        q.execute();
        QFAIL("the killed attachment still works");
    } catch (const db::Error& e) {
        QVERIFY2(e.isConnectionLost(), qPrintable(e.message()));
        QVERIFY(!e.isLockConflict());
    }
    // Cleaning up a dead attachment neither throws nor crashes, and it can be opened again.
    victimTransaction.reset();
    victim.close();
    QVERIFY(!victim.isOpen());
    victim.open(base_->params());
    QCOMPARE(count(victim, QStringLiteral("RDB$DATABASE")), 1);
}

// The table has a primary key, a unique constraint on COD and a unique index on (ID, COD). (1,
// "B") repeats the key and (2, "A") repeats COD, and both must count as unique violations. Rows 1
// and 3 remain, so the count is 2.
void TstDatabase::uniqueViolationIsRecognised() {
    auto& c = base_->conexao();
    c.executeImmediate(
        QStringLiteral("CREATE TABLE T_UNIQ (ID INTEGER NOT NULL PRIMARY KEY, COD VARCHAR(10), "
                       "CONSTRAINT UQ_T_UNIQ UNIQUE (COD))"));
    c.executeImmediate(QStringLiteral("CREATE UNIQUE INDEX IX_T_UNIQ ON T_UNIQ (ID, COD)"));
    db::Transaction t(c);
    db::Query ins(t, QStringLiteral("INSERT INTO T_UNIQ (ID, COD) VALUES (:ID, :COD)"));
    ins.bind(QStringLiteral("ID"), qint64(1)).bind(QStringLiteral("COD"), QStringLiteral("A")).execute();
    for (const auto& [id, cod] : {std::pair{1, "B"}, std::pair{2, "A"}}) {
        ins.bind(QStringLiteral("ID"), qint64(id)).bind(QStringLiteral("COD"), QString::fromLatin1(cod));
        try {
            ins.execute();
            QFAIL("duplicate accepted");
        } catch (const db::Error& e) {
            QVERIFY2(e.isUniqueViolation(), qPrintable(e.message()));
            QVERIFY(!e.isLockConflict());
            QVERIFY(!e.message().isEmpty());
        }
    }
    // The transaction survives a failed statement.
    ins.bind(QStringLiteral("ID"), qint64(3)).bind(QStringLiteral("COD"), QStringLiteral("C")).execute();
    t.commit();
    QCOMPARE(count(c, QStringLiteral("T_UNIQ")), 2);
}

// Checks column lookup and typed reads on a single fetched row, including the errors for reads
// with no current row, unknown columns and mismatched types.
void TstDatabase::columnLookup() {
    auto& c = base_->conexao();
    db::Transaction t(c);
    db::Query q(t,
                QStringLiteral("SELECT 1 AS UM, CAST(2.50 AS NUMERIC(9,2)) AS \"Dois\" FROM RDB$DATABASE"));
    QVERIFY_THROWS_EXCEPTION(db::Error, q.value(0)); // not executed: no current row
    q.execute();
    QVERIFY_THROWS_EXCEPTION(db::Error, q.value(0)); // executed, not yet fetched
    QVERIFY(q.next());
    QCOMPARE(q.columnCount(), 2);
    QCOMPARE(q.columnName(0), QStringLiteral("UM"));
    // The unquoted alias UM is stored in upper case, so "um" finds it. The quoted "Dois" keeps its
    // case.
    QCOMPARE(q.columnIndex(QStringLiteral("um")), 0);
    QCOMPARE(q.columnIndex(QStringLiteral("Dois")), 1);
    // columnIndex returns -1 for an unknown name, while value() with that name throws.
    QCOMPARE(q.columnIndex(QStringLiteral("TRES")), -1);
    QCOMPARE(q.columnScale(1), 2);
    QCOMPARE(q.columnTypeName(1), QStringLiteral("NUMERIC(9,2)"));
    QVERIFY_THROWS_EXCEPTION(db::Error, q.value(QStringLiteral("TRES")));
    QVERIFY_THROWS_EXCEPTION(db::Error, q.value(2));
    QVERIFY_THROWS_EXCEPTION(db::Error, q.asDate(QStringLiteral("UM")));
    QVERIFY_THROWS_EXCEPTION(db::Error, q.asInt(QStringLiteral("Dois"))); // 2.50 is no integer
    QCOMPARE(q.asDecimal(QStringLiteral("Dois")), d("2.5"));
    // asString formats at the column's scale, so 2.5 reads "2.50".
    QCOMPARE(q.asString(QStringLiteral("Dois")), QStringLiteral("2.50"));
}

// Columns are converted when read: whatever a row's reader skipped or read before, each read
// gives the current row's value (NULL or not), and a fetched row stays readable, blobs too, after
// its transaction ended.
void TstDatabase::rowsReadColumnByColumn() {
    // Rows mix values and NULLs, and each row reads a different subset of columns. The RETURNING
    // values are read after commit.
    auto& c = base_->conexao();
    c.executeImmediate(QStringLiteral("CREATE TABLE T_LAZY (ID INTEGER NOT NULL, NOME VARCHAR(20), "
                                      "VALOR NUMERIC(15,2), DIA DATE, OBS BLOB SUB_TYPE TEXT)"));
    struct Linha {
        qint64 id;
        Value nome, valor, dia, obs;
    };
    // Row 2 is NULL in every column. Row 4 holds an empty string and a zero, which must not be
    // read as NULL.
    const std::vector<Linha> linhas = {
        {1, QStringLiteral("ANA"), d("1.25"), QDate(2024, 1, 2), QStringLiteral("primeira")},
        {2, Value{}, Value{}, Value{}, Value{}},
        {3, QStringLiteral("JOSÉ"), d("-3.50"), QDate(2023, 12, 31), Value{}},
        {4, QStringLiteral(""), d("0.00"), Value{}, QStringLiteral("última")},
    };
    {
        db::Transaction t(c);
        db::Query ins(t, QStringLiteral("INSERT INTO T_LAZY VALUES (:ID, :NOME, :VALOR, :DIA, :OBS)"));
        for (const Linha& l : linhas)
            ins.bind("ID", l.id).bind("NOME", l.nome).bind("VALOR", l.valor).bind("DIA", l.dia).bind("OBS", l.obs)
                .execute();
        t.commit();
    }
    const QStringList colunas = {QStringLiteral("NOME"), QStringLiteral("VALOR"), QStringLiteral("DIA"),
                                 QStringLiteral("OBS")};
    // Per row, the columns read and in what order (repeats read the same value again).
    const std::vector<QStringList> leituras = {
        colunas, {}, {QStringLiteral("NOME"), QStringLiteral("DIA"), QStringLiteral("NOME")},
        {QStringLiteral("OBS"), QStringLiteral("DIA"), QStringLiteral("VALOR"), QStringLiteral("NOME")}};
    db::Transaction t(c);
    db::Query q(t, QStringLiteral("SELECT ID, NOME, VALOR, DIA, OBS FROM T_LAZY ORDER BY ID"));
    q.execute();
    for (size_t i = 0; i < linhas.size(); ++i) {
        QVERIFY(q.next());
        const Linha& l = linhas[i];
        const Value esperado[] = {l.nome, l.valor, l.dia, l.obs};
        for (const QString& col : leituras[i]) {
            const Value& v = q.value(col);
            // colunas.indexOf maps the column name to its slot in esperado, which follows the same
            // order.
            QVERIFY2(v == esperado[colunas.indexOf(col)],
                     qPrintable(QStringLiteral("linha %1 coluna %2: %3").arg(l.id).arg(col, describe(v))));
        }
        // ID is read last, after whatever the row skipped.
        QCOMPARE(q.asInt(QStringLiteral("ID")), l.id);
    }
    QVERIFY(!q.next());

    // Row 4's VALOR of 0.00 plus 1 returns 1.00. The returned values are read after t.commit().
    db::Query ret(t, QStringLiteral("UPDATE T_LAZY SET VALOR = VALOR + 1 WHERE ID = 4 RETURNING NOME, VALOR, OBS"));
    ret.execute();
    t.commit();
    QCOMPARE(ret.value(QStringLiteral("OBS")), Value(QStringLiteral("última")));
    QCOMPARE(ret.value(QStringLiteral("VALOR")), Value(d("1.00")));
    QCOMPARE(ret.value(QStringLiteral("NOME")), Value(QString()));
}

// Texts that repeat down a column (more kinds than a column keeps at hand, same length with
// other bytes, padded CHARs, long ones, a column of texts that never repeat) read back exactly.
void TstDatabase::repeatedTextsReadBack() {
    // Writes 700 rows. UF has seven entries, with SP twice and PÁ the same length as PA, and every
    // 11th row is NULL. PAR differs only in order or case, F pads in CHAR(3), LONGO cycles three
    // variants and UNICO never repeats.
    auto& c = base_->conexao();
    c.executeImmediate(QStringLiteral("CREATE TABLE T_REPETIDOS (ID INTEGER, UF VARCHAR(30), PAR VARCHAR(2),"
                                      " F CHAR(3), LONGO VARCHAR(60), UNICO VARCHAR(40))"));
    const QStringList ufs{"SP", "RJ", "MG", "BA", "PA", "SP", "PÁ"};
    const QStringList pares{"AB", "BA", "AB", "ab"};
    const QStringList fixos{"a", "é", "b", ""};
    const auto longo = [](int i) { return QStringLiteral("Avenida das Nações Unidas, número %1").arg(i % 3); };
    constexpr int Linhas = 700;
    {
        db::Transaction t(c);
        db::Query ins(t, QStringLiteral("INSERT INTO T_REPETIDOS VALUES (:ID, :UF, :PAR, :F, :LONGO, :UNICO)"));
        for (int i = 0; i < Linhas; ++i)
            ins.bind(QStringLiteral("ID"), qint64(i))
                .bind(QStringLiteral("UF"), i % 11 == 0 ? Value{} : Value{ufs[i % ufs.size()]})
                .bind(QStringLiteral("PAR"), pares[i % pares.size()])
                .bind(QStringLiteral("F"), fixos[i % fixos.size()])
                .bind(QStringLiteral("LONGO"), longo(i))
                .bind(QStringLiteral("UNICO"), QStringLiteral("Único %1").arg(i))
                .execute();
        t.commit();
    }
    db::Transaction t(c);
    db::Query q(t, QStringLiteral("SELECT * FROM T_REPETIDOS ORDER BY ID"));
    q.execute();
    int i = 0;
    for (; q.next(); ++i) {
        QCOMPARE(q.value(QStringLiteral("UF")), i % 11 == 0 ? Value{} : Value{ufs[i % ufs.size()]});
        QCOMPARE(q.asString(QStringLiteral("PAR")), pares[i % pares.size()]);
        // leftJustified(3) pads to the CHAR(3) width, so "" is expected back as three blanks.
        QCOMPARE(q.asString(QStringLiteral("F")), fixos[i % fixos.size()].leftJustified(3));
        QCOMPARE(q.asString(QStringLiteral("LONGO")), longo(i));
        // Handed over, the value is read again from the row alike.
        const Value unico = q.takeValue(q.columnIndex(QStringLiteral("UNICO")));
        QCOMPARE(unico, Value{QStringLiteral("Único %1").arg(i)});
        QCOMPARE(q.value(QStringLiteral("UNICO")), unico);
    }
    // Confirms that every inserted row was fetched.
    QCOMPARE(i, Linhas);
}

// NULL and an invalid date both give a null QString. Times drop milliseconds, doubles show 17
// significant digits, and date-times separate date and time with a space.
void TstDatabase::textoDe_data() {
    QTest::addColumn<Value>("valor");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("null") << Value{} << QString();
    QTest::newRow("texto") << Value(QStringLiteral(" a,b ")) << QStringLiteral(" a,b ");
    QTest::newRow("inteiro") << Value(qint64(-42)) << QStringLiteral("-42");
    QTest::newRow("decimal") << Value(d("-1234.50")) << QStringLiteral("-1234.50");
    QTest::newRow("double 17 digitos") << Value(0.1) << QStringLiteral("0.10000000000000001");
    QTest::newRow("data") << Value(QDate(2025, 1, 2)) << QStringLiteral("2025-01-02");
    QTest::newRow("data invalida") << Value(QDate()) << QString();
    QTest::newRow("hora") << Value(QTime(9, 5, 7, 250)) << QStringLiteral("09:05:07");
    QTest::newRow("data-hora") << Value(QDateTime(QDate(2025, 1, 2), QTime(23, 59, 1, 500)))
                               << QStringLiteral("2025-01-02 23:59:01");
    QTest::newRow("blob") << Value(db::Blob{QByteArray("Zé")}) << QStringLiteral("Zé");
}

void TstDatabase::textoDe() {
    QFETCH(Value, valor);
    QFETCH(QString, esperado);
    QCOMPARE(db::textoDe(valor), esperado);
}

// asString writes a timestamp with the ISO 'T' separator, while textoDe uses a space. An OCTETS
// column is read as a Blob, and asString refuses it.
void TstDatabase::asStringTimestampIsIsoAndBlobIsNoText() {
    auto& c = base_->conexao();
    db::Transaction t(c);
    db::Query q(t, QStringLiteral("SELECT CAST('2025-01-02 23:59:01' AS TIMESTAMP) AS QUANDO, "
                                  "CAST('ab' AS CHAR(2) CHARACTER SET OCTETS) AS BYTES, "
                                  "CAST('2025-01-02' AS DATE) AS DIA FROM RDB$DATABASE"));
    q.execute();
    QVERIFY(q.next());
    QCOMPARE(q.asString(QStringLiteral("QUANDO")), QStringLiteral("2025-01-02T23:59:01"));
    QCOMPARE(db::textoDe(q.value(QStringLiteral("QUANDO"))), QStringLiteral("2025-01-02 23:59:01"));
    QCOMPARE(q.asString(QStringLiteral("DIA")), QStringLiteral("2025-01-02"));
    QVERIFY(std::holds_alternative<db::Blob>(q.value(QStringLiteral("BYTES"))));
    QVERIFY_THROWS_EXCEPTION(db::Error, q.asString(QStringLiteral("BYTES")));
}

// The script holds directives, comments, COMMITs, a SET TERM block and semicolons inside quotes
// and comments. separaScript must leave exactly four statements: the table, the generator, the
// trigger and the insert.
void TstDatabase::scriptRunsTriggersAndSkipsDirectives() {
    const QString script = QStringLiteral(R"(SET SQL DIALECT 3;
SET NAMES UTF8;
/* a comment; with a terminator */
CREATE TABLE T_SCRIPT (ID INTEGER NOT NULL, NOME VARCHAR(40), CRIADO VARCHAR(20)); -- trailing; comment
CREATE GENERATOR G_SCRIPT;
COMMIT WORK;

SET TERM ^ ;
CREATE TRIGGER T_SCRIPT_BI FOR T_SCRIPT ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  IF (NEW.ID IS NULL OR NEW.ID = 0) THEN NEW.ID = GEN_ID(G_SCRIPT, 1);
  NEW.CRIADO = 'gatilho; ok';
END^
SET TERM ; ^

INSERT INTO T_SCRIPT (ID, NOME) VALUES (0, 'texto com ; e ''aspas''');
COMMIT;
)");
    const auto statements = db::separaScript(script);
    QCOMPARE(int(statements.size()), 4);
    // Statement lines count from 1 at the script's start; the CREATE TRIGGER begins on the ninth
    // line. Its SQL excludes the ^ terminator.
    QCOMPARE(statements[2].line, 9);
    QVERIFY(statements[2].sql.startsWith(QStringLiteral("CREATE TRIGGER")));
    QVERIFY(statements[2].sql.endsWith(QStringLiteral("END")));

    auto& c = base_->conexao();
    db::executaScript(c, script);
    db::Transaction t(c);
    db::Query q(t, QStringLiteral("SELECT ID, NOME, CRIADO FROM T_SCRIPT"));
    q.execute();
    QVERIFY(q.next());
    // The insert supplies ID 0, so the trigger replaces it with the generator's first value, 1.
    QCOMPARE(q.asInt(QStringLiteral("ID")), 1);
    QCOMPARE(q.asString(QStringLiteral("NOME")), QStringLiteral("texto com ; e 'aspas'"));
    QCOMPARE(q.asString(QStringLiteral("CRIADO")), QStringLiteral("gatilho; ok"));
}

// The script fails at the INSERT on its fourth line. The message must name that line, quote the
// statement's first line and include the server's text, and the statement after it must never run.
void TstDatabase::scriptErrorNamesTheStatement() {
    auto& c = base_->conexao();
    const QString script = QStringLiteral("CREATE TABLE T_SCRIPT_ERR (ID INTEGER);\n\n"
                                          "-- the next one fails\n"
                                          "INSERT INTO TABELA_QUE_NAO_EXISTE (ID)\n  VALUES (1);\n"
                                          "CREATE TABLE T_SCRIPT_NEVER (ID INTEGER);\n");
    try {
        db::executaScript(c, script);
        QFAIL("the script did not fail");
    } catch (const db::Error& e) {
        QVERIFY2(e.message().contains(QStringLiteral("linha 4")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("INSERT INTO TABELA_QUE_NAO_EXISTE (ID)")),
                 qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("TABELA_QUE_NAO_EXISTE")), qPrintable(e.message()));
        QVERIFY(!e.gdsCodes().empty());
    }
    QCOMPARE(count(c, QStringLiteral("T_SCRIPT_ERR")), 0); // the statement before it stays
    // The last CREATE TABLE never ran, so counting its table throws.
    QVERIFY_THROWS_EXCEPTION(db::Error, count(c, QStringLiteral("T_SCRIPT_NEVER")));
}

// executaScriptAgrupado must report the duplicate CREATE TABLE on the fourth line. Afterwards
// T_AGR_A exists with no rows and T_AGR_B does not exist.
void TstDatabase::scriptAgrupadoDesfazOPendente() {
    // Definitions run together: the one that fails takes along what was not committed yet (the row
    // and the table after it); the table a row statement had to see committed stays.
    auto& c = base_->conexao();
    const QString script = QStringLiteral("CREATE TABLE T_AGR_A (ID INTEGER);\n"
                                          "INSERT INTO T_AGR_A (ID) VALUES (7);\n"
                                          "CREATE TABLE T_AGR_B (ID INTEGER);\n"
                                          "CREATE TABLE T_AGR_A (ID INTEGER);\n");
    try {
        db::executaScriptAgrupado(c, script);
        QFAIL("the script did not fail");
    } catch (const db::Error& e) {
        QVERIFY2(e.message().contains(QStringLiteral("linha 4")), qPrintable(e.message()));
    }
    QCOMPARE(count(c, QStringLiteral("T_AGR_A")), 0);
    QVERIFY_THROWS_EXCEPTION(db::Error, count(c, QStringLiteral("T_AGR_B")));
}

// A fixture destroyed at the end of its scope must delete its database file, even after a table
// was created through its connection.
void TstDatabase::fixtureDropsItsDatabase() {
    QString path;
    {
        TestDatabase temp(false);
        path = temp.caminho();
        QVERIFY(QFile::exists(path));
        temp.conexao().executeImmediate(QStringLiteral("CREATE TABLE T (ID INTEGER)"));
    }
    QVERIFY(!QFile::exists(path));
}

// Runs the tests without a GUI application. The moc include is needed because the Q_OBJECT class
// is defined in this .cpp file.
QTEST_GUILESS_MAIN(TstDatabase)
#include "tst_database.moc"
