// Expressions and display formats of report layouts.

#include "core/report/reportexpression.h"

#include <QDate>
#include <QTest>

using namespace report;

namespace {

// Builds a Decimal from a C string literal, so test values are written as decimal text like
// "1234.50" and never pass through a binary double.
Decimal dec(const char* s) {
    return Decimal::fromString(QString::fromLatin1(s));
}

// Evaluation context for the tests that resolves field names from a fixed table and allows no
// aggregates.
class Names final : public EvalContext {
public:
    // Looks names up in upper case, so field names match regardless of case. A dataset-qualified
    // name becomes "DATASET.NAME": qrtickets."PRECOFINO" is looked up as "QRTICKETS.PRECOFINO". An
    // unknown name gets an invalid QVariant from QHash::value, which is the same as the NULO
    // entry.
    QVariant nameValue(const Expr& e) override {
        const QString key =
            e.dataset.isEmpty() ? e.name.toUpper() : e.dataset.toUpper() + u'.' + e.name.toUpper();
        return values.value(key);
    }
    // Throws, so any expression that reaches an aggregate fails with a ReportError instead of
    // producing a value.
    QVariant aggregate(const Expr&) override { throw ReportError(QStringLiteral("sem agregados aqui")); }
    // Keys must be upper case to match nameValue. CODIGO is numeric-looking text and NULO is an
    // invalid QVariant, so both conversion edge cases can be tested.
    QHash<QString, QVariant> values{
        {"VALOR", QVariant::fromValue(dec("1234.50"))},
        {"TIPO1", QStringLiteral("C")},
        {"DATA", QDate(2024, 3, 5)},
        {"NULO", QVariant()},
        {"QTD", 3},
        {"CODIGO", QStringLiteral("0012")},
        {"QRTICKETS.PRECOFINO", QVariant::fromValue(dec("310.255"))},
    };
};

// Parses and evaluates with a fresh context and renders the result with toText and no mask. It
// therefore surfaces both parse-time and evaluation-time ReportErrors to the caller.
QString evalText(const QString& expr) {
    Names n;
    return toText(evaluate(*parseExpression(expr), n));
}

} // namespace

// Data-driven QtTest suite. Each slot ending in _data fills the rows for the slot of the same
// name.
class TstReportExpression : public QObject {
    Q_OBJECT
private slots:
    void evaluates_data();
    void evaluates();
    void rejects_data();
    void rejects();
    void templates();
    void formats_data();
    void formats();
};

