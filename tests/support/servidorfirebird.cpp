/*
 * Runs a private Firebird server for a test, plus a TCP forwarder that can break its links. The
 * constructor builds a root folder inside a temporary directory from links and copies of the
 * installed engine's files. It writes a configuration naming a free loopback port and a security
 * database, creates that database and its SYSDBA user through isql-fb, then starts the engine and
 * waits until the port accepts. params() and criaBanco() attach through that port, and the
 * destructor stops the process. ProxyTcp keeps its listener and sockets on a thread of its own,
 * and each public call waits until that thread has run it.
 */
#include "support/servidorfirebird.h"

#include "core/db/script.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPointer>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <stdexcept>

namespace {

const QString Motor = QStringLiteral("/usr/sbin/firebird");
const QString Biblioteca = QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0");
const QString Senha = QStringLiteral("masterkey");

// Listening on port 0 lets the system pick an unused loopback port; the listener closes on return,
// so only the number is kept, for the configuration.
quint16 portaLivre() {
    QTcpServer s;
    if (!s.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("sem porta livre");
    return s.serverPort();
}

void falha(const QString& texto) {
    throw std::runtime_error(texto.toStdString());
}

// canonicalFilePath resolves links, so the real file is copied rather than a link to it; it is
// empty when the source does not exist, which is reported as a failure.
void copia(const QString& de, const QString& para) {
    const QString origem = QFileInfo(de).canonicalFilePath();
    if (origem.isEmpty() || !QFile::copy(origem, para))
        falha(QStringLiteral("não copiou %1").arg(de));
}

} // namespace

bool ServidorFirebird::disponivel() {
    return QFileInfo::exists(Motor) && QFileInfo::exists(Biblioteca + QStringLiteral("/intl/libfbintl.so"));
}

ServidorFirebird::ServidorFirebird() {
    if (!pasta_.isValid())
        falha(QStringLiteral("sem pasta temporária"));
    const QString raiz = pasta_.path();
    // The remaining parts of the installation are shared by symbolic link, and any that are absent
    // are skipped without error.
    for (const char* nome : {"UDF", "lib", "plugins", "firebird.msg"})
        if (QFileInfo::exists(Biblioteca + "/" + nome))
            QFile::link(Biblioteca + "/" + nome, raiz + "/" + nome);
    // The character sets are a module the engine refuses through a link: copied.
    QDir(raiz).mkpath(QStringLiteral("intl"));
    copia(Biblioteca + QStringLiteral("/intl/fbintl.conf"), raiz + QStringLiteral("/intl/fbintl.conf"));
    copia(Biblioteca + QStringLiteral("/intl/libfbintl.so"), raiz + QStringLiteral("/intl/libfbintl.so"));
    copia(Biblioteca + QStringLiteral("/plugins.conf"), raiz + QStringLiteral("/plugins.conf"));
    QDir(raiz).mkpath(QStringLiteral("lock"));
    QDir(raiz).mkpath(QStringLiteral("tmp"));
    QDir(raiz).mkpath(QStringLiteral("dados"));
    // The port must be known before firebird.conf is written, because the configuration names it.
    porta_ = portaLivre();
    const QString seguranca = raiz + QStringLiteral("/security3.fdb");
    {
        QFile conf(raiz + QStringLiteral("/firebird.conf"));
        if (!conf.open(QIODevice::WriteOnly))
            falha(QStringLiteral("sem firebird.conf"));
        conf.write(QStringLiteral("RemoteServicePort = %1\nRemoteBindAddress = 127.0.0.1\nServerMode = Super\n"
                                  "AuthServer = Srp\nUserManager = Srp\nWireCrypt = Enabled\n"
                                  "SecurityDatabase = %2\n")
                       .arg(porta_)
                       .arg(seguranca)
                       .toUtf8());
        QFile bancos(raiz + QStringLiteral("/databases.conf"));
        if (!bancos.open(QIODevice::WriteOnly))
            falha(QStringLiteral("sem databases.conf"));
        // The security.db alias points at the same file named in firebird.conf.
        bancos.write(QStringLiteral("security.db = %1\n").arg(seguranca).toUtf8());
    }
    QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
    // FIREBIRD makes both isql-fb and the engine read this folder's configuration and modules, and
    // the separate lock and tmp folders keep their files apart from any other Firebird on the
    // machine.
    amb.insert(QStringLiteral("FIREBIRD"), raiz);
    amb.insert(QStringLiteral("FIREBIRD_LOCK"), raiz + QStringLiteral("/lock"));
    amb.insert(QStringLiteral("FIREBIRD_TMP"), raiz + QStringLiteral("/tmp"));
    // Inherited credentials are removed so they cannot replace the user given on the command line.
    amb.remove(QStringLiteral("ISC_USER"));
    amb.remove(QStringLiteral("ISC_PASSWORD"));

    // The server's own security database with its administrator, through the embedded engine.
    QProcess isql;
    isql.setProcessEnvironment(amb);
    // With no server running yet, isql-fb opens the security database file directly through the
    // embedded engine, sharing the same environment.
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA")});
    if (!isql.waitForStarted(10000))
        falha(QStringLiteral("isql-fb não iniciou"));
    isql.write(QStringLiteral("create database '%1';\ncreate user SYSDBA password '%2' using plugin Srp;\ncommit;\n")
                   .arg(seguranca, Senha)
                   .toUtf8());
    // Closing stdin ends the script; a timeout of 60 s or a non-zero exit fails with isql's error
    // output.
    isql.closeWriteChannel();
    if (!isql.waitForFinished(60000) || isql.exitCode() != 0)
        falha(QStringLiteral("banco de segurança não criado: ") + QString::fromUtf8(isql.readAllStandardError()));

    proc_.setProcessEnvironment(amb);
    proc_.setProcessChannelMode(QProcess::MergedChannels);
    // The engine's output and errors go together into firebird.log in the root folder.
    proc_.setStandardOutputFile(raiz + QStringLiteral("/firebird.log"));
    proc_.start(Motor, {});
    if (!proc_.waitForStarted(10000))
        falha(QStringLiteral("o servidor Firebird não iniciou"));
    QElapsedTimer relogio;
    relogio.start();
    // Each round tries a connection for up to 500 ms, then sleeps 100 ms; it fails if the engine
    // exits or 20 s have passed without the port opening.
    for (;;) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, porta_);
        if (s.waitForConnected(500))
            break;
        if (proc_.state() != QProcess::Running || relogio.elapsed() > 20000)
            falha(QStringLiteral("o servidor Firebird não abriu a porta %1").arg(porta_));
        QThread::msleep(100);
    }
}

