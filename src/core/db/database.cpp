/*
 * Wraps the Firebird client interfaces for the program: attachments, transactions, savepoints, and
 * conversion between Qt values and the Value variant. Firebird calls run inside guarded with a
 * Status, and fb::toError turns a failed status into db::Error, keeping the formatted text, the
 * SQLCODE and the gds codes that isConnectionLost, isLockConflict and isUniqueViolation look up. A
 * Connection keeps a list of its live Transaction impls: close, drop and takeOver deal with every
 * one of them first, each Transaction joins the list after its start succeeds and leaves it when
 * destroyed. commit and rollback null the handle and bump a generation counter, as abandon does.
 */
#include "core/db/database.h"

#include "core/db/fbapi.h"
#include "core/db/sqlparams.h"

#include <QDebug>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

using namespace Firebird;

namespace db {

// ---------------------------------------------------------------------------------------------
// Firebird entry points and errors

namespace fb {

IMaster* master() {
    // Fetched once on first use; the function-local static makes later calls return the same
    // interface.
    static IMaster* const m = fb_get_master_interface();
    return m;
}

IUtil* util() {
    static IUtil* const u = master()->getUtilInterface();
    return u;
}

Error toError(IStatus* status) {
    // The formatted message is cut to what fits in this buffer.
    char text[8192];
    util()->formatStatus(text, sizeof text, status);
    QString message = QString::fromUtf8(text).trimmed();

    const ISC_STATUS* v = status->getErrors();
    const int sqlCode = isc_sqlcode(v);
    std::vector<long> codes;
    // The vector ends with isc_arg_end; each entry is a kind and one value, except
    // isc_arg_cstring, which carries a length and a pointer and so skips two. Only isc_arg_gds
    // values are kept, in order.
    while (*v != isc_arg_end) {
        const ISC_STATUS kind = *v++;
        if (kind == isc_arg_cstring) {
            v += 2; // length and pointer
            continue;
        }
        const ISC_STATUS value = *v++;
        if (kind == isc_arg_gds)
            codes.push_back(static_cast<long>(value));
    }
    // A transliteration failure gets a pt-BR prefix so the user sees the cause before the engine's
    // text.
    if (std::find(codes.begin(), codes.end(), gds::transliteration_failed) != codes.end())
        message = QStringLiteral("Texto com caracteres não suportados pelo banco de dados: ") + message;
    return Error(message, sqlCode, std::move(codes));
}

} // namespace fb

namespace {

using fb::guarded;
using fb::Status;
using fb::Xpb;

// Dialect used both when creating a database and for each executeImmediate.
constexpr unsigned dialect = 3;

// Rolls back and forgets a transaction without reporting (closing and dropping the attachment).
void abandon(Transaction::Impl* t) noexcept {
    // noexcept: failures are only logged. When rollback fails the interface is released instead;
    // either way the handle is nulled and the generation bumped, leaving the Transaction inactive.
    if (!t->tra)
        return;
    CheckStatusWrapper st(fb::master()->getStatus());
    t->tra->rollback(&st);
    if (st.getState() & IStatus::STATE_ERRORS) {
        qWarning("db: rollback on close failed: %s", qUtf8Printable(fb::toError(&st).message()));
        t->tra->release();
    }
    st.dispose();
    t->tra = nullptr;
    ++t->generation;
}

void setupDpb(Xpb& dpb, const ConnectionParams& p) {
    // Password and role are left out when empty; the character set is always UTF8.
    dpb.string(isc_dpb_user_name, p.user);
    if (!p.password.isEmpty())
        dpb.string(isc_dpb_password, p.password);
    if (!p.role.isEmpty())
        dpb.string(isc_dpb_sql_role_name, p.role);
    dpb.string(isc_dpb_lc_ctype, QStringLiteral("UTF8"));
    // A local file is always opened by the engine inside this process, never through a server.
    if (p.host.isEmpty())
        dpb.string(isc_dpb_config, QStringLiteral("Providers=Engine12"));
    else if (p.connectTimeout > 0)
        dpb.integer(isc_dpb_connect_timeout, p.connectTimeout);
}

QByteArray connectString(const ConnectionParams& p) {
    // Throws before any attach is tried. With no host the bare file path is returned, for the
    // embedded engine; otherwise "host/port:database", e.g. host "srv", port 3050 and "/d/x.fdb"
    // give "srv/3050:/d/x.fdb".
    if (p.database.isEmpty())
        throw Error(QStringLiteral("Banco de dados não informado"));
    if (p.host.isEmpty())
        return p.database.toUtf8();
    QString host = p.host;
    // A host with ':' (an IPv6 address) is bracketed, since a bare colon would end the host part
    // early.
    if (host.contains(u':') && !host.startsWith(u'['))
        host = u'[' + host + u']';
    return (host + u'/' + QString::number(p.port) + u':' + p.database).toUtf8();
}

void requireName(const QString& name, const char* what) {
    // The name is placed into SQL text, so only a letter followed by letters, digits or
    // underscores passes.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
    if (!plain.match(name).hasMatch())
        throw Error(QStringLiteral("Nome inválido de %1: %2").arg(QLatin1String(what), name));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Error and values

Error::Error(QString message, int sqlCode, std::vector<long> gdsCodes)
    : std::runtime_error(message.toStdString()), message_(std::move(message)), sqlCode_(sqlCode),
      gds_(std::move(gdsCodes)) {}

bool Error::hasCode(long code) const {
    // Matches a code at any position of the gds list.
    return std::find(gds_.begin(), gds_.end(), code) != gds_.end();
}

bool Error::isConnectionLost() const {
    return hasCode(gds::network_error) || hasCode(gds::net_read_err) || hasCode(gds::net_write_err) ||
           hasCode(gds::conn_lost) || hasCode(gds::lost_db_connection) || hasCode(gds::att_shutdown);
}

bool Error::isLockConflict() const {
    return hasCode(gds::lock_conflict) || hasCode(gds::deadlock) || hasCode(gds::update_conflict);
}

bool Error::isUniqueViolation() const {
    return hasCode(gds::unique_key_violation) || hasCode(gds::no_dup);
}

QString textoDe(const Value& v) {
    // A null gives empty text, the same as an empty string; doubles use 17 significant digits so
    // the text reads back to the same value; QDateTime drops milliseconds and time zone; Blob
    // bytes are taken as UTF-8.
    return std::visit(
        [](const auto& x) -> QString {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return {};
            else if constexpr (std::is_same_v<T, QString>)
                return x;
            else if constexpr (std::is_same_v<T, qint64>)
                return QString::number(x);
            else if constexpr (std::is_same_v<T, Decimal>)
                return x.toString();
            else if constexpr (std::is_same_v<T, double>)
                return QString::number(x, 'g', 17);
            else if constexpr (std::is_same_v<T, QDate> || std::is_same_v<T, QTime>)
                return x.toString(Qt::ISODate);
            else if constexpr (std::is_same_v<T, QDateTime>)
                return x.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            else {
                static_assert(std::is_same_v<T, Blob>);
                return QString::fromUtf8(x.data);
            }
        },
        v);
}

QVariant toVariant(const Value& v) {
    // A null becomes an invalid QVariant, which fromVariant maps back to null.
    return std::visit(
        [](const auto& x) -> QVariant {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return QVariant();
            else if constexpr (std::is_same_v<T, Decimal>)
                return QVariant::fromValue(x);
            else if constexpr (std::is_same_v<T, Blob>)
                return QVariant(x.data);
            else
                return QVariant(x);
        },
        v);
}

Value fromVariant(const QVariant& v) {
    if (!v.isValid())
        return {};
    // Decimal is tested before the switch because its id is a custom meta type.
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>();
    switch (v.metaType().id()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::Bool:
    // Bool becomes the integer 0 or 1.
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return v.toLongLong();
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // Unsigned values above qint64's maximum throw rather than wrap around to a negative
        // number.
        if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            throw Error(QStringLiteral("Número grande demais: %1").arg(v.toULongLong()));
        return v.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return v.toDouble();
    case QMetaType::QDate:
        return v.toDate();
    case QMetaType::QTime:
        return v.toTime();
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QByteArray:
        return Blob{v.toByteArray()};
    default:
        // Any other type passes only when it converts to QString.
        if (v.canConvert<QString>())
            return v.toString();
        throw Error(QStringLiteral("Tipo de valor não suportado: %1").arg(QLatin1String(v.typeName())));
    }
}

void prepareClientLibrary() noexcept {
    // The flag makes only the first call do anything.
    static bool feito = false;
    if (feito)
        return;
    feito = true;
    CheckStatusWrapper st(fb::master()->getStatus());
    IUtil* util = fb::util();
    IXpbBuilder* dpb = util->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    if (!(st.getState() & IStatus::STATE_ERRORS)) {
        // The remote provider with no host refuses at once, without touching the network.
        dpb->insertString(&st, isc_dpb_config, "Providers=Remote");
        IProvider* provider = fb::master()->getDispatcher();
        // A throwaway attach through the remote provider with no host; its error is ignored and
        // the status discarded, and an attachment that does come back is detached at once.
        IAttachment* att = provider->attachDatabase(&st, "", dpb->getBufferLength(&st), dpb->getBuffer(&st));
        if (att) {
            CheckStatusWrapper st2(fb::master()->getStatus());
            att->detach(&st2);
            st2.dispose();
        }
        provider->release();
        dpb->dispose();
    }
    st.dispose();
}

// ---------------------------------------------------------------------------------------------
// Connection

Connection::Connection() : d_(std::make_unique<Impl>()) {}

Connection::~Connection() {
    // Closing rolls back and forgets any open transactions first.
    close();
}

void Connection::open(const ConnectionParams& p) {
    attach(p, -1);
}

void Connection::setForcedWrites(const ConnectionParams& p, bool on) {
    // A temporary attachment carrying only the forced-writes setting; open passes -1 so the option
    // is left out.
    Connection c;
    c.attach(p, on ? 1 : 0);
    c.close();
}

void Connection::attach(const ConnectionParams& p, int forcedWrites) {
    // Any current attachment is closed first; params_ changes only after the attach succeeds,
    // since guarded throws before it.
    close();
    const QByteArray where = connectString(p);
    guarded([&] {
        Xpb dpb(IXpbBuilder::DPB);
        setupDpb(dpb, p);
        if (forcedWrites >= 0)
            dpb.integer(isc_dpb_force_write, forcedWrites);
        Status st;
        IProvider* provider = fb::master()->getDispatcher();
        try {
            d_->att = provider->attachDatabase(&st, where.constData(), dpb.length(), dpb.buffer());
        } catch (...) {
            // The provider is released on both paths, after success and before rethrowing.
            provider->release();
            throw;
        }
        provider->release();
    });
    params_ = p;
}

void Connection::create(const ConnectionParams& p, const CreateParams& c) {
    // The current attachment is closed before the names are checked, so an invalid name still
    // leaves this Connection closed.
    close();
    requireName(c.charset, "conjunto de caracteres");
    if (!c.collation.isEmpty())
        requireName(c.collation, "ordenação");
    const QByteArray where = connectString(p);
    guarded([&] {
        Xpb dpb(IXpbBuilder::DPB);
        setupDpb(dpb, p);
        dpb.integer(isc_dpb_page_size, c.pageSize);
        dpb.integer(isc_dpb_sql_dialect, dialect);
        dpb.string(isc_dpb_set_db_charset, c.charset);
        dpb.integer(isc_dpb_force_write, c.forcedWrites ? 1 : 0);
        Status st;
        IProvider* provider = fb::master()->getDispatcher();
        try {
            d_->att = provider->createDatabase(&st, where.constData(), dpb.length(), dpb.buffer());
        } catch (...) {
            provider->release();
            throw;
        }
        provider->release();
    });
    params_ = p;
    // The collation is set in its own committed transaction after creation; if it fails the
    // database already exists and stays attached.
    if (!c.collation.isEmpty())
        executeImmediate(
            QStringLiteral("ALTER CHARACTER SET %1 SET DEFAULT COLLATION %2").arg(c.charset, c.collation));
}

void Connection::close() noexcept {
    if (!d_->att)
        return;
    // Each open Transaction is rolled back first; its object stays valid but inactive.
    for (Transaction::Impl* t : d_->transactions)
        abandon(t);
    CheckStatusWrapper st(fb::master()->getStatus());
    d_->att->detach(&st);
    if (st.getState() & IStatus::STATE_ERRORS) {
        // A lost connection cannot be detached cleanly: free our side of it.
        qWarning("db: detach failed: %s", qUtf8Printable(fb::toError(&st).message()));
        // A detach that failed (e.g. a lost connection) still frees this side.
        d_->att->release();
    }
    st.dispose();
    d_->att = nullptr;
}

void Connection::drop() {
    if (!d_->att)
        throw Error(QStringLiteral("Conexão fechada"));
    // Transactions are abandoned before the drop; the attachment is forgotten only when the drop
    // succeeds, otherwise it stays open.
    for (Transaction::Impl* t : d_->transactions)
        abandon(t);
    guarded([&] {
        Status st;
        d_->att->dropDatabase(&st);
    });
    d_->att = nullptr;
}

void Connection::takeOver(Connection& other) {
    if (&other == this)
        return;
    // Transactions of `other` point at its Impl, so taking over while any exist is refused.
    if (!other.d_->transactions.empty())
        throw Error(QStringLiteral("A conexão a assumir ainda tem transações"));
    close();
    // `other` is left closed; its params_ are copied, not cleared.
    d_->att = std::exchange(other.d_->att, nullptr);
    params_ = other.params_;
}

bool Connection::isOpen() const {
    return d_->att != nullptr;
}

void Connection::executeImmediate(const QString& sql) {
    // Default options; an exception before commit leaves the rollback to the destructor.
    Transaction t(*this);
    t.executeImmediate(sql);
    t.commit();
}

// ---------------------------------------------------------------------------------------------
// Transaction

Transaction::Transaction(Connection& c, TransactionOptions o)
    : conn_(c), opts_(o), d_(std::make_unique<Impl>()) {
    d_->conn = c.impl();
    // Registered only after start succeeds, so a failed start leaves nothing in the connection's
    // list.
    start();
    d_->conn->transactions.push_back(d_.get());
}

Transaction::~Transaction() {
    // A transaction still active is rolled back; a failure is logged and the interface released.
    if (d_->tra) {
        CheckStatusWrapper st(fb::master()->getStatus());
        d_->tra->rollback(&st);
        if (st.getState() & IStatus::STATE_ERRORS) {
            qWarning("db: rollback of an abandoned transaction failed: %s",
                     qUtf8Printable(fb::toError(&st).message()));
            d_->tra->release();
        }
        st.dispose();
    }
    auto& list = d_->conn->transactions;
    // Leaves the connection's list so close and drop do not reach a destroyed Impl.
    list.erase(std::remove(list.begin(), list.end(), d_.get()), list.end());
}

void Transaction::start() {
    if (d_->tra)
        throw Error(QStringLiteral("A transação já está ativa"));
    if (!d_->conn->att)
        throw Error(QStringLiteral("Conexão fechada"));
    guarded([&] {
        Xpb tpb(IXpbBuilder::TPB); // writes isc_tpb_version3 itself
        tpb.tag(opts_.readOnly ? isc_tpb_read : isc_tpb_write);
        // snapshot maps to concurrency; otherwise read committed with record versions.
        if (opts_.snapshot) {
            tpb.tag(isc_tpb_concurrency);
        } else {
            tpb.tag(isc_tpb_read_committed);
            tpb.tag(isc_tpb_rec_version);
        }
        tpb.tag(opts_.wait ? isc_tpb_wait : isc_tpb_nowait);
        // A lock timeout is sent only when waiting and only when positive.
        if (opts_.wait && opts_.lockTimeoutSeconds > 0)
            tpb.integer(isc_tpb_lock_timeout, opts_.lockTimeoutSeconds);
        Status st;
        d_->tra = d_->conn->att->startTransaction(&st, tpb.length(), tpb.buffer());
    });
}

bool Transaction::isActive() const {
    return d_->tra != nullptr;
}

namespace {
ITransaction* activeTransaction(const Transaction::Impl* t) {
    // Shared guard for commit and rollback, used before touching the handle.
    if (!t->tra)
        throw Error(QStringLiteral("A transação não está ativa"));
    return t->tra;
}
} // namespace

void Transaction::executeImmediate(const QString& sql) {
    if (!d_->tra)
        throw Error(QStringLiteral("Transação inativa"));
    const QByteArray text = sql.toUtf8();
    guarded([&] {
        Status st;
        d_->conn->att->execute(&st, d_->tra, text.size(), text.constData(), dialect, nullptr, nullptr,
                               nullptr, nullptr);
    });
}

void Transaction::commit() {
    ITransaction* tra = activeTransaction(d_.get());
    guarded([&] {
        Status st;
        tra->commit(&st);
    });
    // Nulled only after the commit succeeds; a failed commit leaves the transaction active.
    d_->tra = nullptr;
    ++d_->generation;
}

void Transaction::commitRetaining() {
    // Retaining keeps the same handle and generation.
    ITransaction* tra = activeTransaction(d_.get());
    guarded([&] {
        Status st;
        tra->commitRetaining(&st);
    });
}

void Transaction::rollback() {
    ITransaction* tra = activeTransaction(d_.get());
    guarded([&] {
        Status st;
        tra->rollback(&st);
    });
    // As with commit, a failed rollback leaves the handle in place.
    d_->tra = nullptr;
    ++d_->generation;
}

void Transaction::rollbackRetaining() {
    ITransaction* tra = activeTransaction(d_.get());
    guarded([&] {
        Status st;
        tra->rollbackRetaining(&st);
    });
}

namespace {

void exigeNomeSavepoint(const QString& name) {
    // A letter then up to 30 more: at most 31 characters; the name goes into SQL text unquoted.
    static const QRegularExpression valido(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,30}$"));
    if (!valido.match(name).hasMatch())
        throw Error(QStringLiteral("Nome de savepoint inválido: %1").arg(name));
}

} // namespace

void Transaction::savepoint(const QString& name) {
    exigeNomeSavepoint(name);
    Query(*this, QStringLiteral("SAVEPOINT ") + name).execute();
}

void Transaction::rollbackToSavepoint(const QString& name) {
    exigeNomeSavepoint(name);
    Query(*this, QStringLiteral("ROLLBACK TO SAVEPOINT ") + name).execute();
}

void Transaction::releaseSavepoint(const QString& name) {
    exigeNomeSavepoint(name);
    // ONLY releases just this savepoint, keeping any set after it.
    Query(*this, QStringLiteral("RELEASE SAVEPOINT ") + name + QStringLiteral(" ONLY")).execute();
}

} // namespace db