// Expected strings show the rendered text: a comma as the decimal separator and "Sim" or "Não" for
// booleans. The scale of decimal results shows in the text, as in 2 * 3.5 giving "7,0".
void TstReportExpression::evaluates_data() {
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QString>("expected");
    QTest::newRow("decimal sum is exact") << "0.10 + 0.20"
                                          << "0,30";
    QTest::newRow("product keeps scale") << "2 * 3.5"
                                         << "7,0";
    QTest::newRow("quotient") << "10 / 4"
                              << "2,5";
    // 1 / 3 renders with ten decimal places.
    QTest::newRow("repeating quotient") << "1 / 3"
                                        << "0,3333333333";
    QTest::newRow("precedence") << "2 + 3 * 4 - 1"
                                << "13";
    QTest::newRow("parentheses") << "(2 + 3) * 4"
                                 << "20";
    QTest::newRow("unary minus on field") << "-[VALOR]"
                                          << "-1234,50";
    QTest::newRow("integer field") << "[QTD] * 0.5"
                                   << "1,5";
    QTest::newRow("text concatenation") << "'Total: ' + [VALOR]"
                                        << "Total: 1234,50";
    QTest::newRow("numeric text joins, not adds") << "[CODIGO] + '-' + [TIPO1]"
                                                  << "0012-C";
    QTest::newRow("if true") << "IF([VALOR] > 1000, 'alto', 'baixo')"
                             << "alto";
    QTest::newRow("if false") << "IF([TIPO1] = 'D', [VALOR], -[VALOR])"
                              << "-1234,50";
    QTest::newRow("if without else") << "IF(1 = 2, 'x')"
                                     << "";
    QTest::newRow("text comparison") << "[TIPO1] = 'C'"
                                     << "Sim";
    QTest::newRow("not equal") << "[TIPO1] <> \"C\""
                               << "Não";
    QTest::newRow("numeric text compares as number") << "[CODIGO] = 12"
                                                     << "Sim";
    QTest::newRow("and/or precedence") << "3 >= 3 AND 2 < 1 OR 1 = 1"
                                       << "Sim";
    QTest::newRow("not") << "NOT ([VALOR] <= 0)"
                         << "Sim";
    QTest::newRow("null is zero in sums") << "[NULO] + 1"
                                          << "1";
    QTest::newRow("null equals empty text") << "[NULO] = ''"
                                            << "Sim";
    QTest::newRow("quoted field of a dataset") << "qrtickets.\"PRECOFINO\""
                                               << "310,255";
    // The outer brackets wrap a whole expression: 1234.50 * 2 renders as 2469,00 and keeps two
    // places.
    QTest::newRow("nested brackets") << "[[VALOR] * 2]"
                                     << "2469,00";
    // 1234.50 * 1000 = 1234500, and the mask adds thousands dots and two decimals.
    QTest::newRow("formatfloat") << "FORMATFLOAT('#,##0.00', [VALOR] * 1000)"
                                 << "1.234.500,00";
    QTest::newRow("formatdatetime") << "FORMATDATETIME('dd/mm/yyyy', [DATA])"
                                    << "05/03/2024";
    QTest::newRow("format of a date") << "FORMAT([DATA], 'd/m/yy')"
                                      << "5/3/24";
    // 5 March plus 30 days passes 31 March and lands on 4 April. Subtracting two dates yields a
    // day count.
    QTest::newRow("date plus days") << "[DATA] + 30"
                                    << "04/04/2024";
    QTest::newRow("days between dates") << "[DATA] - [DATA]"
                                        << "0";
    // The third decimal in 2.345 is exactly half and the kept digit 4 is even, so it stays 2,34.
    // The trailing 1 in 2.3451 puts it above half, so it rounds up to 2,35.
    QTest::newRow("round half to even") << "ROUND(2.345, 2)"
                                        << "2,34";
    QTest::newRow("round above half") << "ROUND(2.3451, 2)"
                                      << "2,35";
    QTest::newRow("abs") << "ABS(-[VALOR])"
                         << "1234,50";
    QTest::newRow("copy") << "COPY('abcdef', 2, 3)"
                          << "bcd";
    // LENGTH counts characters, so "ação" has length 4.
    QTest::newRow("length") << "LENGTH('ação')"
                            << "4";
    QTest::newRow("uppercase") << "UPPERCASE('ação')"
                               << "AÇÃO";
    QTest::newRow("padleft") << "PADLEFT('12', 4, '0')"
                             << "0012";
    // Two single quotes inside a quoted text stand for one literal quote.
    QTest::newRow("quote escape") << "'d''água'"
                                  << "d'água";
}

void TstReportExpression::evaluates() {
    QFETCH(QString, expr);
    QFETCH(QString, expected);
    QCOMPARE(evalText(expr), expected);
}

// Each row pairs an invalid expression with a substring that the error message must contain. Parse
// errors and evaluation errors, such as division by zero, are both covered.
void TstReportExpression::rejects_data() {
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QString>("fragment");
    QTest::newRow("incomplete") << "1 +"
                                << "expressão incompleta";
    QTest::newRow("unclosed call") << "IF(1, 2"
                                   << "falta \")\"";
    QTest::newRow("unclosed text") << "'abc"
                                   << "aspas";
    QTest::newRow("trailing") << "1 2"
                              << "texto inesperado";
    QTest::newRow("division by zero") << "[VALOR] / 0"
                                      << "Divisão por zero";
    QTest::newRow("unknown function") << "FOO(1)"
                                      << "Função desconhecida: FOO";
    QTest::newRow("text in arithmetic") << "'a' * 2"
                                        << "não numérico";
    QTest::newRow("wrong argument count") << "COPY('a')"
                                          << "argumentos";
}

// Passes only if a ReportError is thrown and its mensagem() contains the fragment. A normal return
// hits QFAIL, and a mismatch prints the full message.
void TstReportExpression::rejects() {
    QFETCH(QString, expr);
    QFETCH(QString, fragment);
    try {
        evalText(expr);
        QFAIL("no error");
    } catch (const ReportError& e) {
        QVERIFY2(e.mensagem().contains(fragment), qPrintable(e.mensagem()));
    }
}

