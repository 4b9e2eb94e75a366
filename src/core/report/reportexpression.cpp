/*
 * Parses report expressions into Expr trees and evaluates them against an EvalContext, along with
 * the value conversions the rest of the engine uses. A recursive-descent Parser builds each tree.
 * parseTemplate splits a text into literal pieces and bracketed expressions, and hands each
 * expression to parseExpression. evaluate walks a tree: names and aggregates go to the context,
 * calls go to callFunction, and operators go to arithmetic or compareValues. Values travel as
 * QVariant, numbers are read as Decimal through toDecimal, and toText renders any value in pt-BR
 * style. Faults are raised as ReportError with a message meant for the user.
 */
#include "core/report/reportexpression.h"

#include "core/formato.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace report {

namespace {

// The position is shown 1-based, so a fault at p_ = 0 reads "posição 1".
QString msgPos(const QString& text, qsizetype pos, const QString& what) {
    return QStringLiteral("Expressão inválida \"%1\" (posição %2): %3").arg(text).arg(pos + 1).arg(what);
}

// Each parseX level calls the next tighter one. Precedence from loosest to tightest is therefore
// OR, AND, NOT, comparison, + and -, * and /, unary sign, then primary. p_ is the only cursor, and
// each level leaves it just past what it consumed.
class Parser {
public:
    explicit Parser(const QString& t) : t_(t) {}

    // After the top level returns, anything but whitespace left over is an error. For "1 2", the
    // fault is reported at the "2", quoting up to ten characters from there.
    std::unique_ptr<Expr> parseAll() {
        auto e = parseOr();
        skipWs();
        if (p_ < t_.size())
            fail(QStringLiteral("texto inesperado \"%1\"").arg(t_.mid(p_, 10)));
        return e;
    }

private:
    // Holds a reference, so a Parser must not outlive the string given to its constructor.
    // parseExpression keeps both within one call.
    const QString& t_;
    qsizetype p_ = 0;

    // Always reports the current cursor, so the position in the message is wherever p_ stands when
    // this is called.
    [[noreturn]] void fail(const QString& what) const { throw ReportError(msgPos(t_, p_, what)); }

    void skipWs() {
        while (p_ < t_.size() && t_[p_].isSpace())
            ++p_;
    }
    // Skips whitespace and then tests without consuming anything. Callers advance p_ by the
    // matched length themselves.
    bool peek(QStringView s) {
        skipWs();
        return QStringView(t_).mid(p_).startsWith(s);
    }
    static bool isIdentStart(QChar c) { return c.isLetter() || c == u'_'; }
    // '#' is allowed inside an identifier but not at its start, so PAGE# and LINE# read as single
    // names.
    static bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'#'; }
    // A keyword operator (AND, OR, NOT) as a whole word.
    bool keyword(const char* kw) {
        skipWs();
        const QString k = QString::fromLatin1(kw);
        if (!QStringView(t_).mid(p_).startsWith(k, Qt::CaseInsensitive))
            return false;
        const qsizetype end = p_ + k.size();
        // The match must end at a word boundary. "ORDEM" is not taken as OR plus "DEM" and stays a
        // name. Matching ignores case, so "or" also works.
        if (end < t_.size() && isIdentChar(t_[end]))
            return false;
        p_ = end;
        return true;
    }

    // The new node owns both subtrees, with the left operand first.
    static std::unique_ptr<Expr> binary(const QString& op, std::unique_ptr<Expr> a, std::unique_ptr<Expr> b) {
        auto e = std::make_unique<Expr>();
        e->kind = Expr::Kind::Binary;
        e->op = op;
        e->args.push_back(std::move(a));
        e->args.push_back(std::move(b));
        return e;
    }

