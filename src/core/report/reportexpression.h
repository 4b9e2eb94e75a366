#pragma once
// Expressions of report layouts.
//
// A text object's text is literal text with expressions in square brackets:
//   "Total: [SUM([VALOR])]   Página [PAGE#] de [TotalPaginas]"
// Inside the brackets: numbers (12, 0.10), texts ('abc' or "abc"), names (a variable, a field,
// Dataset.FIELD, Dataset."FIELD", a nested [name]), + - * / with Decimal arithmetic (+ joins texts
// when either side is text), comparisons = <> < > <= >=, AND OR NOT, parentheses, and the functions
// listed in docs/report-layout.md. Numbers are Decimal throughout; a quotient keeps
// DivisionPlaces decimals (RoundABNT), enough for any display mask.

#include "core/decimal.h"
#include "core/report/reporterror.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace report {

inline constexpr int DivisionPlaces = 10;

struct Expr {
    enum class Kind { Literal, Name, Unary, Binary, Call };
    Kind kind = Kind::Literal;
    QVariant literal; // Literal
    QString dataset;  // Name: the dataset part of Dataset.FIELD (may be empty)
    QString name;     // Name: the name; Call: function name in upper case
    QString op;       // Unary / Binary operator, upper case ("+", "<=", "AND", "NOT")
    std::vector<std::unique_ptr<Expr>> args;
};

// Parses one expression (the text between brackets). Throws ReportError naming the position.
std::unique_ptr<Expr> parseExpression(const QString& text);

// A text with bracketed expressions, parsed once.
struct TextTemplate {
    struct Segment {
        QString literal;            // when expr is null
        std::unique_ptr<Expr> expr; // the bracketed expression
        QString source;             // its text, for error messages
    };
    std::vector<Segment> segments;
    bool hasExpressions() const;
};
TextTemplate parseTemplate(const QString& text);

// True when the name is one of the aggregate functions (SUM, COUNT, AVG, MIN, MAX, RUNSUM).
bool isAggregate(const QString& upperName);

// What the evaluator asks the engine: names and aggregates.
class EvalContext {
public:
    virtual ~EvalContext() = default;
    virtual QVariant nameValue(const Expr& name) = 0;
    virtual QVariant aggregate(const Expr& call) = 0;
};

// Evaluates; throws ReportError for a value of the wrong kind, an unknown function or a division
// by zero.
QVariant evaluate(const Expr& e, EvalContext& ctx);

// Value helpers shared with the engine.
std::optional<Decimal> toDecimal(const QVariant& v); // numbers (and numeric machine text)
bool isNumeric(const QVariant& v);                   // Decimal, integer or floating types
bool isTrue(const QVariant& v);
// Orders two values: numbers as Decimal, dates as dates, anything else as text; null first.
int compareValues(const QVariant& a, const QVariant& b);
// Display text: numbers pt-BR ("1234,5") or through `format` ("#,##0.00"), dates "dd/mm/yyyy"
// or through a date format ("dd/mm/yyyy hh:nn"). Throws ReportError for a bad number mask.
QString toText(const QVariant& v, const QString& format = {});
QString formatDate(const QDateTime& dt, const QString& format, bool dateOnly);

} // namespace report
