/*
 * Checks the pt-BR formatting and parsing in ptbr: fixed-decimal output with optional thousands
 * points, spreadsheet-style masks, currency, dates, and the reverse parsing of typed numbers and
 * dates. Values are built as Decimal from text, so rounding is tested on exact digits, and every
 * rounding row here resolves ties to the even digit. initTestCase runs first and sets a US default
 * locale, so every later slot shows that the output ignores the process locale.
 */
#include "core/formato.h"

#include <QLocale>
#include <QTest>
#include <stdexcept>

namespace {
// Builds a Decimal from a Latin-1 literal to keep the data rows short.
Decimal d(const char* text) {
    return Decimal::fromString(QString::fromLatin1(text));
}
} // namespace

class TstFormato : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void formata_data();
    void formata();
    void formataMascara_data();
    void formataMascara();
    void mascaraInvalida_data();
    void mascaraInvalida();
    void formataMoeda_data();
    void formataMoeda();
    void datas();
    void parseDecimal_data();
    void parseDecimal();
    void parseDecimalRejects_data();
    void parseDecimalRejects();
    void parseData_data();
    void parseData();
    void parseDataRejects_data();
    void parseDataRejects();
};

void TstFormato::initTestCase() {
    // A process locale with the opposite separators must change nothing.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// Columns are the value, the number of decimals, whether to insert thousands points, and the
// expected text with a comma as decimal separator.
void TstFormato::formata_data() {
    QTest::addColumn<Decimal>("v");
    QTest::addColumn<int>("casas");
    QTest::addColumn<bool>("milhar");
    QTest::addColumn<QString>("expected");

    QTest::newRow("thousands") << d("1234.56") << 2 << true << "1.234,56";
    QTest::newRow("no thousands") << d("1234.56") << 2 << false << "1234,56";
    QTest::newRow("negative half") << d("-0.5") << 2 << true << "-0,50";
    QTest::newRow("zero") << d("0") << 2 << true << "0,00";
    // A negative value that rounds to zero prints without a minus sign.
    QTest::newRow("rounds to zero, no sign") << d("-0.004") << 2 << true << "0,00";
    QTest::newRow("below a thousand") << d("999.99") << 2 << true << "999,99";
    QTest::newRow("exact thousand") << d("123456") << 2 << true << "123.456,00";
    // Rounding happens before grouping, so 999.995 carries into a new thousands group.
    QTest::newRow("rounded up to a thousand") << d("999.995") << 2 << true << "1.000,00";
    // Half to even: 1.025 ties after 2, which is even, so it stays 1,02; 2.675 ties after 7 and
    // goes up to 2,68.
    QTest::newRow("ABNT half even") << d("1.025") << 2 << true << "1,02";
    QTest::newRow("ABNT half odd") << d("2.675") << 2 << true << "2,68";
    QTest::newRow("NUMERIC(15,2) limit") << d("9999999999999.99") << 2 << true << "9.999.999.999.999,99";
    QTest::newRow("negative limit") << d("-9999999999999.99") << 2 << true << "-9.999.999.999.999,99";
    QTest::newRow("limit, no thousands") << d("-9999999999999.99") << 2 << false << "-9999999999999,99";
    // With three decimals, 1234567.8915 ties after 1 and goes up to the even 2.
    QTest::newRow("3 decimals") << d("1234567.8915") << 3 << true << "1.234.567,892";
    QTest::newRow("0 decimals") << d("1234.5") << 0 << true << "1.234";
    // An integer is widened to the requested decimals with trailing zeros.
    QTest::newRow("widened") << d("-1234567") << 2 << true << "-1.234.567,00";
}

void TstFormato::formata() {
    QFETCH(Decimal, v);
    QFETCH(int, casas);
    QFETCH(bool, milhar);
    QFETCH(QString, expected);
    QCOMPARE(ptbr::formata(v, casas, milhar), expected);
}

// In these masks 0 is a required digit, # an optional one, a comma anywhere in the integer part
// turns on thousands points, and the point marks the decimals; the output still uses the pt-BR
// point and comma.
void TstFormato::formataMascara_data() {
    QTest::addColumn<Decimal>("v");
    QTest::addColumn<QString>("mascara");
    QTest::addColumn<QString>("expected");

    QTest::newRow("#,##0.00") << d("1234.5") << "#,##0.00"
                              << "1.234,50";
    QTest::newRow("#,##0.00 zero") << d("0") << "#,##0.00"
                                   << "0,00";
    QTest::newRow("#,##0.00 negative") << d("-1234.567") << "#,##0.00"
                                       << "-1.234,57";
    QTest::newRow("#,##0.00 limit") << d("9999999999999.99") << "#,##0.00"
                                    << "9.999.999.999.999,99";
    // Rounding to three decimals: 12.3455 ties after 5 and goes to the even 6, while -1234.3445
    // ties after the even 4 and stays.
    QTest::newRow("#,##0.000") << d("12.3455") << "#,##0.000"
                               << "12,346";
    QTest::newRow("#,##0.000 thousands") << d("-1234.3445") << "#,##0.000"
                                         << "-1.234,344";
    // A lone comma before the 0 is enough to turn on thousands points.
    QTest::newRow(",0.00") << d("1234.5") << ",0.00"
                           << "1.234,50";
    QTest::newRow(",0.00 small") << d("0.125") << ",0.00"
                                 << "0,12";
    QTest::newRow(",0.000") << d("1234567.0005") << ",0.000"
                            << "1.234.567,000";
    QTest::newRow("0.00") << d("1234.5") << "0.00"
                          << "1234,50";
    QTest::newRow("0.00 tiny negative") << d("-0.001") << "0.00"
                                        << "0,00";
    QTest::newRow("0.000") << d("0.5") << "0.000"
                           << "0,500";
    QTest::newRow("#,##0") << d("1234.5") << "#,##0"
                           << "1.234";
    QTest::newRow("#,##0 odd half") << d("1235.5") << "#,##0"
                                    << "1.236";
    // With zero decimals, 7.5 ties after the odd 7 and goes to 8, and 1235.5 likewise goes to
    // 1236.
    QTest::newRow("0") << d("7.5") << "0"
                       << "8";
    QTest::newRow("0 negative") << d("-12") << "0"
                                << "-12";
    QTest::newRow("##,##0.00") << d("12345.678") << "##,##0.00"
                               << "12.345,68";
    QTest::newRow("###,###,##0.0000") << d("1234567.12345") << "###,###,##0.0000"
                                      << "1.234.567,1234";
    QTest::newRow(",#0.00") << d("0.5") << ",#0.00"
                            << "0,50";
    // Zeros in the mask pad the integer part to that many digits.
    QTest::newRow("zero padded") << d("1234") << "00000000000"
                                 << "00000001234";
    // Optional decimals that are zero after rounding are dropped together with the comma: 2.001
    // rounds to 2,00 and prints as 2.
    QTest::newRow("optional decimals used") << d("1.5") << "0.##"
                                            << "1,5";
    QTest::newRow("optional decimals unused") << d("2.001") << "0.##"
                                              << "2";
    // With # as the only integer placeholder, a zero integer part prints no digit at all.
    QTest::newRow("# integer zero") << d("0.5") << "#.00"
                                    << ",50";
    // In a single-section mask the minus goes after the literal prefix text, just before the
    // digits.
    QTest::newRow("prefix, sign before digits") << d("-5") << "R$ ,0.00"
                                                << "R$ -5,00";
    // With two sections, the second one is used for negatives and carries its own sign, so the
    // digits come from the absolute value.
    QTest::newRow("negative section") << d("-1234.5") << "R$ ,0.00;-R$ ,0.00"
                                      << "-R$ 1.234,50";
    QTest::newRow("positive section") << d("1234.5") << "R$ ,0.00;-R$ ,0.00"
                                      << "R$ 1.234,50";
    QTest::newRow("KG negative") << d("-0.015") << "KG ,0.00;-KG ,0.00"
                                 << "-KG 0,02";
    // A third section is used when the value rounds to zero at the first section's decimals: 0.001
    // becomes 0,00 and selects 'zero', while 0.01 stays in the first section. Text in single or
    // double quotes is copied literally.
    QTest::newRow("zero section") << d("0.001") << "0.00;(0.00);'zero'"
                                  << "zero";
    QTest::newRow("negative in brackets") << d("-2") << "0.00;(0.00);'zero'"
                                          << "(2,00)";
    // An empty negative section falls back to the first section with a leading minus.
    QTest::newRow("empty negative section") << d("-2") << "0.00;;-"
                                            << "-2,00";
    QTest::newRow("dash for zero") << d("0") << "#,##0.00;-#,##0.00;-"
                                   << "-";
    QTest::newRow("dash section, not zero") << d("0.01") << "#,##0.00;-#,##0.00;-"
                                            << "0,01";
    QTest::newRow("quoted suffix") << d("99.9254") << "0.000\" %\""
                                   << "99,925 %";
}

void TstFormato::formataMascara() {
    QFETCH(Decimal, v);
    QFETCH(QString, mascara);
    QFETCH(QString, expected);
    QCOMPARE(ptbr::formataMascara(v, mascara), expected);
}

// Each of these masks must throw std::invalid_argument instead of formatting: no digit
// placeholder, exponent notation, a second point, literal text between digits, an open quote, more
// than three sections, or a first section with only text.
void TstFormato::mascaraInvalida_data() {
    QTest::addColumn<QString>("mascara");
    QTest::newRow("empty") << "";
    QTest::newRow("no placeholder") << "abc";
    QTest::newRow("scientific") << "0.00E+00";
    QTest::newRow("two points") << "0.0.0";
    QTest::newRow("text between digits") << "0 x 0";
    QTest::newRow("unterminated quote") << "'R$ 0.00";
    QTest::newRow("four sections") << "0;0;0;0";
    QTest::newRow("text alone in first section") << "'zero';0.00";
}

void TstFormato::mascaraInvalida() {
    QFETCH(QString, mascara);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ptbr::formataMascara(d("1"), mascara));
}

