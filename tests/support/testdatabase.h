#pragma once
// A throwaway database for tests: a fresh file through the embedded engine in a temporary
// folder, built from the baseline schema, dropped when the fixture goes away.

#include "core/auditoria.h"
#include "core/db/database.h"

#include <QString>
#include <QTemporaryDir>

class TestDatabase {
public:
    // comBaseline: run the baseline schema script (the ":/schema/baseline.sql" resource, else
    // $TARVO_SOURCE_DIR/src/core/schema/baseline.sql); without it the database is empty.
    explicit TestDatabase(bool comBaseline = true);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    db::Connection& conexao() { return conn_; }
    // Runs one fixture statement in its own transaction and commits it.
    void executa(const QString& sql);
    // The rows of one query with bound parameters, read in a transaction of their own (committed
    // rows only).
    QList<Registro> linhas(const QString& sql, const ParametrosSQL& p = {});
    // What a second connection needs to attach to the same file.
    const db::ConnectionParams& params() const { return params_; }
    QString caminho() const { return params_.database; }

    // The baseline script text, or an empty string when none is found.
    static QString baselineScript();

private:
    QTemporaryDir dir_;
    db::ConnectionParams params_;
    db::Connection conn_;
};
