// Query: prepared statements, parameter messages and row decoding.

#include "core/db/database.h"

#include "core/db/fbapi.h"
#include "core/db/sqlparams.h"

#include <QHash>

#include <algorithm>
#include <cstring>
#include <limits>

using namespace Firebird;

namespace db {

namespace {

using fb::guarded;
using fb::Status;

// SQL dialect handed to every prepare() call this file makes.
constexpr unsigned dialect = 3;
// textType() rejects a text payload longer than this and never declares a VARCHAR field longer
// than this.
constexpr unsigned maxVarchar = 32765;       // bytes of the longest VARCHAR a message can carry
constexpr int julianOfIscDateZero = 2400001; // ISC_DATE counts days from 17 Nov 1858
// Segment size for writing blobs and the size of the stack buffer for reading them. A 100000-byte
// blob is written as segments of 32768, 32768, 32768 and 1696 bytes.
constexpr unsigned blobChunk = 32768;

// How a field of a message is laid out.
struct FieldType {
    // Holds the layout values the engine reports per field. scale is zero or negative
    // (NUMERIC(15,2) gives -2), subType tells text blobs (1) from others, and charSet keeps only
    // the low byte of the reported number.
    unsigned type = 0;
    int subType = 0;
    unsigned length = 0;
    int scale = 0;
    unsigned charSet = 0;
    // buildInput() compares whole vectors of these to decide whether the input message built last
    // time still fits.
    bool operator==(const FieldType&) const = default;
};

// Integer storage types. With a negative scale they carry NUMERIC/DECIMAL values too.
bool isExactNumeric(unsigned type) {
    return type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64;
}

// Largest number of bytes per character. It turns a byte length from the metadata into a declared
// character length. Every other set counts as one byte per character.
unsigned bytesPerChar(unsigned charSet) {
    switch (charSet) {
    case fb::charset::utf8:
        return 4;
    case fb::charset::unicodeFss:
        return 3;
    default:
        return 1;
    }
}

// 10^n by repeated multiplication; n of 0 or less gives 1. pow10(3) is 1000.
Decimal::Int pow10(int n) {
    Decimal::Int r = 1;
    for (int i = 0; i < n; ++i)
        r *= 10;
    return r;
}

// Every mantissa passes this check before it is stored in integers[] and written to an 8-byte
// message field.
bool fitsInt64(Decimal::Int v) {
    return v >= std::numeric_limits<qint64>::min() && v <= std::numeric_limits<qint64>::max();
}

// Message fields sit at the offsets the metadata gives. memcpy reads them whatever their
// alignment, and without breaking the type-aliasing rules.
template <class T> T load(const unsigned char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Same as load(), in the writing direction.
template <class T> void store(unsigned char* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// The Decimal as text, used in error messages and as the payload when a Decimal must travel as
// text.
QString numberText(const Decimal& d) {
    return d.toString();
}

} // namespace

// Owns the prepared statement, its three metadata objects, the input and output buffers and the
// open cursor. The destructor gives them back, closing the cursor first.
struct Query::Impl {
    // Shared by fetchNext() and readBlob(), so reading a row does not obtain and dispose of a
    // status for every call.
    Status status; // reused by the calls made for every row
    Connection::Impl* conn = nullptr;
    Transaction::Impl* trans = nullptr;
    // Prepared once in the constructor and reused by every execute().
    IStatement* stmt = nullptr;
    // From FLAG_HAS_CURSOR. It chooses between openCursor() and a plain execute() in
    // Query::execute().
    bool hasCursor = false;

    // Parameters: one entry per ? of the prepared text.
    QStringList placeholders;
    // The parameter layout the engine described. Its builder is the template for every input
    // message.
    IMessageMetadata* inMeta = nullptr;
    // The engine's type for each parameter, by position. It is the target that wireType() scales
    // and converts to.
    std::vector<FieldType> declared;
    // nullopt means never bound. A bound NULL is a std::monostate value, so buildInput() accepts
    // it.
    std::vector<std::optional<Value>> bound;

    // The input message as last built; rebuilt only when the bound types change.
    IMessageMetadata* msgMeta = nullptr;
    // The wire types msgMeta was built with. An equal wire vector lets the message, offsets and
    // buffer be reused.
    std::vector<FieldType> msgTypes;
    // Offsets of each value and of its null indicator in inBuf, read from msgMeta when it is
    // rebuilt.
    std::vector<unsigned> inOffsets, inNullOffsets;
    // Zeroed to the message length at each rebuild, then written by writeParam().
    std::vector<unsigned char> inBuf;
    std::vector<FieldType> wire;   // scratch: the types of this execution
    std::vector<QByteArray> bytes; // scratch: text and blob payloads of this execution
    std::vector<qint64> integers;  // scratch: scaled mantissas of this execution

    // Output.
    IMessageMetadata* outMeta = nullptr;
    // relation and field keep the source table and column. columnTypeName() uses them to look up a
    // NUMERIC's precision.
    struct Column {
        QString name;
        QString relation, field;
        FieldType type;
        unsigned offset = 0, nullOffset = 0;
    };
    // One entry per output column, in select-list order.
    std::vector<Column> columns;
    // Name to index. When two columns share a name, the first one wins: "SELECT A.ID, B.ID" maps
    // "ID" to 0.
    QHash<QString, int> columnByName;
    // fetchNext() and singleton execute() write the raw row here. decodeColumn() reads from it.
    std::vector<unsigned char> outBuf;
    // Indexed like columns. An entry is meaningful only while decoded[] is true for it.
    std::vector<Value> row;     // converted columns of the current row
    // Reset to all false by decodeRow() on each new row.
    std::vector<bool> decoded;  // which of them are converted
    // Indexes of blob columns, which decodeRow() converts at once.
    std::vector<unsigned> blobColumns;

    // The last texts a column held, by their bytes in the row: a list repeats the same short
    // texts over and over (a city, a bank, a user, a flag), and a repeated one is shared instead
    // of converted and allocated again. A column whose texts seldom repeat stops looking.
    struct RecentTexts {
        // Four cached texts per column, each at most 24 bytes. Longer texts bypass the cache.
        static constexpr int Slots = 4;
        static constexpr unsigned MaxBytes = 24;
        // A length of at most 24 always fits in an unsigned char.
        unsigned char length[Slots] = {};
        char bytes[Slots][MaxBytes] = {};
        QString text[Slots];
        // The slots form a ring. next is the slot to overwrite, and used counts the filled ones,
        // up to 4.
        int used = 0, next = 0;
        // Counted only while the cache is on. These two counters decide when the cache turns off.
        unsigned lookups = 0, hits = 0;
        // Once set, it stays set until describeOutput() resets the column.
        bool off = false;
    };
    // One cache per output column.
    std::vector<RecentTexts> recent;
    // value() and takeValue() throw unless a row is current.
    bool hasRow = false;
    bool singletonPending = false; // a RETURNING row not yet reported by next()
    // Filled on first use by columnTypeName(). An empty string means not computed yet.
    mutable std::vector<QString> typeNames;

    IResultSet* cursor = nullptr;
    // The transaction generation when the cursor opened. A later generation means the engine
    // already closed the cursor with its transaction.
    quint64 cursorGeneration = 0;

    // The cursor goes first: it belongs to the statement freed below.
    ~Impl() {
        closeCursor();
        if (msgMeta)
            msgMeta->release();
        if (inMeta)
            inMeta->release();
        if (outMeta)
            outMeta->release();
        if (stmt) {
            // A non-throwing status, because a destructor must not throw. When free() fails,
            // release() still drops the local reference.
            CheckStatusWrapper st(fb::master()->getStatus());
            stmt->free(&st);
            if (st.getState() & IStatus::STATE_ERRORS)
                stmt->release();
            st.dispose();
        }
    }

    // Checks the attachment before the transaction. It throws db::Error directly, which passes
    // unchanged through guarded().
    ITransaction* transaction() const {
        if (!conn->att)
            throw Error(QStringLiteral("Conexão fechada"));
        if (!trans->tra)
            throw Error(QStringLiteral("A transação não está ativa"));
        return trans->tra;
    }

    // A successful close() also releases the interface, so only a skipped or failed close needs
    // release(). It never throws, so close() and the destructor can call it freely.
    void closeCursor() noexcept {
        if (!cursor)
            return;
        // The engine closed it already when its transaction ended.
        if (cursorGeneration == trans->generation && trans->tra && conn->att) {
            CheckStatusWrapper st(fb::master()->getStatus());
            cursor->close(&st);
            const bool failed = st.getState() & IStatus::STATE_ERRORS;
            st.dispose();
            if (!failed) {
                cursor = nullptr;
                return;
            }
        }
        cursor->release();
        cursor = nullptr;
    }

    // Called once, from the constructor. It sizes every per-column vector to the column count, so
    // an index valid for columns is valid for all of them.
    void describeOutput() {
        Status st;
        const unsigned n = outMeta->getCount(&st);
        columns.resize(n);
        row.assign(n, Value{});
        decoded.assign(n, false);
        blobColumns.clear();
        recent.assign(n, RecentTexts{});
        typeNames.assign(n, QString());
        for (unsigned i = 0; i < n; ++i) {
            Column& c = columns[i];
            c.name = QString::fromUtf8(outMeta->getAlias(&st, i));
            c.field = QString::fromUtf8(outMeta->getField(&st, i));
            c.relation = QString::fromUtf8(outMeta->getRelation(&st, i));
            // An expression with no alias falls back to its field name.
            if (c.name.isEmpty())
                c.name = c.field;
            // The mask keeps the character set number from the reported value, so comparisons with
            // fb::charset match.
            c.type = {outMeta->getType(&st, i), outMeta->getSubType(&st, i), outMeta->getLength(&st, i),
                      outMeta->getScale(&st, i), outMeta->getCharSet(&st, i) & 0xFF};
            c.offset = outMeta->getOffset(&st, i);
            c.nullOffset = outMeta->getNullOffset(&st, i);
            if (c.type.type == SQL_BLOB)
                blobColumns.push_back(i);
            // A duplicate name does not replace the first column's index.
            if (!columnByName.contains(c.name))
                columnByName.insert(c.name, int(i));
        }
        // The fetched row is written here, so its size comes from the output message length.
        outBuf.assign(outMeta->getMessageLength(&st), 0);
    }

    // Also called once. bound is reset so that every parameter must be bound before the first
    // execute().
    void describeInput() {
        Status st;
        const unsigned n = inMeta->getCount(&st);
        declared.resize(n);
        for (unsigned i = 0; i < n; ++i)
            declared[i] = {inMeta->getType(&st, i), inMeta->getSubType(&st, i), inMeta->getLength(&st, i),
                           inMeta->getScale(&st, i), inMeta->getCharSet(&st, i) & 0xFF};
        bound.assign(n, std::nullopt);
        wire.resize(n);
        bytes.resize(n);
        integers.resize(n);
    }

    // The field type that carries value v into parameter i; fills the scratch payloads.
    FieldType wireType(unsigned i, const Value& v) {
        // For NULL the declared type is used as is. The null indicator alone carries the value,
        // and the message keeps the declared layout.
        const FieldType& decl = declared[i];
        FieldType w;
        if (std::holds_alternative<std::monostate>(v))
            return decl;
        // An integer into a scaled column is multiplied up to the column's scale. Binding 5 to
        // NUMERIC(15,2) sends mantissa 500 with scale -2. An integer column keeps scale 0.
        if (const auto* n = std::get_if<qint64>(&v)) {
            w = {SQL_INT64, 0, 8, 0, 0};
            Decimal::Int m = *n;
            if (isExactNumeric(decl.type) && decl.scale < 0) {
                m *= pow10(-decl.scale);
                w.scale = decl.scale;
            }
            if (!fitsInt64(m))
                throw Error(
                    QStringLiteral("Valor grande demais para o parâmetro %1: %2").arg(paramLabel(i)).arg(*n));
            integers[i] = qint64(m);
            return w;
        }
        // Into an exact column, the mantissa is rescaled to the column's places. 12.50 (1250,
        // scale 2) into NUMERIC(15,1): div 10 divides 1250 exactly, so 125 is sent. 12.55 leaves
        // remainder 5 and throws. Into scale 4, 1250 becomes 125000.
        if (const auto* d = std::get_if<Decimal>(&v)) {
            if (isExactNumeric(decl.type)) {
                const int places = -decl.scale;
                Decimal::Int m = d->mantissa();
                if (d->scale() > places) {
                    const Decimal::Int div = pow10(d->scale() - places);
                    if (m % div != 0)
                        throw Error(QStringLiteral("O valor %1 tem mais casas decimais do que o parâmetro %2 "
                                                   "aceita (%3)")
                                        .arg(numberText(*d), paramLabel(i))
                                        .arg(places));
                    m /= div;
                } else if (d->scale() < places) {
                    // Checked before multiplying as well as after, so the product starts from a
                    // 64-bit-sized mantissa.
                    if (!fitsInt64(m))
                        throw Error(QStringLiteral("Valor grande demais para o parâmetro %1: %2")
                                        .arg(paramLabel(i), numberText(*d)));
                    m *= pow10(places - d->scale());
                }
                if (!fitsInt64(m))
                    throw Error(QStringLiteral("Valor grande demais para o parâmetro %1: %2")
                                    .arg(paramLabel(i), numberText(*d)));
                integers[i] = qint64(m);
                return {SQL_INT64, 0, 8, decl.scale, 0};
            }
            // Into any other type (a DOUBLE or text parameter), the Decimal goes as a scaled INT64
            // when it fits. The engine converts it.
            if (fitsInt64(d->mantissa()) && d->scale() <= 18) {
                integers[i] = qint64(d->mantissa());
                return {SQL_INT64, 0, 8, -d->scale(), 0};
            }
            // Too wide for INT64: sent as its text in charset NONE, for the engine to convert.
            bytes[i] = numberText(*d).toLatin1();
            return {SQL_VARYING, 0, unsigned(bytes[i].size()), 0, fb::charset::none};
        }
        if (std::holds_alternative<double>(v))
            return {SQL_DOUBLE, 0, 8, 0, 0};
        // Text always travels as UTF-8 bytes. For an OCTETS or NONE parameter the charset is kept,
        // so the bytes pass without transliteration. Otherwise it is declared UTF-8 and the engine
        // converts it to the parameter's character set.
        if (const auto* s = std::get_if<QString>(&v)) {
            bytes[i] = s->toUtf8();
            // A blob parameter gets a text blob in UTF-8, written by writeBlob() in writeParam().
            if (decl.type == SQL_BLOB)
                return {SQL_BLOB, 1, 8, 0, fb::charset::utf8};
            const unsigned cs = decl.charSet == fb::charset::octets || decl.charSet == fb::charset::none
                                    ? decl.charSet
                                    : fb::charset::utf8;
            return textType(i, cs);
        }
        // Into a blob parameter, the bytes keep the declared subtype and charset. Anywhere else
        // they go as OCTETS text, so no conversion touches them.
        if (const auto* b = std::get_if<Blob>(&v)) {
            bytes[i] = b->data;
            if (decl.type == SQL_BLOB)
                return {SQL_BLOB, decl.subType, 8, 0, decl.charSet};
            return textType(i, fb::charset::octets);
        }
        if (std::holds_alternative<QDate>(v))
            return {SQL_TYPE_DATE, 0, 4, 0, 0};
        if (std::holds_alternative<QTime>(v))
            return {SQL_TYPE_TIME, 0, 4, 0, 0};
        // Every other alternative was handled above, so only QDateTime reaches this line.
        return {SQL_TIMESTAMP, 0, 8, 0, 0};
    }

    // The VARYING length is the largest of 1, the payload size and the declared room capped at
    // maxVarchar. "SP" into a 60-byte VARCHAR declares 60, and so does any later text up to 60
    // bytes, which keeps wire equal to msgTypes. A 70-byte text declares 70.
    FieldType textType(unsigned i, unsigned charSet) {
        if (unsigned(bytes[i].size()) > maxVarchar)
            throw Error(QStringLiteral("Texto longo demais para o parâmetro %1 (%2 bytes)")
                            .arg(paramLabel(i))
                            .arg(bytes[i].size()));
        // At least the room the parameter declares, so that executing again with other text
        // of the same column reuses the message.
        const FieldType& decl = declared[i];
        const unsigned room = decl.type == SQL_VARYING || decl.type == SQL_TEXT ? decl.length : 0;
        return {SQL_VARYING, 0, std::max({1u, unsigned(bytes[i].size()), std::min(room, maxVarchar)}), 0,
                charSet};
    }

    // ":NAME" for a named placeholder, the position number for a bare ?.
    QString paramLabel(unsigned i) const {
        return placeholders[i].isEmpty() ? QStringLiteral("%1").arg(i) : u':' + placeholders[i];
    }

    // Builds the input message for the bound values; nothing when the statement has none.
    void buildInput() {
        // A statement with no parameters keeps msgMeta null, and execute() passes no input
        // message.
        const unsigned n = unsigned(declared.size());
        if (n == 0)
            return;
        // A missing binding is reported before anything is sent.
        for (unsigned i = 0; i < n; ++i) {
            if (!bound[i])
                throw Error(QStringLiteral("Parâmetro %1 sem valor").arg(paramLabel(i)));
            wire[i] = wireType(i, normalised(*bound[i]));
        }
        // Rebuilt on the first execution and whenever a parameter's wire type changes. An example
        // is text longer than the declared room, or a NULL after a value.
        if (!msgMeta || wire != msgTypes) {
            Status st;
            IMetadataBuilder* b = inMeta->getBuilder(&st);
            // The builder is released on failure as well. msgMeta is replaced only once the new
            // metadata exists.
            try {
                for (unsigned i = 0; i < n; ++i) {
                    b->setType(&st, i, wire[i].type);
                    b->setSubType(&st, i, wire[i].subType);
                    b->setLength(&st, i, wire[i].length);
                    b->setScale(&st, i, wire[i].scale);
                    b->setCharSet(&st, i, wire[i].charSet);
                }
                IMessageMetadata* m = b->getMetadata(&st);
                if (msgMeta)
                    msgMeta->release();
                msgMeta = m;
            } catch (...) {
                b->release();
                throw;
            }
            b->release();
            msgTypes = wire;
            inOffsets.resize(n);
            inNullOffsets.resize(n);
            for (unsigned i = 0; i < n; ++i) {
                inOffsets[i] = msgMeta->getOffset(&st, i);
                inNullOffsets[i] = msgMeta->getNullOffset(&st, i);
            }
            // Offsets and buffer follow the new metadata. The values themselves are written below
            // on every execution.
            inBuf.assign(msgMeta->getMessageLength(&st), 0);
        }
        for (unsigned i = 0; i < n; ++i)
            writeParam(i, normalised(*bound[i]));
    }

    // An invalid date, time or timestamp is NULL.
    static const Value& normalised(const Value& v) {
        // A function-local static, so the returned reference stays valid. wireType() and
        // writeParam() both normalise, so they agree on which values are NULL.
        static const Value null;
        if (const auto* d = std::get_if<QDate>(&v); d && !d->isValid())
            return null;
        if (const auto* t = std::get_if<QTime>(&v); t && !t->isValid())
            return null;
        if (const auto* dt = std::get_if<QDateTime>(&v); dt && !dt->isValid())
            return null;
        return v;
    }

    // Writes at the offsets of the current msgMeta and reads the scratch payloads wireType() just
    // filled for this execution.
    void writeParam(unsigned i, const Value& v) {
        unsigned char* p = inBuf.data() + inOffsets[i];
        const bool null = std::holds_alternative<std::monostate>(v);
        // -1 marks NULL and 0 not NULL. A NULL field's value bytes are left as they were.
        store<short>(inBuf.data() + inNullOffsets[i], null ? -1 : 0);
        if (null)
            return;
        const FieldType& w = wire[i];
        switch (w.type) {
        case SQL_INT64:
            store<qint64>(p, integers[i]);
            break;
        case SQL_DOUBLE:
            store<double>(p, std::get<double>(v));
            break;
        // A two-byte length followed by the bytes. textType() made the field at least that long.
        case SQL_VARYING:
            store<unsigned short>(p, static_cast<unsigned short>(bytes[i].size()));
            std::memcpy(p + 2, bytes[i].constData(), bytes[i].size());
            break;
        case SQL_BLOB:
            // The blob is created and filled now, inside the statement's transaction, and only its
            // id goes into the message.
            store<ISC_QUAD>(p, writeBlob(bytes[i]));
            break;
        case SQL_TYPE_DATE:
            // Days from the ISC zero date. 2000-01-01 has Julian day 2451545 and is stored as
            // 51544.
            store<ISC_DATE>(p, ISC_DATE(std::get<QDate>(v).toJulianDay() - julianOfIscDateZero));
            break;
        case SQL_TYPE_TIME:
            // ISC_TIME counts tenths of a millisecond. 12:00:00 is 43200000 ms and is stored as
            // 432000000.
            store<ISC_TIME>(p, ISC_TIME(std::get<QTime>(v).msecsSinceStartOfDay()) * 10);
            break;
        case SQL_TIMESTAMP: {
            // The QDateTime's own date and time fields are stored, with no time zone conversion.
            const QDateTime& dt = std::get<QDateTime>(v);
            ISC_TIMESTAMP ts;
            ts.timestamp_date = ISC_DATE(dt.date().toJulianDay() - julianOfIscDateZero);
            ts.timestamp_time = ISC_TIME(dt.time().msecsSinceStartOfDay()) * 10;
            store<ISC_TIMESTAMP>(p, ts);
            break;
        }
        }
    }

    // Empty data writes no segment and gives an empty blob. On failure cancel() discards the blob
    // on a quiet status, so the original exception is the one that propagates.
    ISC_QUAD writeBlob(const QByteArray& data) {
        ISC_QUAD id{};
        Status st;
        IBlob* blob = conn->att->createBlob(&st, transaction(), &id, 0, nullptr);
        try {
            for (qsizetype at = 0; at < data.size(); at += blobChunk) {
                const unsigned len = unsigned(std::min<qsizetype>(blobChunk, data.size() - at));
                blob->putSegment(&st, len, data.constData() + at);
            }
            blob->close(&st);
        } catch (...) {
            CheckStatusWrapper quiet(fb::master()->getStatus());
            blob->cancel(&quiet);
            quiet.dispose();
            throw;
        }
        return id;
    }

    // Appends every segment until RESULT_NO_DATA. A partial segment is appended like a whole one,
    // with the length getSegment() reports.
    QByteArray readBlob(ISC_QUAD id) {
        QByteArray data;
        Status& st = status;
        IBlob* blob = conn->att->openBlob(&st, transaction(), &id, 0, nullptr);
        try {
            // 32 KiB on the stack per call.
            char chunk[blobChunk];
            for (;;) {
                unsigned len = 0;
                const int r = blob->getSegment(&st, sizeof chunk, chunk, &len);
                if (r == IStatus::RESULT_NO_DATA)
                    break;
                data.append(chunk, len);
            }
            blob->close(&st);
        } catch (...) {
            // The blob is dropped without closing when a read fails, and the error propagates.
            blob->release();
            throw;
        }
        return data;
    }

    // A fetched row stays in the output buffer as the engine sent it; a column is converted the
    // first time it is read (most readers use a few columns of a wide row). Blobs are read at
    // once: their ids are good only while the transaction that fetched them lasts.
    void decodeRow() {
        // Conversions from the previous row must not survive into this one.
        std::fill(decoded.begin(), decoded.end(), false);
        for (unsigned i : blobColumns)
            decodeColumn(i);
    }

    // Converts on first read and then returns the stored value.
    Value& column(unsigned i) {
        if (!decoded[i])
            decodeColumn(i);
        return row[i];
    }

    void decodeColumn(unsigned i) {
        const unsigned char* buf = outBuf.data();
        const Column& c = columns[i];
        Value& out = row[i];
        // A non-zero null indicator means NULL, whatever the value bytes hold.
        if (load<short>(buf + c.nullOffset) != 0) {
            out = std::monostate{};
            decoded[i] = true;
            return;
        }
        const unsigned char* p = buf + c.offset;
        switch (c.type.type) {
        case SQL_SHORT:
            // Exact numbers keep their scale: see exactNumber().
            out = exactNumber(load<qint16>(p), c.type.scale);
            break;
        case SQL_LONG:
            out = exactNumber(load<qint32>(p), c.type.scale);
            break;
        case SQL_INT64:
            out = exactNumber(load<qint64>(p), c.type.scale);
            break;
        case SQL_FLOAT:
            out = double(load<float>(p));
            break;
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            out = load<double>(p);
            break;
        case SQL_BOOLEAN:
            // BOOLEAN arrives as one byte, and any non-zero byte reads as 1.
            out = qint64(*p != 0);
            break;
        case SQL_VARYING:
            // VARYING: a two-byte length, then the bytes.
            out = recentText(i, reinterpret_cast<const char*>(p + 2), load<unsigned short>(p), false);
            break;
        case SQL_TEXT:
            // CHAR: the whole declared byte length, padding included.
            out = recentText(i, reinterpret_cast<const char*>(p), c.type.length, true);
            break;
        case SQL_TYPE_DATE:
            out = QDate::fromJulianDay(load<ISC_DATE>(p) + julianOfIscDateZero);
            break;
        case SQL_TYPE_TIME:
            // Dividing by ten turns tenths of a millisecond into milliseconds, dropping the last
            // digit.
            out = QTime::fromMSecsSinceStartOfDay(int(load<ISC_TIME>(p) / 10));
            break;
        case SQL_TIMESTAMP: {
            const auto ts = load<ISC_TIMESTAMP>(p);
            out = QDateTime(QDate::fromJulianDay(ts.timestamp_date + julianOfIscDateZero),
                            QTime::fromMSecsSinceStartOfDay(int(ts.timestamp_time / 10)));
            break;
        }
        case SQL_BLOB: {
            // Read now, while the transaction that fetched the id is still active.
            QByteArray data = readBlob(load<ISC_QUAD>(p));
            if (c.type.subType == 1)
                out = QString::fromUtf8(data);
            else
                out = Blob{std::move(data)};
            break;
        }
        case SQL_NULL:
            out = std::monostate{};
            break;
        default:
            throw Error(QStringLiteral("Tipo de coluna não suportado (%1) em %2").arg(c.type.type).arg(c.name));
        }
        // Set only after a conversion succeeds, so a column whose conversion threw is tried again
        // on the next read.
        decoded[i] = true;
    }

    // Example: a city column holding "CAMPINAS" row after row converts it once and then returns
    // the shared QString. Only a miss stores a text, in the ring slot next points to.
    Value recentText(unsigned i, const char* data, unsigned len, bool fixed) {
        const FieldType& t = columns[i].type;
        RecentTexts& r = recent[i];
        if (r.off || len > RecentTexts::MaxBytes || t.charSet == fb::charset::octets)
            return text(data, len, t, fixed);
        ++r.lookups;
        for (int k = 0; k < r.used; ++k)
            if (r.length[k] == len && std::memcmp(r.bytes[k], data, len) == 0) {
                ++r.hits;
                return r.text[k];
            }
        QString s = std::get<QString>(text(data, len, t, fixed));
        // Tested only on a miss. After 256 lookups with 63 hits (fewer than 64), the cache turns
        // off and frees its strings. With 64 hits it stays on.
        if (r.lookups >= 256 && r.hits < r.lookups / 4) {
            r.off = true;
            for (QString& old : r.text)
                old = QString();
            return s;
        }
        const int k = r.next;
        r.length[k] = static_cast<unsigned char>(len);
        std::memcpy(r.bytes[k], data, len);
        r.text[k] = s;
        r.next = (k + 1) % RecentTexts::Slots;
        r.used = std::max(r.used, k + 1);
        return s;
    }

    // A negative scale gives a Decimal with -scale places. Stored 12345 at scale -2 reads as
    // 123.45. A scale of 0 or more returns the plain integer.
    static Value exactNumber(qint64 m, int scale) {
        if (scale >= 0)
            return m;
        return Decimal::fromScaled(m, -scale);
    }

    // CHAR columns keep the blanks that fill them to their declared length in characters.
    static Value text(const char* data, unsigned len, const FieldType& t, bool fixed) {
        // OCTETS text is bytes, not characters.
        if (t.charSet == fb::charset::octets)
            return Blob{QByteArray(data, len)};
        QString s = QString::fromUtf8(data, len);
        // In a single-byte set the byte length is the character length, so the padding is already
        // right.
        if (fixed && bytesPerChar(t.charSet) > 1) {
            // Multi-byte sets pad to the byte length: cut the padding back to the declared length.
            const qsizetype declared = t.length / bytesPerChar(t.charSet);
            qsizetype end = s.size();
            while (end > 0 && s[end - 1] == u' ')
                --end;
            qsizetype points = 0;
            // A low surrogate completes a pair, so it is not counted as a character of its own.
            for (qsizetype k = 0; k < end; ++k)
                if (!s[k].isLowSurrogate())
                    ++points;
            s.truncate(end);
            if (points < declared)
                s.append(QString(declared - points, u' '));
        }
        return s;
    }
};

// ---------------------------------------------------------------------------------------------

Query::Query(Transaction& t, const QString& sql) : trans_(t), sql_(sql), d_(std::make_unique<Impl>()) {
    // parseParams() gives the text that is prepared and one placeholder entry per parameter
    // position. Named ones keep their name; a bare ? keeps an empty one.
    d_->conn = t.connection().impl();
    d_->trans = t.impl();
    detail::ParsedSql parsed = detail::parseParams(sql);
    d_->placeholders = std::move(parsed.placeholders);
    const QByteArray text = parsed.sql.toUtf8();
    // Checked before preparing, so a closed connection or ended transaction fails with its own
    // message.
    ITransaction* tra = d_->transaction();
    guarded([&] {
        Status st;
        // Metadata is fetched with the prepare, and both message layouts are described at once.
        d_->stmt = d_->conn->att->prepare(&st, tra, text.size(), text.constData(), dialect,
                                          IStatement::PREPARE_PREFETCH_METADATA);
        d_->hasCursor = d_->stmt->getFlags(&st) & IStatement::FLAG_HAS_CURSOR;
        d_->inMeta = d_->stmt->getInputMetadata(&st);
        d_->outMeta = d_->stmt->getOutputMetadata(&st);
        d_->describeInput();
        d_->describeOutput();
    });
    // The engine's parameter count must equal the parser's. When the constructor throws here, d_
    // is already built, so its destructor frees the statement.
    if (d_->declared.size() != size_t(d_->placeholders.size()))
        throw Error(QStringLiteral("Parâmetros do comando não reconhecidos (%1 encontrados, %2 esperados)")
                        .arg(d_->placeholders.size())
                        .arg(d_->declared.size()));
}

// All cleanup happens in Impl's destructor.
Query::~Query() = default;

// The leading ':' is optional and the name is compared in upper case. Every position with that
// name gets the value: in "A = :id OR B = :ID", bind("id") sets positions 0 and 1.
Query& Query::bind(const QString& name, const Value& v) {
    QString key = name.startsWith(u':') ? name.mid(1) : name;
    key = key.toUpper();
    bool found = false;
    for (qsizetype i = 0; i < d_->placeholders.size(); ++i) {
        if (d_->placeholders[i] == key) {
            d_->bound[i] = v;
            found = true;
        }
    }
    if (!found)
        throw Error(QStringLiteral("O comando não tem o parâmetro :%1").arg(key));
    return *this;
}

// Positions count every placeholder, named or not, from 0.
Query& Query::bind(int index, const Value& v) {
    if (index < 0 || size_t(index) >= d_->bound.size())
        throw Error(
            QStringLiteral("O comando não tem o parâmetro %1 (tem %2)").arg(index).arg(d_->bound.size()));
    d_->bound[index] = v;
    return *this;
}

int Query::paramCount() const {
    return int(d_->placeholders.size());
}

// Named placeholders once each, in order of first appearance. Bare ? positions are skipped.
QStringList Query::paramNames() const {
    QStringList names;
    for (const QString& n : d_->placeholders)
        if (!n.isEmpty() && !names.contains(n))
            names.append(n);
    return names;
}

// Back to unbound, not NULL: execute() throws until each parameter is bound again.
void Query::clearBindings() {
    std::fill(d_->bound.begin(), d_->bound.end(), std::nullopt);
}

// Any previous cursor and current row are dropped first.
void Query::execute() {
    close();
    guarded([&] {
        ITransaction* tra = d_->transaction();
        d_->buildInput();
        // With no parameters, no input metadata or buffer is sent.
        IMessageMetadata* in = d_->declared.empty() ? nullptr : d_->msgMeta;
        void* inData = d_->declared.empty() ? nullptr : d_->inBuf.data();
        Status st;
        if (d_->hasCursor) {
            d_->cursor = d_->stmt->openCursor(&st, tra, in, inData, d_->outMeta, 0);
            // Records the generation so next() can tell whether the transaction ended since.
            d_->cursorGeneration = d_->trans->generation;
        } else if (!d_->columns.empty()) {
            // Statements returning one row without a cursor (RETURNING, EXECUTE PROCEDURE) write
            // it straight into outBuf. It is current at once, and next() reports it a single time.
            d_->stmt->execute(&st, tra, in, inData, d_->outMeta, d_->outBuf.data());
            d_->decodeRow();
            d_->hasRow = true;
            d_->singletonPending = true;
        } else {
            d_->stmt->execute(&st, tra, in, inData, nullptr, nullptr);
        }
    });
}

bool Query::next() {
    // The singleton row was decoded by execute(). This call only reports it.
    if (d_->singletonPending) {
        d_->singletonPending = false;
        return true;
    }
    d_->hasRow = false;
    if (!d_->cursor)
        return false;
    // Any commit or rollback since opening closed the cursor in the engine. Fetching from it would
    // fail, so it is released and the reason reported.
    if (d_->cursorGeneration != d_->trans->generation) {
        d_->closeCursor();
        throw Error(QStringLiteral("A transação do cursor terminou antes da leitura de todas as linhas"));
    }
    return guarded([&] {
        // Any result other than RESULT_OK ends the rows. The cursor is closed and nulled, so later
        // calls return false at once.
        if (d_->cursor->fetchNext(&d_->status, d_->outBuf.data()) == IStatus::RESULT_OK) {
            d_->decodeRow();
            d_->hasRow = true;
            return true;
        }
        d_->closeCursor();
        return false;
    });
}

// Safe to call twice: closeCursor() does nothing once the cursor is null.
void Query::close() {
    d_->closeCursor();
    d_->hasRow = false;
    d_->singletonPending = false;
}

// Counts from the statement's last execution, as the engine reports them.
int Query::rowsAffected() const {
    return guarded([&] {
        Status st;
        return int(d_->stmt->getAffectedRecords(&st));
    });
}

int Query::columnCount() const {
    return int(d_->columns.size());
}

namespace {
// Shared by every index-based accessor.
void checkColumn(int i, size_t count) {
    if (i < 0 || size_t(i) >= count)
        throw Error(QStringLiteral("Coluna %1 inexistente (o comando tem %2)").arg(i).arg(count));
}
} // namespace

QString Query::columnName(int i) const {
    checkColumn(i, d_->columns.size());
    return d_->columns[i].name;
}

// Exact lookup first, then in upper case. "nome" finds NOME, and a quoted lower-case alias is
// still found as written.
int Query::columnIndex(const QString& name) const {
    auto it = d_->columnByName.constFind(name);
    if (it == d_->columnByName.constEnd())
        it = d_->columnByName.constFind(name.toUpper());
    return it == d_->columnByName.constEnd() ? -1 : it.value();
}

// The scale negated to decimal places: a NUMERIC(15,2) column stores -2 and reports 2.
int Query::columnScale(int i) const {
    checkColumn(i, d_->columns.size());
    return -d_->columns[i].type.scale;
}

QString Query::columnTypeName(int i) const {
    checkColumn(i, d_->columns.size());
    // Computed once per column. An empty string means not computed yet, because every branch below
    // sets a non-empty name.
    QString& cached = d_->typeNames[i];
    if (!cached.isEmpty())
        return cached;
    const Impl::Column& c = d_->columns[i];
    const FieldType& t = c.type;
    // Scaled when the scale is non-zero, or the subtype marks NUMERIC (1) or DECIMAL (2).
    const bool scaled = isExactNumeric(t.type) && (t.scale != 0 || t.subType == 1 || t.subType == 2);
    if (scaled) {
        // The message carries no precision: read it from the column's domain when there is one.
        int precision = t.type == SQL_SHORT ? 4 : t.type == SQL_LONG ? 9 : 18;
        if (!c.relation.isEmpty() && !c.field.isEmpty() && trans_.isActive()) {
            // Run in the same transaction. Example: a NUMERIC(15,2) column stored as INT64 would
            // read "NUMERIC(18,2)" without this lookup, and reads "NUMERIC(15,2)" with it.
            Query q(trans_, QStringLiteral("SELECT F.RDB$FIELD_PRECISION FROM RDB$RELATION_FIELDS R "
                                           "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
                                           "WHERE R.RDB$RELATION_NAME = ? AND R.RDB$FIELD_NAME = ?"));
            q.bind(0, c.relation).bind(1, c.field).execute();
            if (q.next() && !q.isNull(QStringLiteral("RDB$FIELD_PRECISION")))
                precision = int(q.asInt(QStringLiteral("RDB$FIELD_PRECISION")));
        }
        cached = QStringLiteral("%1(%2,%3)")
                     .arg(t.subType == 2 ? QStringLiteral("DECIMAL") : QStringLiteral("NUMERIC"))
                     .arg(precision)
                     .arg(-t.scale);
        return cached;
    }
    switch (t.type) {
    case SQL_SHORT:
        cached = QStringLiteral("SMALLINT");
        break;
    case SQL_LONG:
        cached = QStringLiteral("INTEGER");
        break;
    case SQL_INT64:
        cached = QStringLiteral("BIGINT");
        break;
    case SQL_FLOAT:
        cached = QStringLiteral("FLOAT");
        break;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        cached = QStringLiteral("DOUBLE PRECISION");
        break;
    case SQL_BOOLEAN:
        cached = QStringLiteral("BOOLEAN");
        break;
    case SQL_TEXT:
        // Byte length over bytes per character: a UTF8 CHAR(10) reported as 40 bytes gives
        // CHAR(10).
        cached = QStringLiteral("CHAR(%1)").arg(t.length / bytesPerChar(t.charSet));
        break;
    case SQL_VARYING:
        cached = QStringLiteral("VARCHAR(%1)").arg(t.length / bytesPerChar(t.charSet));
        break;
    case SQL_TYPE_DATE:
        cached = QStringLiteral("DATE");
        break;
    case SQL_TYPE_TIME:
        cached = QStringLiteral("TIME");
        break;
    case SQL_TIMESTAMP:
        cached = QStringLiteral("TIMESTAMP");
        break;
    case SQL_BLOB:
        cached = QStringLiteral("BLOB SUB_TYPE %1").arg(t.subType);
        break;
    case SQL_NULL:
        cached = QStringLiteral("NULL");
        break;
    default:
        // Any other type code is shown by its number.
        cached = QStringLiteral("TIPO %1").arg(t.type);
    }
    return cached;
}

// A current row exists after a successful next() or a singleton execute(). The error quotes at
// most 200 characters of the statement.
const Value& Query::value(int i) const {
    checkColumn(i, d_->columns.size());
    if (!d_->hasRow)
        throw Error(QStringLiteral("Nenhuma linha corrente em: %1").arg(sql_.left(200)));
    return d_->column(unsigned(i));
}

Value Query::takeValue(int i) {
    checkColumn(i, d_->columns.size());
    if (!d_->hasRow)
        throw Error(QStringLiteral("Nenhuma linha corrente em: %1").arg(sql_.left(200)));
    // Converted on demand, like value().
    Value& v = d_->column(unsigned(i));
    if (d_->columns[size_t(i)].type.type == SQL_BLOB)
        return v; // read once per row: its id is good only while the transaction lasts
    // Marked unconverted, so reading the column again converts it anew from outBuf.
    d_->decoded[size_t(i)] = false;
    return std::move(v);
}

// Resolved by columnIndex(), so the same case rules apply.
const Value& Query::value(const QString& name) const {
    const int i = columnIndex(name);
    if (i < 0)
        throw Error(QStringLiteral("Coluna inexistente: %1").arg(name));
    return value(i);
}

namespace {
// Never returns, so the typed readers need no value after calling it.
[[noreturn]] void cannotConvert(const QString& name, const char* to) {
    throw Error(QStringLiteral("A coluna %1 não pode ser lida como %2").arg(name, QLatin1String(to)));
}
} // namespace

QString Query::asString(const QString& name) const {
    // The machine text, except a timestamp in ISO form ("2025-01-02T23:59:01") and no blob.
    const Value& v = value(name);
    // NULL passes to textoDe(), which gives empty text.
    if (std::holds_alternative<Blob>(v))
        cannotConvert(name, "texto");
    if (const auto* dt = std::get_if<QDateTime>(&v))
        return dt->toString(Qt::ISODate);
    return textoDe(v);
}

qint64 Query::asInt(const QString& name) const {
    const Value& v = value(name);
    if (db::isNull(v))
        return 0;
    if (const auto* n = std::get_if<qint64>(&v))
        return *n;
    if (const auto* d = std::get_if<Decimal>(&v)) {
        // A Decimal converts only when it is whole and fits 64 bits: 12.00 (1200, scale 2) gives
        // 12, and 12.50 throws. A double, date or blob also throws.
        if (d->mantissa() % pow10(d->scale()) == 0 && fitsInt64(d->mantissa() / pow10(d->scale())))
            return qint64(d->mantissa() / pow10(d->scale()));
    } else if (const auto* s = std::get_if<QString>(&v)) {
        bool ok = false;
        // Text converts when it parses as an integer after trimming blanks.
        const qint64 n = s->trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    cannotConvert(name, "número inteiro");
}

Decimal Query::asDecimal(const QString& name) const {
    const Value& v = value(name);
    if (db::isNull(v))
        return Decimal();
    if (const auto* d = std::get_if<Decimal>(&v))
        return *d;
    // An integer becomes a Decimal. A double is not accepted and throws.
    if (const auto* n = std::get_if<qint64>(&v))
        return Decimal(static_cast<long long>(*n));
    if (const auto* s = std::get_if<QString>(&v)) {
        // Text is parsed after trimming, and throws when it does not parse.
        if (auto d = Decimal::parse(s->trimmed()))
            return *d;
    }
    cannotConvert(name, "número decimal");
}

QDate Query::asDate(const QString& name) const {
    const Value& v = value(name);
    if (db::isNull(v))
        return QDate();
    if (const auto* d = std::get_if<QDate>(&v))
        return *d;
    // A timestamp gives its date part.
    if (const auto* dt = std::get_if<QDateTime>(&v))
        return dt->date();
    cannotConvert(name, "data");
}

QTime Query::asTime(const QString& name) const {
    const Value& v = value(name);
    if (db::isNull(v))
        return QTime();
    if (const auto* t = std::get_if<QTime>(&v))
        return *t;
    // A timestamp gives its time part.
    if (const auto* dt = std::get_if<QDateTime>(&v))
        return dt->time();
    cannotConvert(name, "hora");
}

QDateTime Query::asDateTime(const QString& name) const {
    const Value& v = value(name);
    if (db::isNull(v))
        return QDateTime();
    if (const auto* dt = std::get_if<QDateTime>(&v))
        return *dt;
    // A date reads as that date at midnight.
    if (const auto* d = std::get_if<QDate>(&v))
        return QDateTime(*d, QTime(0, 0));
    cannotConvert(name, "data e hora");
}

QByteArray Query::asBlob(const QString& name) const {
    const Value& v = value(name);
    if (db::isNull(v))
        return QByteArray();
    if (const auto* b = std::get_if<Blob>(&v))
        return b->data;
    // Text reads as its UTF-8 bytes.
    if (const auto* s = std::get_if<QString>(&v))
        return s->toUtf8();
    cannotConvert(name, "blob");
}

} // namespace db