// The currency form is "R$ ", then the sign, then the number with two decimals and thousands
// points; 0.005 ties after an even 0 and stays zero, while 0.015 goes up.
void TstFormato::formataMoeda_data() {
    QTest::addColumn<Decimal>("v");
    QTest::addColumn<QString>("expected");
    QTest::newRow("positive") << d("1234.56") << "R$ 1.234,56";
    QTest::newRow("negative") << d("-1234.56") << "R$ -1.234,56";
    QTest::newRow("zero") << d("0") << "R$ 0,00";
    QTest::newRow("half even") << d("0.005") << "R$ 0,00";
    QTest::newRow("half odd") << d("0.015") << "R$ 0,02";
    QTest::newRow("limit") << d("9999999999999.99") << "R$ 9.999.999.999.999,99";
}

void TstFormato::formataMoeda() {
    QFETCH(Decimal, v);
    QFETCH(QString, expected);
    QCOMPARE(ptbr::formataMoeda(v), expected);
}

// Dates are dd/MM/yyyy with a four-digit, zero-padded year, and a null or impossible date gives an
// empty string. Date-times drop milliseconds without rounding, so 23:59:59.999 stays in the same
// second.
void TstFormato::datas() {
    QCOMPARE(ptbr::formataData(QDate(2024, 2, 29)), QStringLiteral("29/02/2024"));
    QCOMPARE(ptbr::formataData(QDate(5, 1, 1)), QStringLiteral("01/01/0005"));
    QCOMPARE(ptbr::formataData(QDate()), QString());
    QCOMPARE(ptbr::formataData(QDate(2024, 2, 30)), QString());
    QCOMPARE(ptbr::formataDataHora(QDateTime(QDate(2024, 1, 5), QTime(7, 8, 9))),
             QStringLiteral("05/01/2024 07:08:09"));
    QCOMPARE(ptbr::formataDataHora(QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59, 999))),
             QStringLiteral("31/12/2023 23:59:59"));
    QCOMPARE(ptbr::formataDataHora(QDateTime()), QString());
}

