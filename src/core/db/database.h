#pragma once
// Our layer over the Firebird 3 OO API. One class per Firebird notion:
//   Connection  - an attachment (embedded engine for a local file, or a server by host/port)
//   Transaction - read committed, record version, no wait, write; rolls back in its destructor
//                 unless committed
//   Query       - a prepared statement with parameters bound by name (:NAME) or position (?),
//                 fetched row by row with typed access by column name
// Every error arrives as db::Error, carrying the Firebird text, SQLCODE and GDS codes.
//
// Lifetimes nest: a Query must not outlive its Transaction, nor a Transaction its Connection.
// Text is UTF-8 on the wire; the database stores WIN1252, and text it cannot hold fails with
// an Error whose message starts "Texto com caracteres não suportados pelo banco de dados: ".
//
// Values read:  SMALLINT/INTEGER/BIGINT -> qint64; NUMERIC/DECIMAL with decimals -> Decimal at
//               the column's scale; FLOAT/DOUBLE -> double; CHAR/VARCHAR -> QString (CHAR padded
//               with blanks to its declared length, as SQL defines it; CHARACTER SET OCTETS
//               -> Blob); DATE/TIME/TIMESTAMP -> QDate/QTime/QDateTime (local, wall-clock
//               fields; times to the millisecond); BLOB SUB_TYPE 1 -> QString, other blobs ->
//               Blob; BOOLEAN -> qint64 0/1; NULL -> std::monostate.
// Values bound: qint64 and Decimal go to NUMERIC columns exactly, scaled to the column's scale;
//               a value with more decimals than the column throws (round with RoundABNT first).
//               QString goes as text and Firebird converts it for date or number parameters.
//               An invalid QDate/QTime/QDateTime binds as NULL.

#include "core/decimal.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

namespace db {

// GDS codes we recognise by number (values from Firebird's iberror.h).
namespace gds {
inline constexpr long network_error = 335544721;          // isc_network_error
inline constexpr long net_read_err = 335544726;           // isc_net_read_err
inline constexpr long net_write_err = 335544727;          // isc_net_write_err
inline constexpr long conn_lost = 335544648;              // isc_conn_lost
inline constexpr long lost_db_connection = 335544741;     // isc_lost_db_connection
inline constexpr long att_shutdown = 335544856;           // isc_att_shutdown
inline constexpr long lock_conflict = 335544345;          // isc_lock_conflict
inline constexpr long deadlock = 335544336;               // isc_deadlock
inline constexpr long update_conflict = 335544451;        // isc_update_conflict
inline constexpr long unique_key_violation = 335544665;   // isc_unique_key_violation
inline constexpr long no_dup = 335544349;                 // isc_no_dup (unique index)
inline constexpr long transliteration_failed = 335544565; // isc_transliteration_failed
} // namespace gds

class Error : public std::runtime_error {
public:
    Error(QString message, int sqlCode = 0, std::vector<long> gdsCodes = {});
    const QString& message() const { return message_; }
    int sqlCode() const { return sqlCode_; }
    const std::vector<long>& gdsCodes() const { return gds_; }
    bool hasCode(long code) const;

    // The attachment is gone (server down, network cut, shutdown).
    bool isConnectionLost() const;
    // Another transaction holds the row (no-wait lock conflict, deadlock, update conflict).
    bool isLockConflict() const;
    // A primary or unique key already holds the value.
    bool isUniqueViolation() const;

private:
    QString message_;
    int sqlCode_;
    std::vector<long> gds_;
};

struct Blob {
    QByteArray data;
    bool operator==(const Blob&) const = default;
};

// A column or parameter value. std::monostate is SQL NULL.
using Value = std::variant<std::monostate, QString, qint64, Decimal, double, QDate, QTime, QDateTime, Blob>;

inline bool isNull(const Value& v) {
    return std::holds_alternative<std::monostate>(v);
}
// The value as plain machine text: NULL empty, text as is, numbers with a decimal point
// ("-1234.50", a double to 17 significant digits), dates "yyyy-MM-dd", times "hh:mm:ss",
// timestamps "yyyy-MM-dd hh:mm:ss" (an invalid date or time empty), a blob its bytes as UTF-8.
// Readers that show values otherwise (Query::asString, the audit text) start from it and change
// only their own cases.
QString textoDe(const Value& v);
// Lossless to QVariant (Decimal as QVariant::fromValue<Decimal>, Blob as QByteArray, NULL invalid).
QVariant toVariant(const Value& v);
Value fromVariant(const QVariant& v);

struct ConnectionParams {
    QString host; // empty: embedded engine on a local file
    int port = 3050;
    QString database; // file path (embedded) or path/alias on the server
    QString user = "SYSDBA";
    QString password;
    QString role;
    // Seconds a server attachment may take to be established (the TCP connection and the
    // handshake); 0 leaves the client library's own limit (180 s). Not used for a local file.
    int connectTimeout = 0;
};

struct CreateParams {
    int pageSize = 8192;
    QString charset = "WIN1252";
    QString collation = "WIN_PTBR";
    // Synchronous writes (the database header setting). Off only for throwaway test files.
    bool forcedWrites = true;
};

class Transaction;
class Query;

// The client library installs process-wide handlers of its own for SIGINT and SIGTERM at its first
// attachment (they only drop the connections). Makes it do that now, with an attachment to no
// database that fails at once, so that handlers the program installs afterwards stay in place.
void prepareClientLibrary() noexcept;

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void open(const ConnectionParams& p);
    // Creates the database file (embedded) or the database on the server and stays attached.
    void create(const ConnectionParams& p, const CreateParams& c = {});
    // Sets a database's synchronous writes (its header setting) by attaching once with it; the
    // user must own the database or be SYSDBA.
    static void setForcedWrites(const ConnectionParams& p, bool on);
    // Rolls back the transactions still active on it and detaches; a lost attachment is
    // released without error.
    void close() noexcept;
    // Drops the attached database (tests and tools). Active transactions are rolled back.
    void drop();
    bool isOpen() const;
    const ConnectionParams& params() const { return params_; }
    // Takes over the attachment of `other` (and its settings), which is left closed; this
    // connection's own attachment is closed first. `other` must have no transaction. An attachment
    // may be opened on a worker thread and taken over on the thread that uses it.
    void takeOver(Connection& other);