ServidorFirebird::~ServidorFirebird() {
    // A polite stop first, then a kill if the engine has not ended within 10 s.
    if (proc_.state() != QProcess::NotRunning) {
        proc_.terminate();
        if (!proc_.waitForFinished(10000)) {
            proc_.kill();
            proc_.waitForFinished(5000);
        }
    }
}

db::ConnectionParams ServidorFirebird::params(const QString& arquivo, quint16 porta) const {
    db::ConnectionParams p;
    p.host = QStringLiteral("127.0.0.1");
    // Passing a ProxyTcp's port makes the attachment go through the proxy, while 0 goes straight
    // to the server.
    p.port = porta ? porta : porta_;
    p.database = arquivo;
    p.user = QStringLiteral("SYSDBA");
    p.password = Senha;
    p.connectTimeout = 5;
    return p;
}

QString ServidorFirebird::criaBanco(const QString& nome, bool baseline) {
    const QString arquivo = pasta_.path() + QStringLiteral("/dados/") + nome;
    db::Connection c;
    db::CreateParams cp;
    // Forced writes are off because the file is thrown away with the folder.
    cp.forcedWrites = false;
    c.create(params(arquivo), cp);
    // With baseline false, or no script found, the database is left without tables.
    const QString script = baseline ? TestDatabase::baselineScript() : QString();
    if (!script.isEmpty())
        db::executaScriptAgrupado(c, script);
    c.close();
    return arquivo;
}