// Accepted input has an optional sign and "R$" prefix in either order, surrounding blanks, the
// comma as the only decimal separator, and points only as thousands separators.
void TstFormato::parseDecimal_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("expected"); // machine text, scale = digits typed

    QTest::newRow("thousands and comma") << "1.234,56"
                                         << "1234.56";
    QTest::newRow("comma only") << "1234,56"
                                << "1234.56";
    QTest::newRow("negative") << "-1,5"
                              << "-1.5";
    QTest::newRow("thousands point, no comma") << "1.234"
                                               << "1234";
    QTest::newRow("two thousands points") << "1.234.567"
                                          << "1234567";
    QTest::newRow("currency") << "R$ 1.234,56"
                              << "1234.56";
    QTest::newRow("currency, no blank") << "R$1,00"
                                        << "1.00";
    QTest::newRow("currency negative after") << "R$ -1.234,56"
                                             << "-1234.56";
    QTest::newRow("currency negative before") << "-R$ 1,00"
                                              << "-1.00";
    QTest::newRow("blanks") << "  12,30 \t"
                            << "12.30";
    QTest::newRow("keeps typed decimals") << "12,3455"
                                          << "12.3455";
    QTest::newRow("typed zeros kept") << "0,000"
                                      << "0.000";
    QTest::newRow("integer") << "42"
                             << "42";
    QTest::newRow("plus") << "+3"
                          << "3";
    QTest::newRow("no integer digits") << ",5"
                                       << "0.5";
    QTest::newRow("NUMERIC(15,2) limit") << "9.999.999.999.999,99"
                                         << "9999999999999.99";
    QTest::newRow("negative limit") << "-9.999.999.999.999,99"
                                    << "-9999999999999.99";
}