// Literal text and bracketed expressions alternate as segments. The first template yields five:
// the text, PAGE#, " / ", the IF expression and " fim". The ']' inside quotes does not end its
// expression.
void TstReportExpression::templates() {
    const TextTemplate t = parseTemplate(QStringLiteral("Páginas : [PAGE#] / [IF([X] = ']', 'a', 'b')] fim"));
    QCOMPARE(int(t.segments.size()), 5);
    QCOMPARE(t.segments[0].literal, QStringLiteral("Páginas : "));
    QCOMPARE(t.segments[1].expr->name, QStringLiteral("PAGE#"));
    QCOMPARE(t.segments[3].source, QStringLiteral("IF([X] = ']', 'a', 'b')"));
    QCOMPARE(t.segments[4].literal, QStringLiteral(" fim"));
    QVERIFY(!parseTemplate(QStringLiteral("sem expressões")).hasExpressions());
    // A backslash writes a bracket (or itself) as text; other backslashes stay.
    const TextTemplate e = parseTemplate(QStringLiteral("\\[Obs\\] [X] C:\\pasta \\\\"));
    QCOMPARE(int(e.segments.size()), 3);
    QCOMPARE(e.segments[0].literal, QStringLiteral("[Obs] "));
    QCOMPARE(e.segments[2].literal, QStringLiteral(" C:\\pasta \\"));
    // The inner brackets balance, but the outer one never closes, so parsing throws.
    QVERIFY_THROWS_EXCEPTION(ReportError, parseTemplate(QStringLiteral("Total [SUM([VALOR])")));
}

// Rows hold a value, a display mask and the expected text. An empty mask falls back to a default:
// the decimal's own scale, or dd/mm/yyyy for dates.
void TstReportExpression::formats_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    QTest::newRow("money") << QVariant::fromValue(dec("1234567.891")) << "#,##0.00"
                           << "1.234.567,89";
    QTest::newRow("three places") << QVariant::fromValue(dec("1234.5")) << "#,##0.000"
                                  << "1.234,500";
    QTest::newRow("short mask") << QVariant::fromValue(dec("0.5")) << ",0.00"
                                << "0,50";
    QTest::newRow("negative") << QVariant::fromValue(dec("-1234.5")) << "#,##0.00"
                              << "-1.234,50";
    // 0.125 sits exactly at the half, so it rounds to the even digit: 0,12.
    QTest::newRow("abnt half even") << QVariant::fromValue(dec("0.125")) << "0.00"
                                    << "0,12";
    // With two sections separated by ';', the negative value -2 is rendered with the second
    // section, giving "-KG 2,00".
    QTest::newRow("sections") << QVariant::fromValue(dec("-2")) << "KG ,0.00;-KG ,0.00"
                              << "-KG 2,00";
    QTest::newRow("no mask keeps scale") << QVariant::fromValue(dec("10.50")) << ""
                                         << "10,50";
    QTest::newRow("integer") << QVariant(1234) << "#,##0"
                             << "1.234";
    QTest::newRow("date default") << QVariant(QDate(2024, 12, 1)) << ""
                                  << "01/12/2024";
    QTest::newRow("date mask") << QVariant(QDate(2024, 12, 1)) << "dd/mm/yyyy"
                               << "01/12/2024";
    // After an hour token, "mm" means minutes, and "nn" is minutes in any position. The "month
    // name after hour" row shows that "mmmm" still means the month name.
    QTest::newRow("datetime minutes")
        << QVariant(QDateTime(QDate(2024, 1, 2), QTime(8, 5, 9))) << "dd/mm/yyyy hh:mm"
        << "02/01/2024 08:05";
    QTest::newRow("time nn") << QVariant(QDateTime(QDate(2024, 1, 2), QTime(8, 5, 9))) << "hh:nn:ss"
                             << "08:05:09";
    // 14/12/2026 is a Monday.
    QTest::newRow("day and month names")
        << QVariant(QDate(2026, 12, 14)) << "dddd, dd \"de\" mmmm \"de\" yyyy"
        << "segunda-feira, 14 de dezembro de 2026";
    QTest::newRow("short names") << QVariant(QDate(2024, 3, 2)) << "ddd dd/mmm/yy"
                                 << "sáb 02/mar/24";
    QTest::newRow("month name after hour") << QVariant(QDateTime(QDate(2024, 2, 5), QTime(9, 30)))
                                           << "hh:nn mmmm" << "09:30 fevereiro";
    // A null value renders as empty text even with a numeric mask.
    QTest::newRow("null") << QVariant() << "#,##0.00"
                          << "";
    QTest::newRow("text ignores mask") << QVariant(QStringLiteral("abc")) << "#,##0.00"
                                       << "abc";
}

// Calls toText with an explicit mask, while evalText always uses the no-mask form.
void TstReportExpression::formats() {
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QCOMPARE(toText(value, format), expected);
}

// Runs the suite without a GUI application object.
QTEST_GUILESS_MAIN(TstReportExpression)
#include "tst_reportexpression.moc"
