#pragma once
// Private to the database layer: the Firebird OO API entry points, the Impl structs behind
// Connection and Transaction, and the translation of Firebird errors into db::Error.

#include "core/db/database.h"

#include <firebird/Interface.h>

#include <vector>

namespace db::fb {

Firebird::IMaster* master();
Firebird::IUtil* util();

// The error held by a Firebird status, with its text, SQLCODE and GDS codes.
Error toError(Firebird::IStatus* status);

// Runs f, turning a Firebird exception into db::Error.
template <class F> auto guarded(F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const Firebird::FbException& e) {
        throw toError(e.getStatus());
    }
}

// A status wrapper that throws FbException; one per call site.
class Status : public Firebird::ThrowStatusWrapper {
public:
    Status() : ThrowStatusWrapper(master()->getStatus()) {}
    ~Status() { dispose(); }
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
};

// Builds a parameter block and hands out its bytes; disposes of the builder.
class Xpb {
public:
    explicit Xpb(unsigned kind) {
        Status st;
        b_ = util()->getXpbBuilder(&st, kind, nullptr, 0);
    }
    ~Xpb() { b_->dispose(); }
    Xpb(const Xpb&) = delete;
    Xpb& operator=(const Xpb&) = delete;
    void tag(unsigned char t) {
        Status st;
        b_->insertTag(&st, t);
    }
    void integer(unsigned char t, int v) {
        Status st;
        b_->insertInt(&st, t, v);
    }
    void string(unsigned char t, const QString& s) {
        Status st;
        b_->insertString(&st, t, s.toUtf8().constData());
    }
    unsigned length() {
        Status st;
        return b_->getBufferLength(&st);
    }
    const unsigned char* buffer() {
        Status st;
        return b_->getBuffer(&st);
    }

private:
    Firebird::IXpbBuilder* b_ = nullptr;
};

// Character set numbers as Firebird reports them in message metadata.
namespace charset {
inline constexpr unsigned none = 0;
inline constexpr unsigned octets = 1;
inline constexpr unsigned unicodeFss = 3;
inline constexpr unsigned utf8 = 4;
} // namespace charset

} // namespace db::fb

namespace db {

struct Connection::Impl {
    Firebird::IAttachment* att = nullptr;
    // Transactions alive on this attachment: close() rolls back the active ones first.
    std::vector<Transaction::Impl*> transactions;
};

struct Transaction::Impl {
    Connection::Impl* conn = nullptr;
    Firebird::ITransaction* tra = nullptr;
    // Counts ends (commit or rollback without retaining): a cursor opened in an earlier
    // generation was closed by the engine with its transaction.
    quint64 generation = 0;
};

} // namespace db