// parseDecimal returns an optional, which is checked before dereferencing so that a rejection
// fails the row instead of crashing.
void TstFormato::parseDecimal() {
    QFETCH(QString, texto);
    QFETCH(QString, expected);
    const auto v = ptbr::parseDecimal(texto);
    QVERIFY(v);
    QCOMPARE(v->toString(), expected);
}

// A point is accepted only between groups of exactly three digits after a first group of one to
// three digits, which is why 12.5, 1.2345 and 1234.567 are rejected. Input that is too precise or
// too large, as in the last two rows, gives nullopt instead of a truncated value.
void TstFormato::parseDecimalRejects_data() {
    QTest::addColumn<QString>("texto");
    QTest::newRow("empty") << "";
    QTest::newRow("blanks") << "   ";
    QTest::newRow("letters") << "abc";
    QTest::newRow("two commas") << "1,2,3";
    QTest::newRow("misplaced thousands point") << "1.23,4";
    QTest::newRow("short last group") << "1.234.56";
    QTest::newRow("long last group") << "1.2345";
    QTest::newRow("long first group") << "1234.567";
    QTest::newRow("two points together") << "1..234";
    QTest::newRow("leading point") << ".234";
    QTest::newRow("trailing letter") << "12a";
    QTest::newRow("comma without decimals") << "1,";
    QTest::newRow("sign only") << "-";
    QTest::newRow("two signs") << "--1";
    QTest::newRow("currency only") << "R$";
    QTest::newRow("inner blank") << "1 234";
    QTest::newRow("machine point decimal") << "12.5";
    QTest::newRow("too many decimals") << "0,0000000000000000000000000000001";
    QTest::newRow("beyond 128 bits") << "999999999999999999999999999999999999999999";
}

void TstFormato::parseDecimalRejects() {
    QFETCH(QString, texto);
    QCOMPARE(ptbr::parseDecimal(texto), std::nullopt);
}

// Day and month may have one or two digits and the year two or four; a two-digit year is read as
// 20yy, so 00 is 2000. Surrounding blanks are trimmed.
void TstFormato::parseData_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("dd/mm/yyyy") << "29/02/2024" << QDate(2024, 2, 29);
    QTest::newRow("d/m/yyyy") << "1/2/2024" << QDate(2024, 2, 1);
    QTest::newRow("dd/mm/yy") << "05/01/24" << QDate(2024, 1, 5);
    QTest::newRow("yy 00") << "31/12/00" << QDate(2000, 12, 31);
    QTest::newRow("blanks") << " 31/12/1999 " << QDate(1999, 12, 31);
}

// Besides the parsed date, formatting it back must match the formatted expected date.
void TstFormato::parseData() {
    QFETCH(QString, texto);
    QFETCH(QDate, expected);
    QCOMPARE(ptbr::parseData(texto), std::optional<QDate>(expected));
    QCOMPARE(ptbr::formataData(*ptbr::parseData(texto)), ptbr::formataData(expected));
}

// Each row must give nullopt: impossible calendar dates, blank input or a blank date mask, wrong
// field widths, a separator other than the slash, a wrong field count, letters, or ISO order.
void TstFormato::parseDataRejects_data() {
    QTest::addColumn<QString>("texto");
    QTest::newRow("31/02") << "31/02/2024";
    QTest::newRow("29/02 not leap") << "29/02/2023";
    QTest::newRow("day 32") << "32/01/2024";
    QTest::newRow("day 0") << "00/01/2024";
    QTest::newRow("month 13") << "12/13/2024";
    QTest::newRow("empty") << "";
    QTest::newRow("empty mask") << "  /  /    ";
    QTest::newRow("3-digit year") << "1/1/124";
    QTest::newRow("3-digit day") << "001/1/2024";
    QTest::newRow("dashes") << "1-1-2024";
    QTest::newRow("four fields") << "1/1/2024/1";
    QTest::newRow("two fields") << "1/2024";
    QTest::newRow("letters") << "a/b/cccc";
    QTest::newRow("iso") << "2024-01-05";
}

void TstFormato::parseDataRejects() {
    QFETCH(QString, texto);
    QCOMPARE(ptbr::parseData(texto), std::nullopt);
}

QTEST_GUILESS_MAIN(TstFormato)
#include "tst_formato.moc"
