/*
 * Creates a uniquely named database file in a temporary folder, optionally fills it from the
 * baseline script, and drops it on destruction. executa and linhas each open a transaction on the
 * one shared connection, run one statement and commit.
 */
#include "support/testdatabase.h"

#include "core/db/script.h"

#include <QFile>
#include <QUuid>
#include <QtDebug>

// The compiled-in resource is tried first, then the source tree named by TARVO_SOURCE_DIR; when
// neither exists the result is empty instead of an error.
QString TestDatabase::baselineScript() {
    QString path = QStringLiteral(":/schema/baseline.sql");
    if (!QFile::exists(path)) {
        const QString source = qEnvironmentVariable("TARVO_SOURCE_DIR");
        path = source + QStringLiteral("/src/core/schema/baseline.sql");
        if (source.isEmpty() || !QFile::exists(path))
            return QString();
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw db::Error(QStringLiteral("Não foi possível ler %1: %2").arg(path, f.errorString()));
    return QString::fromUtf8(f.readAll());
}

TestDatabase::TestDatabase(bool comBaseline) {
    if (!dir_.isValid())
        throw db::Error(
            QStringLiteral("Não foi possível criar a pasta temporária: %1").arg(dir_.errorString()));
    params_.database =
        dir_.filePath(QStringLiteral("teste-%1.fdb").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    db::CreateParams create;
    create.forcedWrites = false; // a throwaway file needs no synchronous writes
    conn_.create(params_, create);
    if (comBaseline) {
        const QString script = baselineScript();
        if (!script.isEmpty())
            db::executaScriptAgrupado(conn_, script);
    }
}

TestDatabase::~TestDatabase() {
    // Dropping needs an attached connection, so a closed one is reopened first; a failure is only
    // logged, since a destructor must not throw.
    try {
        if (!conn_.isOpen())
            conn_.open(params_);
        conn_.drop();
    } catch (const db::Error& e) {
        qWarning("TestDatabase: could not drop %s: %s", qUtf8Printable(params_.database),
                 qUtf8Printable(e.message()));
    }
}

QList<Registro> TestDatabase::linhas(const QString& sql, const ParametrosSQL& p) {
    // The commit comes only after every row has been read, so the query stays valid while it is
    // walked.
    db::Transaction t(conn_);
    db::Query q(t, sql);
    ligaParametros(q, p);
    q.execute();
    QList<Registro> r;
    while (q.next())
        r << Registro::daConsulta(q);
    t.commit();
    return r;
}

void TestDatabase::executa(const QString& sql) {
    db::Transaction t(conn_);
    db::Query q(t, sql);
    q.execute();
    q.close();
    t.commit();
}
