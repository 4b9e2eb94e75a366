#pragma once
// A Firebird 3 server of the test's own (the installed /usr/sbin/firebird, with a root, lock folder,
// configuration and security database in a temporary folder, on a free port of 127.0.0.1), ended
// with the fixture; and a TCP proxy that a test puts between the program's connections and that
// server, to cut the connection and bring it back.

#include "core/db/database.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class ServidorFirebird {
public:
    // Starts the server. Throws std::runtime_error when it cannot (disponivel() tells first
    // whether the server is installed at all).
    ServidorFirebird();
    ~ServidorFirebird();
    ServidorFirebird(const ServidorFirebird&) = delete;
    ServidorFirebird& operator=(const ServidorFirebird&) = delete;

    static bool disponivel();
    quint16 porta() const { return porta_; }
    // Attachment settings of database file `arquivo` on this server through 127.0.0.1:`porta`
    // (the server's own port when 0).
    db::ConnectionParams params(const QString& arquivo, quint16 porta = 0) const;
    // A new database file in the server's folder, built from the baseline schema (left empty
    // without `baseline`, as an administrator makes one for the program to fill); returns its path.
    QString criaBanco(const QString& nome, bool baseline = true);

private:
    QTemporaryDir pasta_;
    quint16 porta_ = 0;
    QProcess proc_;
};

// Forwards 127.0.0.1:porta() to 127.0.0.1:`destino` on a thread of its own (the database client
// blocks the thread that calls it). corta() drops every forwarded connection and refuses new ones;
// restaura() takes them again on the same port.
class ProxyTcp {
public:
    explicit ProxyTcp(quint16 destino);
    ~ProxyTcp();
    ProxyTcp(const ProxyTcp&) = delete;
    ProxyTcp& operator=(const ProxyTcp&) = delete;

    quint16 porta() const { return porta_; }
    void corta();
    void restaura();

    struct Impl;

private:
    std::unique_ptr<Impl> d_;
    quint16 porta_ = 0;
};
