#pragma once
// Runs an SQL script written for isql: statements end with the terminator (";" unless
// changed by SET TERM, as procedures and triggers need), comments and string literals are
// honoured, and isql's own directives (COMMIT, SET NAMES, SET SQL DIALECT, ...) are skipped.

#include "core/db/database.h"

#include <QString>
#include <QStringList>

namespace db {

struct ScriptStatement {
    QString sql;  // without its terminator
    int line = 0; // line of the script where it starts (from 1)
};

// Splits a script into the statements to execute, leaving out isql directives.
// Throws db::Error for CONNECT and CREATE DATABASE, which a script run here cannot do.
std::vector<ScriptStatement> separaScript(const QString& sqlText);

// Executes every statement of the script, each in its own transaction committed at once, so
// later statements see what earlier ones made. On failure throws db::Error naming the line
// and the first line of the failing statement; statements before it stay committed.
void executaScript(Connection& conn, const QString& sqlText);

// The same, faster, for a script that builds a schema: the definitions run together in one
// transaction, committed before the first statement that writes or reads rows (which run together
// in the next) and at the end. A failure rolls back what was not yet committed and throws as above.
// Used where a failure leaves nothing to keep (a new database is dropped when it fails).
void executaScriptAgrupado(Connection& conn, const QString& sqlText);
// The same for statements already split (a script with some of its statements left out).
void executaScriptAgrupado(Connection& conn, const std::vector<ScriptStatement>& comandos);

} // namespace db
