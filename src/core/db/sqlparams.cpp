/*
 * Rewrites a statement for positional binding in one left-to-right pass. Each :NAME or ? becomes
 * ?, and its name (upper-cased, or empty for ?) goes into placeholders in the same order;
 * everything else is copied unchanged. Literals, quoted identifiers, q-quoted strings, comments
 * and :: are copied as whole spans through copyUntil, so nothing inside them is scanned.
 * Identifiers are counted to spot a leading EXECUTE BLOCK, and parenthesis depth decides which AS
 * ends its parameter list; after that AS the rest is copied untouched.
 */
#include "core/db/sqlparams.h"

namespace db::detail {

namespace {

bool isIdentStart(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

bool isIdentChar(QChar c) {
    return isIdentStart(c) || (c >= u'0' && c <= u'9') || c == u'$';
}

QChar closingQuote(QChar open) {
    switch (open.unicode()) {
    case u'(':
        return u')';
    case u'[':
        return u']';
    case u'{':
        return u'}';
    case u'<':
        return u'>';
    default:
        return open;
    }
}

} // namespace

ParsedSql parseParams(const QString& sql) {
    ParsedSql out;
    out.sql.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    int depth = 0;
    int words = 0;
    bool executeBlock = false;
    QString firstWord;

    // Appends sql[i..end) to the output and moves i to end; every skipping branch goes through it,
    // so i and out.sql stay in step.
    auto copyUntil = [&](qsizetype end) {
        out.sql += QStringView(sql).mid(i, end - i);
        i = end;
    };

    while (i < n) {
        const QChar c = sql[i];
        const QChar next = i + 1 < n ? sql[i + 1] : QChar();
        if (c == u'\'' || c == u'"') {
            qsizetype end = sql.indexOf(c, i + 1);
            // A quote with no partner, as in 'abc, copies everything to the end of the text.
            copyUntil(end < 0 ? n : end + 1);
        } else if (c == u'-' && next == u'-') {
            qsizetype end = sql.indexOf(u'\n', i);
            copyUntil(end < 0 ? n : end + 1);
        } else if (c == u'/' && next == u'*') {
            qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            copyUntil(end < 0 ? n : end + 2);
        } else if ((c == u'q' || c == u'Q') && next == u'\'' && i + 2 < n &&
                   (i == 0 || !isIdentChar(sql[i - 1]))) {
            // For q'[it's]' the closer is ], so the literal ends only at ]' and the inner quote
            // stays literal; any other delimiter closes on itself.
            const QChar close = closingQuote(sql[i + 2]);
            qsizetype end = i + 3;
            while (end + 1 < n && !(sql[end] == close && sql[end + 1] == u'\''))
                ++end;
            copyUntil(end + 1 < n ? end + 2 : n);
        } else if (c == u':' && next == u':') {
            copyUntil(i + 2);
        } else if (c == u':' && isIdentStart(next)) {
            qsizetype end = i + 1;
            while (end < n && isIdentChar(sql[end]))
                ++end;
            // :id and :ID both record ID.
            out.placeholders.append(sql.mid(i + 1, end - i - 1).toUpper());
            out.sql += u'?';
            i = end;
        } else if (c == u'?') {
            out.placeholders.append(QString());
            out.sql += u'?';
            ++i;
        } else if (isIdentStart(c)) {
            qsizetype end = i + 1;
            while (end < n && isIdentChar(sql[end]))
                ++end;
            const QString word = sql.mid(i, end - i).toUpper();
            copyUntil(end);
            ++words;
            if (words == 1)
                firstWord = word;
            else if (words == 2 && firstWord == u"EXECUTE" && word == u"BLOCK")
                executeBlock = true;
            else if (executeBlock && depth == 0 && word == u"AS") {
                // An AS inside parentheses, as in CAST(:x AS INT) in the parameter list, is at
                // depth 1 and does not end the list.
                copyUntil(n);
                break;
            }
        } else {
            if (c == u'(')
                ++depth;
            else if (c == u')')
                --depth;
            out.sql += c;
            ++i;
        }
    }
    return out;
}

} // namespace db::detail
