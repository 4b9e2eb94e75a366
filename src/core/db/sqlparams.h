#pragma once
// Private to the database layer: finds the parameters of a statement.

#include <QString>
#include <QStringList>

namespace db::detail {

struct ParsedSql {
    QString sql;              // the statement with every :NAME replaced by ?
    QStringList placeholders; // one per ?, in order: the upper-case name, or empty for a plain ?
};

// Parameters are :NAME or ?. Text inside string literals ('...', q'{...}'), quoted identifiers,
// -- and /* */ comments is left alone, and so is "::". In EXECUTE BLOCK only the parameter
// list before AS holds parameters: in the body :NAME is a local variable.
ParsedSql parseParams(const QString& sql);

} // namespace db::detail
