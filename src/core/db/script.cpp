/*
 * Splits an isql-style script into statements and runs them on a Connection. separaScript walks
 * the text once, stepping over literals and comments with skipQuoted so a terminator inside them
 * never splits, and passes each piece to its finish lambda. That lambda drops empty pieces,
 * applies SET TERM, skips client directives, stops at QUIT or EXIT and throws on unsupported
 * commands. executaScript and executaScriptAgrupado both split the whole script first, then
 * execute, rethrowing failures with the statement's line.
 */
#include "core/db/script.h"

#include <QRegularExpression>

namespace db {

namespace {

// isql settings that mean nothing to a script run here.
const QRegularExpression& clientDirective() {
    static const QRegularExpression re(
        QStringLiteral("^(SET\\s+(SQL\\s+DIALECT|NAMES|AUTODDL|AUTO|ECHO|BAIL|LIST|STATS|STAT|HEADING|HEAD|"
                       "COUNT|PLAN|PLANONLY|WARNINGS|WNG|BLOB|BLOBDISPLAY|TIME|ROWCOUNT|SQLDA_DISPLAY|WIDTH|"
                       "EXEC_PATH_DISPLAY|PER_TABLE_STATS|KEEP_TRAN_PARAMS|MAXROWS|TRANSACTION)\\b|"
                       "COMMIT(\\s+WORK)?$)"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& setTerm() {
    static const QRegularExpression re(QStringLiteral("^SET\\s+TERM\\s+(\\S+)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& unsupported() {
    static const QRegularExpression re(
        QStringLiteral("^(CONNECT|CREATE\\s+DATABASE|CREATE\\s+SCHEMA|DROP\\s+DATABASE|ROLLBACK|INPUT|OUTPUT|"
                       "SHOW)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& quit() {
    static const QRegularExpression re(QStringLiteral("^(QUIT|EXIT)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Position after the comment or literal starting at i, or i when none starts there.
qsizetype skipQuoted(const QString& s, qsizetype i) {
    // An unterminated literal or comment runs to the end of the text, so the result is never past
    // n. A quote is closed by the next identical quote, so a doubled quote such as 'it''s' reads
    // as two adjacent literals and still skips correctly.
    const qsizetype n = s.size();
    const QChar c = s[i];
    const QChar next = i + 1 < n ? s[i + 1] : QChar();
    if (c == u'\'' || c == u'"') {
        const qsizetype end = s.indexOf(c, i + 1);
        return end < 0 ? n : end + 1;
    }
    if (c == u'-' && next == u'-') {
        const qsizetype end = s.indexOf(u'\n', i);
        return end < 0 ? n : end + 1;
    }
    if (c == u'/' && next == u'*') {
        const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
        return end < 0 ? n : end + 2;
    }
    return i;
}

// Start of the first character that is neither blank nor comment, from i.
qsizetype skipBlanks(const QString& s, qsizetype i, qsizetype end) {
    while (i < end) {
        if (s[i].isSpace()) {
            ++i;
            continue;
        }
        // Only comments are stepped over here. A quote stops the scan, because it begins real
        // statement text.
        const QStringView rest = QStringView(s).mid(i);
        if (!rest.startsWith(u"--") && !rest.startsWith(u"/*"))
            break;
        i = skipQuoted(s, i);
    }
    return i;
}

} // namespace

std::vector<ScriptStatement> separaScript(const QString& text) {
    std::vector<ScriptStatement> out;
    QString term = QStringLiteral(";");
    const qsizetype n = text.size();
    qsizetype start = 0;
    qsizetype i = 0;
    qsizetype counted = 0; // text before this position has `line - 1` line breaks
    int line = 1;

    auto finish = [&](qsizetype end) -> bool {
        // Pieces holding only blanks and comments, such as text between two terminators, are
        // dropped without error.
        const qsizetype first = skipBlanks(text, start, end);
        if (first >= end)
            return true;
        line += int(QStringView(text).mid(counted, first - counted).count(u'\n'));
        counted = first;
        const QString sql = text.mid(first, end - first).trimmed();
        // Collapsing runs of whitespace, newlines included, lets a directive written over several
        // lines match the anchored patterns. The unsimplified sql is what gets executed.
        const QString flat = sql.simplified();
        if (auto m = setTerm().match(flat); m.hasMatch()) {
            // The new terminator applies to the rest of the scan. After "SET TERM ^ ;" the next
            // split is at "^".
            term = m.captured(1);
            return true;
        }
        if (clientDirective().match(flat).hasMatch())
            return true;
        // Returning false makes the caller stop. Text after QUIT is ignored, and the statements
        // already collected are returned.
        if (quit().match(flat).hasMatch())
            return false;
        if (unsupported().match(flat).hasMatch())
            throw Error(QStringLiteral("Comando não suportado em script, linha %1: %2")
                            .arg(line)
                            .arg(sql.section(u'\n', 0, 0)));
        out.push_back({sql, line});
        return true;
    };

    while (i < n) {
        const qsizetype after = skipQuoted(text, i);
        if (after != i) {
            i = after;
        } else if (QStringView(text).mid(i).startsWith(term)) {
            if (!finish(i))
                return out;
            i += term.size();
            start = i;
        } else {
            ++i;
        }
    }
    // Text after the last terminator is a final statement. The stop flag is ignored because
    // nothing follows it.
    finish(n);
    return out;
}

void executaScript(Connection& conn, const QString& sqlText) {
    // Splitting completes before anything executes, so an unsupported command anywhere aborts the
    // run with no statement executed.
    for (const ScriptStatement& s : separaScript(sqlText)) {
        try {
            conn.executeImmediate(s.sql);
        } catch (const Error& e) {
            // The new error keeps the driver's SQL and GDS codes, so callers can still test them.
            throw Error(QStringLiteral("Erro no script, linha %1 (%2):\n%3")
                            .arg(s.line)
                            .arg(s.sql.section(u'\n', 0, 0).trimmed(), e.message()),
                        e.sqlCode(), e.gdsCodes());
        }
    }
}

namespace {

// Statements that read or write rows; everything else in a script defines the schema.
bool trataDeLinhas(const QString& sql) {
    static const QRegularExpression re(
        QStringLiteral("^(INSERT|UPDATE|DELETE|MERGE|SELECT|EXECUTE\\s+PROCEDURE|"
                       "EXECUTE\\s+BLOCK|WITH)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    // The pattern is anchored because sql begins at its first keyword: finish skipped leading
    // blanks and comments.
    return re.match(sql).hasMatch();
}

} // namespace

void executaScriptAgrupado(Connection& conn, const QString& sqlText) {
    executaScriptAgrupado(conn, separaScript(sqlText));
}

void executaScriptAgrupado(Connection& conn, const std::vector<ScriptStatement>& comandos) {
    Transaction t(conn);
    bool definicoesPendentes = false;
    for (const ScriptStatement& s : comandos) {
        const bool linhas = trataDeLinhas(s.sql);
        // Rows may only go into a table whose creation was committed.
        if (linhas && definicoesPendentes) {
            // The same Transaction object is committed and restarted, so later statements keep
            // using t.
            t.commit();
            t.start();
            definicoesPendentes = false;
        }
        try {
            t.executeImmediate(s.sql);
        } catch (const Error& e) {
            throw Error(QStringLiteral("Erro no script, linha %1 (%2):\n%3")
                            .arg(s.line)
                            .arg(s.sql.section(u'\n', 0, 0).trimmed(), e.message()),
                        e.sqlCode(), e.gdsCodes());
        }
        // The flag stays set until a row statement forces a commit. For CREATE TABLE, INSERT,
        // INSERT, only one commit happens, just before the first INSERT.
        definicoesPendentes = definicoesPendentes || !linhas;
    }
    t.commit();
}

} // namespace db