    // Left-associative: "a OR b OR c" builds ((a OR b) OR c).
    std::unique_ptr<Expr> parseOr() {
        auto a = parseAnd();
        while (keyword("OR"))
            a = binary(QStringLiteral("OR"), std::move(a), parseAnd());
        return a;
    }
    std::unique_ptr<Expr> parseAnd() {
        auto a = parseNot();
        while (keyword("AND"))
            a = binary(QStringLiteral("AND"), std::move(a), parseNot());
        return a;
    }
    std::unique_ptr<Expr> parseNot() {
        if (keyword("NOT")) {
            auto e = std::make_unique<Expr>();
            e->kind = Expr::Kind::Unary;
            e->op = QStringLiteral("NOT");
            // Recursing lets "NOT NOT x" nest. Because NOT is looser than comparison, "NOT a = b"
            // negates the whole comparison.
            e->args.push_back(parseNot());
            return e;
        }
        return parseComparison();
    }
    std::unique_ptr<Expr> parseComparison() {
        auto a = parseAdditive();
        // Two-character operators are tried first. Otherwise "a <= b" would match "<" and then
        // fail on the unexpected "=".
        static const char* ops[] = {"<>", "<=", ">=", "=", "<", ">"};
        for (const char* op : ops) {
            if (peek(QString::fromLatin1(op))) {
                p_ += qsizetype(strlen(op));
                // Only one comparison is read per level. In "a < b < c", the "< c" is left over
                // and parseAll rejects it.
                return binary(QString::fromLatin1(op), std::move(a), parseAdditive());
            }
        }
        return a;
    }
    // Left-associative: "10 - 3 - 2" is (10 - 3) - 2, which is 5.
    std::unique_ptr<Expr> parseAdditive() {
        auto a = parseTerm();
        for (;;) {
            if (peek(u"+")) {
                ++p_;
                a = binary(QStringLiteral("+"), std::move(a), parseTerm());
            } else if (peek(u"-")) {
                ++p_;
                a = binary(QStringLiteral("-"), std::move(a), parseTerm());
            } else {
                return a;
            }
        }
    }
    std::unique_ptr<Expr> parseTerm() {
        auto a = parseUnary();
        for (;;) {
            if (peek(u"*")) {
                ++p_;
                a = binary(QStringLiteral("*"), std::move(a), parseUnary());
            } else if (peek(u"/")) {
                ++p_;
                a = binary(QStringLiteral("/"), std::move(a), parseUnary());
            } else {
                return a;
            }
        }
    }
    // Unary minus becomes a Unary node, while unary plus is simply dropped. Both bind tighter than
    // *, so "-a * b" is (-a) * b.
    std::unique_ptr<Expr> parseUnary() {
        if (peek(u"-")) {
            ++p_;
            auto e = std::make_unique<Expr>();
            e->kind = Expr::Kind::Unary;
            e->op = QStringLiteral("-");
            e->args.push_back(parseUnary());
            return e;
        }
        if (peek(u"+")) {
            ++p_;
            return parseUnary();
        }
        return parsePrimary();
    }
    // The string opens with whichever quote character sits at p_. Inside it, that quote doubled
    // writes one copy, so 'it''s' yields it's. Running out of text before the closing quote fails.
    QString parseQuoted() {
        const QChar q = t_[p_++];
        QString s;
        for (;;) {
            if (p_ >= t_.size())
                fail(QStringLiteral("texto sem aspas de fechamento"));
            const QChar c = t_[p_++];
            if (c == q) {
                if (p_ < t_.size() && t_[p_] == q) {
                    s += q;
                    ++p_;
                    continue;
                }
                return s;
            }
            s += c;
        }
    }
    // Returns an empty string when p_ is not on an identifier character; callers check
    // isIdentStart before calling.
    QString parseIdent() {
        const qsizetype start = p_;
        while (p_ < t_.size() && isIdentChar(t_[p_]))
            ++p_;
        return t_.mid(start, p_ - start);
    }
    std::unique_ptr<Expr> parsePrimary() {
        skipWs();
        if (p_ >= t_.size())
            fail(QStringLiteral("expressão incompleta"));
        const QChar c = t_[p_];
        auto e = std::make_unique<Expr>();
        // The scan accepts only digits and dots, with no sign or exponent. Whatever text it
        // collects must pass Decimal::parse. ".5" starts with a dot, so it is rejected below as an
        // unexpected character.
        if (c.isDigit()) {
            const qsizetype start = p_;
            while (p_ < t_.size() && (t_[p_].isDigit() || t_[p_] == u'.'))
                ++p_;
            const auto d = Decimal::parse(QStringView(t_).mid(start, p_ - start));
            if (!d)
                fail(QStringLiteral("número inválido"));
            e->literal = QVariant::fromValue(*d);
            return e;
        }
        if (c == u'\'' || c == u'"') {
            e->literal = parseQuoted();
            return e;
        }
        // Parentheses only group: the inner tree is returned as is, without a wrapper node.
        if (c == u'(') {
            ++p_;
            auto inner = parseOr();
            if (!peek(u")"))
                fail(QStringLiteral("falta \")\""));
            ++p_;
            return inner;
        }
        // Square brackets group exactly like parentheses, so a bracketed expression may sit inside
        // another one.
        if (c == u'[') {
            ++p_;
            auto inner = parseOr();
            if (!peek(u"]"))
                fail(QStringLiteral("falta \"]\""));
            ++p_;
            return inner;
        }
        if (!isIdentStart(c))
            fail(QStringLiteral("caractere inesperado \"%1\"").arg(c));
        const QString id = parseIdent();
        // An identifier followed by "(" (spaces allowed) is a call. Its name is upper-cased, so
        // sum(x) and SUM(x) reach the same function. Arguments are full expressions separated by
        // commas, and "f()" has none. Arity is checked only during evaluation.
        if (peek(u"(")) {
            ++p_;
            e->kind = Expr::Kind::Call;
            e->name = id.toUpper();
            if (!peek(u")")) {
                for (;;) {
                    e->args.push_back(parseOr());
                    if (peek(u",")) {
                        ++p_;
                        continue;
                    }
                    break;
                }
            }
            if (!peek(u")"))
                fail(QStringLiteral("falta \")\" em %1(").arg(id));
            ++p_;
            return e;
        }
        e->kind = Expr::Kind::Name;
        // The dot must follow the identifier directly. "Tab.Campo" names field Campo of dataset
        // Tab, while "Tab .Campo" leaves ".Campo" unread and fails. A quoted field allows spaces,
        // as in Tab."Valor Total". Names keep their case here; matching them is up to the context.
        if (p_ < t_.size() && t_[p_] == u'.') {
            ++p_;
            e->dataset = id;
            if (p_ < t_.size() && (t_[p_] == u'"' || t_[p_] == u'\''))
                e->name = parseQuoted();
            else if (p_ < t_.size() && isIdentStart(t_[p_]))
                e->name = parseIdent();
            else
                fail(QStringLiteral("falta o nome do campo depois de \"%1.\"").arg(id));
        } else {
            e->name = id;
        }
        return e;
    }
};