// ---------------------------------------------------------------------------------------------

struct ProxyTcp::Impl {
    QThread thread;
    // Parent of the listener and the client-side sockets; since it lives on `thread`, their
    // signals and slots run there.
    QObject* contexto = nullptr; // lives on `thread`
    QTcpServer* escuta = nullptr;
    // A QPointer becomes null if its socket is deleted, so corta() skips those.
    QList<QPointer<QTcpSocket>> sockets;
    quint16 destino = 0;
    quint16 porta = 0;

    // For each pending client, opens a socket to `destino` and waits up to 3 s on the proxy
    // thread; if that fails the client is aborted and both sockets are released.
    void aceita() {
        while (QTcpSocket* cliente = escuta->nextPendingConnection()) {
            auto* servidor = new QTcpSocket(contexto);
            servidor->connectToHost(QHostAddress::LocalHost, destino);
            if (!servidor->waitForConnected(3000)) {
                cliente->abort();
                cliente->deleteLater();
                servidor->deleteLater();
                continue;
            }
            cliente->setParent(contexto);
            sockets << cliente << servidor;
            // Every read on one side is written to the other, and a disconnect on one side closes
            // the other.
            const auto liga = [](QTcpSocket* de, QTcpSocket* para) {
                QObject::connect(de, &QTcpSocket::readyRead, para, [de, para] { para->write(de->readAll()); });
                QObject::connect(de, &QTcpSocket::disconnected, para, [para] { para->disconnectFromHost(); });
            };
            liga(cliente, servidor);
            liga(servidor, cliente);
            // Data that arrived before the readyRead connection existed would otherwise wait until
            // the client sent more.
            if (cliente->bytesAvailable() > 0)
                servidor->write(cliente->readAll());
        }
    }
    // The first call has porta 0, so the system picks one; restaura() calls it again with the
    // stored port, so clients reconnect to the same number.
    void ouve() {
        if (!escuta->listen(QHostAddress::LocalHost, porta))
            qWarning("proxy: listen failed on %d: %s", porta, qPrintable(escuta->errorString()));
        porta = escuta->serverPort();
    }
    // Closing the listener refuses new connections; aborting every stored socket drops the
    // forwarded ones.
    void corta() {
        escuta->close();
        for (const QPointer<QTcpSocket>& s : sockets)
            if (s) {
                s->abort();
                s->deleteLater();
            }
        sockets.clear();
    }
};

ProxyTcp::ProxyTcp(quint16 destino) : d_(std::make_unique<Impl>()) {
    d_->destino = destino;
    d_->contexto = new QObject;
    d_->contexto->moveToThread(&d_->thread);
    d_->thread.start();
    Impl* d = d_.get();
    // The blocking call waits for the listener to exist on the proxy thread, so porta is already
    // set when read below.
    QMetaObject::invokeMethod(
        d->contexto,
        [d] {
            d->escuta = new QTcpServer(d->contexto);
            QObject::connect(d->escuta, &QTcpServer::newConnection, d->contexto, [d] { d->aceita(); });
            d->ouve();
        },
        Qt::BlockingQueuedConnection);
    porta_ = d_->porta;
}

ProxyTcp::~ProxyTcp() {
    Impl* d = d_.get();
    QMetaObject::invokeMethod(d->contexto, [d] { d->corta(); }, Qt::BlockingQueuedConnection);
    // The delete is posted before quit(), so the thread runs it as its event loop ends.
    d->contexto->deleteLater(); // with its server and sockets, on its thread as it ends
    d_->thread.quit();
    d_->thread.wait();
}

void ProxyTcp::corta() {
    Impl* d = d_.get();
    QMetaObject::invokeMethod(d->contexto, [d] { d->corta(); }, Qt::BlockingQueuedConnection);
}

void ProxyTcp::restaura() {
    Impl* d = d_.get();
    QMetaObject::invokeMethod(d->contexto, [d] { d->ouve(); }, Qt::BlockingQueuedConnection);
}