    // Executes one statement in its own transaction and commits (DDL, scripts).
    void executeImmediate(const QString& sql);

    struct Impl;
    Impl* impl() const { return d_.get(); }

private:
    // forcedWrites: -1 leaves the database's setting, 0 or 1 sets it.
    void attach(const ConnectionParams& p, int forcedWrites);

    std::unique_ptr<Impl> d_;
    ConnectionParams params_;
};

struct TransactionOptions {
    bool readOnly = false;
    bool wait = false;          // no wait: a lock conflict is reported at once
    int lockTimeoutSeconds = 0; // with wait: 0 waits forever (the engine counts whole seconds)
    // Sees the database as it was when the transaction started (concurrency) in place of the
    // latest committed rows; a row another transaction changed since then cannot be changed.
    bool snapshot = false;
};

class Transaction {
public:
    explicit Transaction(Connection& c, TransactionOptions o = {});
    ~Transaction(); // rolls back when still active
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Starts it again after a commit or rollback (a Transaction object may be reused).
    void start();
    bool isActive() const;
    void commit();
    void commitRetaining();
    void rollback();
    void rollbackRetaining();
    // Executes one statement as written (no parameters; a procedure body's :variables stay its
    // own) inside this transaction.
    void executeImmediate(const QString& sql);

    // Savepoints inside the active transaction, so a piece of work can undo only its own
    // statements. `name` is an identifier chosen by the code (letters, digits, '_'), never
    // outside text; anything else throws.
    void savepoint(const QString& name);
    void rollbackToSavepoint(const QString& name);
    void releaseSavepoint(const QString& name);

    Connection& connection() const { return conn_; }
    struct Impl;
    Impl* impl() const { return d_.get(); }

private:
    Connection& conn_;
    TransactionOptions opts_;
    std::unique_ptr<Impl> d_;
};

// A prepared statement. Parameters are written as :NAME (bound by name, the same name may
// appear several times; names ignore case) or ? (bound by position, from 0: every placeholder,
// named or not, has a position). Binding a name or index the statement does not have throws
// db::Error, and so does executing with a parameter never bound (bind NULL explicitly).
// Text in string literals and comments is not a parameter; in EXECUTE BLOCK only the
// parameter list before AS holds parameters.
class Query {
public:
    Query(Transaction& t, const QString& sql);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    Query& bind(const QString& name, const Value& v);
    Query& bind(int index, const Value& v);
    Query& bindNull(const QString& name) { return bind(name, Value{}); }
    int paramCount() const;
    QStringList paramNames() const;
    void clearBindings();

    // Runs the statement. For a SELECT, rows are then read with next().
    // For an INSERT/UPDATE/DELETE ... RETURNING (and EXECUTE PROCEDURE), the returned row is
    // current at once; next() then answers true once for it, so a reading loop works too.
    // An UPDATE/DELETE ... RETURNING that matched no row returns NULLs: see rowsAffected().
    void execute();
    // Moves to the next row; false after the last one (the cursor is then closed).
    bool next();
    void close();

    int rowsAffected() const;

    int columnCount() const;
    QString columnName(int i) const;            // alias as the statement names it, upper case
    int columnIndex(const QString& name) const; // -1 when absent
    // The column's SQL type text, as Firebird names it ("VARCHAR(60)", "NUMERIC(15,2)", ...).
    QString columnTypeName(int i) const;
    int columnScale(int i) const; // decimal places (NUMERIC(15,2) -> 2), as Decimal::scale()

    const Value& value(int i) const;
    // Column i's value handed over (moved out) to a reader that keeps it; reading the column
    // again converts it anew from the row.
    Value takeValue(int i);
    const Value& value(const QString& name) const; // throws when no such column
    bool isNull(const QString& name) const { return db::isNull(value(name)); }
    // Typed readers: NULL reads as the empty value; a type that does not convert throws.
    QString asString(const QString& name) const;
    qint64 asInt(const QString& name) const;
    Decimal asDecimal(const QString& name) const;
    QDate asDate(const QString& name) const;
    QTime asTime(const QString& name) const;
    QDateTime asDateTime(const QString& name) const;
    QByteArray asBlob(const QString& name) const;

    const QString& sql() const { return sql_; }
    struct Impl;

private:
    Transaction& trans_;
    QString sql_;
    std::unique_ptr<Impl> d_;
};

} // namespace db