QString decimalText(const Decimal& d) {
    const Decimal n = d.scale() > 2 ? d.normalized() : d;
    return ptbr::formata(n, n.scale(), false);
}

[[noreturn]] void typeError(const QString& op, const QVariant& v) {
    throw ReportError(QStringLiteral("Valor não numérico em \"%1\": \"%2\"").arg(op, toText(v)));
}

// Null and invalid values count as 0, so an empty field adds as zero. Anything toDecimal cannot
// read throws, naming the operator or function.
Decimal needDecimal(const QString& op, const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return Decimal(0);
    if (auto d = toDecimal(v))
        return *d;
    typeError(op, v);
}

bool isText(const QVariant& v) {
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QChar;
}
bool isDateLike(const QVariant& v) {
    return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime;
}
// A date becomes midnight of its day, so it can be compared with date-times.
QDateTime asDateTime(const QVariant& v) {
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    return v.toDateTime();
}

} // namespace

// Returns -1, 0 or 1. Two nulls are equal. If either side is a date, a null sorts first and the
// rest compare as date-times. If either side is numeric, both are read as Decimal, with null as 0.
// Otherwise, or when a side cannot be read as a number, the texts are compared case-sensitively.
// So "10" against 9 gives 1 (numeric), but "10" against "9" gives -1 (text).
int compareValues(const QVariant& a, const QVariant& b) {
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    if (an && bn)
        return 0;
    if (isDateLike(a) || isDateLike(b)) {
        if (an)
            return -1;
        if (bn)
            return 1;
        const QDateTime x = asDateTime(a), y = asDateTime(b);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    // A null beside a number counts as numeric, so it compares as 0 rather than as empty text.
    const bool numA = isNumeric(a) || (an && isNumeric(b));
    const bool numB = isNumeric(b) || (bn && isNumeric(a));
    if (numA || numB) {
        const auto x = an ? std::optional<Decimal>(Decimal(0)) : toDecimal(a);
        const auto y = bn ? std::optional<Decimal>(Decimal(0)) : toDecimal(b);
        if (x && y) {
            const auto c = *x <=> *y;
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
    }
    return QString::compare(toText(a), toText(b), Qt::CaseSensitive);
}

namespace {

// "+" with text on either side concatenates, so 1 + "a" gives "1a". A Date plus a number adds
// whole days. Date minus Date gives a Decimal count of days. Every other case reads both sides as
// Decimal, and a Decimal overflow becomes a ReportError naming the operator.
QVariant arithmetic(const QString& op, const QVariant& a, const QVariant& b) {
    if (op == u"+") {
        if (isText(a) || isText(b))
            return toText(a) + toText(b);
        if (isDateLike(a) && !isDateLike(b) && a.typeId() == QMetaType::QDate)
            return a.toDate().addDays(needDecimal(op, b).toInt64());
    }
    if (op == u"-" && a.typeId() == QMetaType::QDate && b.typeId() == QMetaType::QDate)
        return QVariant::fromValue(Decimal(static_cast<long long>(b.toDate().daysTo(a.toDate()))));
    const Decimal x = needDecimal(op, a);
    const Decimal y = needDecimal(op, b);
    try {
        if (op == u"+")
            return QVariant::fromValue(x + y);
        if (op == u"-")
            return QVariant::fromValue(x - y);
        if (op == u"*")
            return QVariant::fromValue(x * y);
        // The zero divisor is caught before divide is called, and the message shows the dividend
        // in the report's number style.
        if (y.isZero())
            throw ReportError(QStringLiteral("Divisão por zero: %1 / 0").arg(decimalText(x)));
        return QVariant::fromValue(x.divide(y, DivisionPlaces));
    } catch (const std::overflow_error&) {
        throw ReportError(QStringLiteral("Valor grande demais na operação \"%1\"").arg(op));
    }
}

// Both bounds are inclusive.
void needArgs(const Expr& e, std::size_t min, std::size_t max) {
    if (e.args.size() < min || e.args.size() > max)
        throw ReportError(QStringLiteral("Número errado de argumentos em %1()").arg(e.name));
}

// Aggregates go to the context with their arguments unevaluated. IF evaluates only the chosen
// branch, so a fault such as division by zero in the other branch never fires; IF without an else
// yields null. Every other function first evaluates all its arguments, left to right.
QVariant callFunction(const Expr& e, EvalContext& ctx) {
    const QString& f = e.name;
    if (isAggregate(f))
        return ctx.aggregate(e);
    if (f == u"IF") {
        needArgs(e, 2, 3);
        if (isTrue(evaluate(*e.args[0], ctx)))
            return evaluate(*e.args[1], ctx);
        return e.args.size() > 2 ? evaluate(*e.args[2], ctx) : QVariant();
    }
    std::vector<QVariant> a;
    a.reserve(e.args.size());
    for (const auto& arg : e.args)
        a.push_back(evaluate(*arg, ctx));
    // These two take the mask first and the value second. FORMAT below takes the value first.
    if (f == u"FORMATFLOAT" || f == u"FORMATDATETIME") {
        needArgs(e, 2, 2);
        return toText(a[1], toText(a[0]));
    }
    if (f == u"FORMAT") {
        needArgs(e, 2, 2);
        return toText(a[0], toText(a[1]));
    }
    if (f == u"STR") {
        needArgs(e, 1, 1);
        return toText(a[0]);
    }
    if (f == u"UPPERCASE" || f == u"UPPER") {
        needArgs(e, 1, 1);
        return toText(a[0]).toUpper();
    }
    if (f == u"LOWERCASE" || f == u"LOWER") {
        needArgs(e, 1, 1);
        return toText(a[0]).toLower();
    }
    if (f == u"TRIM") {
        needArgs(e, 1, 1);
        return toText(a[0]).trimmed();
    }
    if (f == u"LENGTH") {
        needArgs(e, 1, 1);
        return QVariant::fromValue(Decimal(static_cast<long long>(toText(a[0]).size())));
    }
    // Positions are 1-based: COPY("abcdef", 2, 3) gives "bcd". A start below 1 or a negative
    // length gives empty text, and a range past the end yields only what exists.
    if (f == u"COPY") {
        needArgs(e, 3, 3);
        const long long start = needDecimal(f, a[1]).toInt64();
        const long long len = needDecimal(f, a[2]).toInt64();
        if (start < 1 || len < 0)
            return QString();
        return toText(a[0]).mid(qsizetype(start - 1), qsizetype(len));
    }
    // Pads on the left to the given width using the first character of the fill text, or a space
    // when the fill is empty. Longer text is not cut. PADLEFT("7", 3, "0") gives "007".
    if (f == u"PADLEFT") {
        needArgs(e, 2, 3);
        const QString fill = e.args.size() > 2 ? toText(a[2]) : QStringLiteral(" ");
        return toText(a[0]).rightJustified(qsizetype(needDecimal(f, a[1]).toInt64()),
                                           fill.isEmpty() ? u' ' : fill[0]);
    }
    // The places argument defaults to 0 and must lie between 0 and Decimal::MaxScale; rounding
    // itself is done by RoundABNT.
    if (f == u"ROUND") {
        needArgs(e, 1, 2);
        const long long places = e.args.size() > 1 ? needDecimal(f, a[1]).toInt64() : 0;
        if (places < 0 || places > Decimal::MaxScale)
            throw ReportError(QStringLiteral("Casas decimais inválidas em ROUND()"));
        return QVariant::fromValue(RoundABNT(needDecimal(f, a[0]), int(places)));
    }
    if (f == u"ABS") {
        needArgs(e, 1, 1);
        return QVariant::fromValue(needDecimal(f, a[0]).abs());
    }
    if (f == u"DATE") {
        needArgs(e, 0, 0);
        return QDate::currentDate();
    }
    if (f == u"TIME") {
        needArgs(e, 0, 0);
        return QTime::currentTime();
    }
    if (f == u"NOW") {
        needArgs(e, 0, 0);
        return QDateTime::currentDateTime();
    }
    // Unknown functions fail only when they are evaluated, so an unknown call in an IF branch that
    // is never taken raises nothing.
    throw ReportError(QStringLiteral("Função desconhecida: %1()").arg(f));
}

} // namespace

std::unique_ptr<Expr> parseExpression(const QString& text) {
    Parser p(text);
    return p.parseAll();
}

bool TextTemplate::hasExpressions() const {
    for (const auto& s : segments)
        if (s.expr)
            return true;
    return false;
}

// Splits text into literal and expression segments. Consecutive literal characters merge into one
// segment, and empty literals are never stored. "Total: [SUM(Valor)] R$" gives the literal "Total:
// ", then the expression SUM(Valor) with its source text, then the literal " R$".
TextTemplate parseTemplate(const QString& text) {
    TextTemplate t;
    QString literal;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        // "\[", "\]" and "\\" write the character itself; any other backslash is kept as written.
        if (c == u'\\' && i + 1 < text.size() &&
            (text[i + 1] == u'[' || text[i + 1] == u']' || text[i + 1] == u'\\')) {
            literal += text[i + 1];
            i += 2;
            continue;
        }
        if (c != u'[') {
            literal += c;
            ++i;
            continue;
        }
        // Find the matching bracket, skipping quoted texts and nested brackets.
        int depth = 0;
        QChar quote;
        qsizetype j = i;
        for (; j < text.size(); ++j) {
            const QChar d = text[j];
            if (!quote.isNull()) {
                if (d == quote)
                    quote = QChar();
            } else if (d == u'\'' || d == u'"') {
                quote = d;
            } else if (d == u'[') {
                ++depth;
            } else if (d == u']') {
                if (--depth == 0)
                    break;
            }
        }
        // When the text ends before the match, the error quotes up to 40 characters starting at
        // the opening bracket.
        if (j >= text.size())
            throw ReportError(
                QStringLiteral("Expressão sem \"]\" de fechamento em \"%1\"").arg(text.mid(i, 40)));
        if (!literal.isEmpty()) {
            t.segments.push_back({literal, nullptr, {}});
            literal.clear();
        }
        // Only the text between the brackets is parsed. "[]" gives an empty source, which fails
        // with "expressão incompleta".
        const QString src = text.mid(i + 1, j - i - 1);
        t.segments.push_back({{}, parseExpression(src), src});
        i = j + 1;
    }
    if (!literal.isEmpty())
        t.segments.push_back({literal, nullptr, {}});
    return t;
}

// Compared in upper case, which is how the parser stores call names.
bool isAggregate(const QString& n) {
    return n == u"SUM" || n == u"COUNT" || n == u"AVG" || n == u"MIN" || n == u"MAX" || n == u"RUNSUM";
}

// AND and OR short-circuit, so the right side is skipped when the left already decides.
// Comparisons yield bool. Unary minus reads its operand through needDecimal, so minus a null field
// is 0.
QVariant evaluate(const Expr& e, EvalContext& ctx) {
    switch (e.kind) {
    case Expr::Kind::Literal:
        return e.literal;
    case Expr::Kind::Name:
        return ctx.nameValue(e);
    case Expr::Kind::Call:
        return callFunction(e, ctx);
    case Expr::Kind::Unary: {
        const QVariant v = evaluate(*e.args[0], ctx);
        if (e.op == u"NOT")
            return !isTrue(v);
        return QVariant::fromValue(-needDecimal(e.op, v));
    }
    case Expr::Kind::Binary: {
        if (e.op == u"AND")
            return isTrue(evaluate(*e.args[0], ctx)) && isTrue(evaluate(*e.args[1], ctx));
        if (e.op == u"OR")
            return isTrue(evaluate(*e.args[0], ctx)) || isTrue(evaluate(*e.args[1], ctx));
        const QVariant a = evaluate(*e.args[0], ctx);
        const QVariant b = evaluate(*e.args[1], ctx);
        if (e.op == u"+" || e.op == u"-" || e.op == u"*" || e.op == u"/")
            return arithmetic(e.op, a, b);
        const int c = compareValues(a, b);
        if (e.op == u"=")
            return c == 0;
        if (e.op == u"<>")
            return c != 0;
        if (e.op == u"<")
            return c < 0;
        if (e.op == u">")
            return c > 0;
        if (e.op == u"<=")
            return c <= 0;
        return c >= 0;
    }
    }
    return {};
}

// Bool is not counted as numeric here, although toDecimal reads it as 1 or 0, so arithmetic still
// accepts it.
bool isNumeric(const QVariant& v) {
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return true;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// ULongLong goes through its text, because it may not fit in long long. A double is written with
// ten fixed places and then normalized: 2.5 becomes "2.5000000000" and then 2.5. Text is trimmed
// and tried with Decimal::parse, then with the pt-BR reader. Other types give nullopt.
std::optional<Decimal> toDecimal(const QVariant& v) {
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UInt:
        return Decimal(v.toLongLong());
    case QMetaType::ULongLong:
        return Decimal::parse(QString::number(v.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float: {
        // Floating values only reach reports from display-only sources; read their shortest text.
        const auto d = Decimal::parse(QString::number(v.toDouble(), 'f', 10));
        if (d)
            return d->normalized();
        return std::nullopt;
    }
    case QMetaType::Bool:
        return Decimal(v.toBool() ? 1 : 0);
    case QMetaType::QString: {
        const QString s = v.toString().trimmed();
        if (auto d = Decimal::parse(s))
            return d;
        return ptbr::parseDecimal(s);
    }
    default:
        return std::nullopt;
    }
}

// Null and invalid values are false. A bool is itself, and a number is true when nonzero. Text is
// false only when empty, "0" or "false" in any case, after trimming, so " 0 " is false but "0.0"
// is true. Any other type, dates included, is true.
bool isTrue(const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (isNumeric(v))
        return !toDecimal(v).value_or(Decimal(0)).isZero();
    if (isText(v)) {
        const QString s = v.toString().trimmed();
        return !s.isEmpty() && s != u"0" && s.compare(u"false", Qt::CaseInsensitive) != 0;
    }
    return true;
}

// An invalid date-time gives empty text, and an empty mask uses the default pt-BR date or
// date-time form.
QString formatDate(const QDateTime& dt, const QString& f, bool dateOnly) {
    if (!dt.isValid())
        return {};
    if (f.isEmpty())
        return dateOnly ? ptbr::formataData(dt.date()) : ptbr::formataDataHora(dt);
    // Masks in the usual report style: d dd m mm yy yyyy h hh n nn s ss; "mm" right after an hour
    // means minutes; ddd / dddd are the pt-BR day names ("seg", "segunda-feira"), mmm / mmmm the
    // month names ("dez", "dezembro"). Anything else (and 'quoted' or "quoted" text) is copied.
    QString out;
    // Records whether the last token was an hour. Literal characters and seconds leave it
    // unchanged, so "hh:mm" and "hh mm" both print minutes.
    bool lastWasHour = false;
    qsizetype i = 0;
    // Counts how many times c repeats from i, ignoring case, so "DD" and "dd" behave the same.
    const auto run = [&](QChar c) {
        qsizetype n = 0;
        while (i + n < f.size() && f[i + n].toLower() == c)
            ++n;
        return n;
    };
    const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    while (i < f.size()) {
        const QChar c = f[i].toLower();
        // Quoted text is copied without its quotes. An unclosed quote copies the rest of the mask.
        if (f[i] == u'\'' || f[i] == u'"') {
            const QChar q = f[i++];
            while (i < f.size() && f[i] != q)
                out += f[i++];
            ++i;
            continue;
        }
        const qsizetype n =
            (c == u'd' || c == u'm' || c == u'y' || c == u'h' || c == u'n' || c == u's') ? run(c) : 0;
        if (n == 0) {
            out += f[i++];
            continue;
        }
        // Tokens are read as whole runs. With day 5, month 3 and time 14:07, "dd/mm hh:mm" gives
        // "05/03 14:07". A year run of three or more letters prints the full year, and one or two
        // print its last two digits. "mmm" is always a month name, even right after an hour.
        if (c == u'd' && n >= 3)
            out += ptbr::nomeDiaSemana(dt.date().dayOfWeek(), n == 3);
        else if (c == u'd')
            out += n >= 2 ? two(dt.date().day()) : QString::number(dt.date().day());
        else if (c == u'm' && n >= 3)
            out += ptbr::nomeMes(dt.date().month(), n == 3);
        else if (c == u'y')
            out += n >= 3 ? QString::number(dt.date().year()) : two(dt.date().year() % 100);
        else if (c == u'h')
            out += n >= 2 ? two(dt.time().hour()) : QString::number(dt.time().hour());
        else if (c == u's')
            out += n >= 2 ? two(dt.time().second()) : QString::number(dt.time().second());
        else if (c == u'n' || (c == u'm' && lastWasHour))
            out += n >= 2 ? two(dt.time().minute()) : QString::number(dt.time().minute());
        else
            out += n >= 2 ? two(dt.date().month()) : QString::number(dt.date().month());
        if (c != u's')
            lastWasHour = (c == u'h');
        i += n;
        // A separator between hour and minutes keeps the hour context.
        if (c == u'h' && i < f.size() && f[i] == u':') {
            out += f[i++];
        }
    }
    return out;
}

// Null and invalid values give empty text. Numbers use the report's number style, or the pt-BR
// mask when a format is given; a bad mask raises ReportError. A time with no format prints
// HH:mm:ss; with a format it goes through formatDate on a fixed date, so only the time tokens are
// meaningful. Bool prints Sim or Não, and anything else uses QVariant::toString.
QString toText(const QVariant& v, const QString& format) {
    if (!v.isValid() || v.isNull())
        return {};
    if (v.metaType() == QMetaType::fromType<Decimal>() || isNumeric(v)) {
        const auto d = toDecimal(v);
        // A numeric variant that toDecimal cannot read falls back to its own text.
        if (!d)
            return v.toString();
        if (format.isEmpty())
            return decimalText(*d);
        try {
            return ptbr::formataMascara(*d, format);
        } catch (const std::invalid_argument&) {
            throw ReportError(QStringLiteral("Formato de número inválido: \"%1\"").arg(format));
        }
    }
    switch (v.typeId()) {
    case QMetaType::QDate:
        return formatDate(QDateTime(v.toDate(), QTime(0, 0)), format, true);
    case QMetaType::QDateTime:
        return formatDate(v.toDateTime(), format, false);
    case QMetaType::QTime:
        return format.isEmpty() ? v.toTime().toString(QStringLiteral("HH:mm:ss"))
                                : formatDate(QDateTime(QDate(2000, 1, 1), v.toTime()), format, false);
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("Sim") : QStringLiteral("Não");
    default:
        return v.toString();
    }
}

} // namespace report
