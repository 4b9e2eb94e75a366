/*
 * Exercises a fixed-point decimal type: parsing and printing text, exact sums and products,
 * division and rounding to a chosen number of places, scale changes, ordering, 64-bit and double
 * conversions, and use as a QVariant and QHash key. Rounding goes through RoundABNT, which sends
 * an exact half to the even digit and also treats a remainder barely above the half as a half.
 * Most checks compare printed text, so each expectation pins both the value and the scale. Each
 * data-driven slot has a _data function that fills rows, and the slot itself fetches one row per
 * run.
 */
#include "core/decimal.h"

#include <QHash>
#include <QTest>
#include <QVariant>
#include <stdexcept>

namespace {

// Builds a Decimal from Latin-1 text through fromString, which throws std::invalid_argument on any
// text parse refuses, so every literal passed here has to be valid.
Decimal d(const char* text) {
    return Decimal::fromString(QString::fromLatin1(text));
}

// Computes 10^n by repeated multiplication, and n of zero or less gives 1; the tests use it to
// build unscaled values for fromScaled, up to 10^37.
Decimal::Int pow10(int n) {
    Decimal::Int r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

// Largest signed 128-bit value, 2^127 - 1: all ones in an unsigned 128-bit word shifted right once
// clears the sign bit; overflowThrows expects it to print as
// 170141183460469231731687303715884105727.
constexpr Decimal::Int IntMax = static_cast<Decimal::Int>(~static_cast<unsigned __int128>(0) >> 1);

} // namespace

// Qt Test fixture: each private slot is a test function, and a slot ending in _data feeds rows to
// the slot of the same name without the suffix.
class TstDecimal : public QObject {
    Q_OBJECT

private slots:
    void roundABNT_data();
    void roundABNT();
    void roundABNTRejectsBadPlaces();
    void productsAreExact_data();
    void productsAreExact();
    void productBeyondMaxScale();
    void sumsAcrossScales();
    void divide_data();
    void divide();
    void divideByZero();
    void overflowThrows();
    void withScale();
    void normalized();
    void compare_data();
    void compare();
    void parseRoundTrip_data();
    void parseRoundTrip();
    void parseRejects_data();
    void parseRejects();
    void conversions();
    void variantAndHash();
};

// value, places, expected (text with exactly `places` decimals)
void TstDecimal::roundABNT_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("places");
    QTest::addColumn<QString>("expected");

    // exact half: the last kept digit goes to the even one
    QTest::newRow("1.015 odd up") << "1.015" << 2 << "1.02";
    // to a power of ten: the result is a whole number
    QTest::newRow("312.45 to hundreds") << "312.45" << -2 << "300";
    // Worked case: 350 to hundreds keeps a 3, which is odd, with exactly 50 left over, so it goes
    // up to 400; 250 keeps the even 2 and stays at 200.
    QTest::newRow("350 half to even up") << "350" << -2 << "400";
    QTest::newRow("250 half to even down") << "250" << -2 << "200";
    // A remainder past the tolerance above the half rounds up whatever the parity: 250.01 leaves
    // 50.01 over 200.
    QTest::newRow("250.01 beyond half") << "250.01" << -2 << "300";
    QTest::newRow("-350 symmetric") << "-350" << -2 << "-400";
    // Places -1 rounds to tens: 45 is an exact half over an even 4, so it becomes 40.
    QTest::newRow("45 to tens") << "45" << -1 << "40";
    QTest::newRow("1.025 even stays") << "1.025" << 2 << "1.02";
    QTest::newRow("978.075") << "978.075" << 2 << "978.08";
    QTest::newRow("2.675") << "2.675" << 2 << "2.68";
    QTest::newRow("0.125") << "0.125" << 2 << "0.12";
    // 0.005 is an exact half over an even 0, so the result is zero, still printed at scale 2.
    QTest::newRow("0.005 to zero") << "0.005" << 2 << "0.00";
    // Rounding the odd 9 up carries through every digit and adds one integer digit.
    QTest::newRow("9.995 carries") << "9.995" << 2 << "10.00";
    QTest::newRow("12.3455 to 3") << "12.3455" << 3 << "12.346";
    QTest::newRow("12.3445 to 3") << "12.3445" << 3 << "12.344";
    QTest::newRow("2.5 to 0") << "2.5" << 0 << "2";
    QTest::newRow("3.5 to 0") << "3.5" << 0 << "4";
    // negatives are symmetric
    QTest::newRow("-1.015") << "-1.015" << 2 << "-1.02";
    QTest::newRow("-1.025") << "-1.025" << 2 << "-1.02";
    QTest::newRow("-2.675") << "-2.675" << 2 << "-2.68";
    // -0.5 goes to the even 0, and a zero result prints without a minus sign.
    QTest::newRow("-0.5 to 0") << "-0.5" << 0 << "0";
    QTest::newRow("-0.004") << "-0.004" << 2 << "0.00";
    // below and above the half
    QTest::newRow("1.0149999") << "1.0149999" << 2 << "1.01";
    QTest::newRow("1.024") << "1.024" << 2 << "1.02";
    QTest::newRow("1.026") << "1.026" << 2 << "1.03";
    QTest::newRow("-1.026") << "-1.026" << 2 << "-1.03";
    QTest::newRow("0.4 to 0") << "0.4" << 0 << "0";
    // within 0.00001 of a unit above the half: still to the even digit
    QTest::newRow("1.0250000001") << "1.0250000001" << 2 << "1.02";
    // Tolerance worked out: the unit of the second decimal is 0.01, so 0.00001 of it is 0.0000001;
    // 1.0250001 is over the half by exactly that and still goes to even.
    QTest::newRow("1.0250001 at the limit") << "1.0250001" << 2 << "1.02";
    QTest::newRow("1.0150000001 odd") << "1.0150000001" << 2 << "1.02";
    QTest::newRow("-1.0250000001") << "-1.0250000001" << 2 << "-1.02";
    // beyond the tolerance: up
    QTest::newRow("1.02500011") << "1.02500011" << 2 << "1.03";
    QTest::newRow("1.02501") << "1.02501" << 2 << "1.03";
    QTest::newRow("-1.02501") << "-1.02501" << 2 << "-1.03";
    // With three places the unit is 0.001 and the tolerance 0.00000001; 12.34450002 is 0.00000002
    // over the half, so it goes up.
    QTest::newRow("12.34450002 to 3") << "12.34450002" << 3 << "12.345";
    // fewer decimals than asked: widened, never changed
    QTest::newRow("widen 1.5") << "1.5" << 2 << "1.50";
    QTest::newRow("widen 7") << "7" << 3 << "7.000";
    QTest::newRow("same scale") << "-3.14" << 2 << "-3.14";
    // Largest value with 13 integer digits and 2 decimals; it rounds to itself.
    QTest::newRow("NUMERIC(15,2) limit") << "9999999999999.99" << 2 << "9999999999999.99";
    // Exact half over an odd 9: the carry adds a 14th integer digit.
    QTest::newRow("limit + half") << "9999999999999.995" << 2 << "10000000000000.00";
    // Exact half at the 30th decimal over an odd 9 at the 29th: rounding up carries into ...6790,
    // and printing keeps the trailing zero because the scale is 29.
    QTest::newRow("30 decimals") << "0.123456789012345678901234567895" << 29
                                 << "0.12345678901234567890123456790";
}

void TstDecimal::roundABNT() {
    QFETCH(QString, value);
    QFETCH(int, places);
    QFETCH(QString, expected);
    const Decimal r = RoundABNT(Decimal::fromString(value), places);
    QCOMPARE(r.toString(), expected);
    // Negative places round to a power of ten but leave a whole number at scale 0; otherwise the
    // scale equals places.
    QCOMPARE(r.scale(), qMax(places, 0));
}

void TstDecimal::roundABNTRejectsBadPlaces() {
    // Places must lie within MaxScale of zero on either side; one step past either end throws
    // std::invalid_argument instead of rounding.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, RoundABNT(d("1.5"), -Decimal::MaxScale - 1));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, RoundABNT(d("1.5"), Decimal::MaxScale + 1));
}

void TstDecimal::productsAreExact_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("product");
    // rounded2 is the exact product after RoundABNT to 2 places.
    QTest::addColumn<QString>("rounded2");

    // The product's scale is the sum of the operands' scales: 1 + 2 gives 978.075 at scale 3, an
    // exact half whose odd 7 goes up.
    QTest::newRow("price x fine") << "310.5"
                                  << "3.15"
                                  << "978.075"
                                  << "978.08";
    // 0.99925 leaves 0.00925 past 0.99, above the half, so the carry gives 1.00.
    QTest::newRow("purity x gross / 100") << "99.925"
                                          << "0.01"
                                          << "0.99925"
                                          << "1.00";
    // -0.015 is an exact half over an odd 1 and goes away from zero to -0.02, like its positive
    // twin.
    QTest::newRow("negative") << "-1.5"
                              << "0.01"
                              << "-0.015"
                              << "-0.02";
    QTest::newRow("0.1 x 0.1 has no binary error") << "0.1"
                                                   << "0.1"
                                                   << "0.01"
                                                   << "0.01";
    // Scales 2 + 3 give scale 5, so the product keeps five trailing zeros until it is rounded.
    QTest::newRow("large value") << "9999999999999.99"
                                 << "1000.000"
                                 << "9999999999999990.00000"
                                 << "9999999999999990.00";
}

void TstDecimal::productsAreExact() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, product);
    QFETCH(QString, rounded2);
    // Multiplication itself does no rounding; only the RoundABNT call below narrows it.
    const Decimal p = Decimal::fromString(a) * Decimal::fromString(b);
    QCOMPARE(p.toString(), product);
    QCOMPARE(RoundABNT(p, 2).toString(), rounded2);
}

void TstDecimal::productBeyondMaxScale() {
    // trailing zeros may go to fit the scale; significant digits may not
    const Decimal a = Decimal::fromScaled(pow10(15), 20);
    const Decimal p = a * a; // 1e-10 computed at scale 40
    // Equality is by value, so the narrower scale of the expected literal does not matter.
    QCOMPARE(p, d("0.0000000001"));
    QVERIFY(p.scale() <= Decimal::MaxScale);
    // 3e-20 squared is 9e-40: it has no trailing zeros to drop, so its scale cannot come within
    // MaxScale and the product throws std::overflow_error.
    const Decimal tiny = Decimal::fromScaled(3, 20);
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, tiny * tiny);
}

void TstDecimal::sumsAcrossScales() {
    // Operands are aligned to the wider scale, so 1.5 counts as 1.50 when 2.25 is added.
    const Decimal s = d("1.5") + d("2.25");
    QCOMPARE(s.toString(), QStringLiteral("3.75"));
    QCOMPARE((d("1.5") - d("2.25")).toString(), QStringLiteral("-0.75"));
    Decimal acc;
    for (int i = 0; i < 10; ++i)
        acc += d("0.1");
    // Ten additions of 0.1 reach exactly 1 with no binary drift; the comparison ignores that acc
    // has scale 1.
    QCOMPARE(acc, Decimal(1));
    // Negation keeps the scale, so the trailing zero survives.
    QCOMPARE((-d("0.10")).toString(), QStringLiteral("-0.10"));
}

// a / b rounded to `places` on the exact quotient
void TstDecimal::divide_data() {
    QTest::addColumn<Decimal>("a");
    QTest::addColumn<Decimal>("b");
    QTest::addColumn<int>("places");
    QTest::addColumn<QString>("expected");

    QTest::newRow("10/3") << d("10") << d("3") << 2 << "3.33";
    QTest::newRow("2/3") << d("2") << d("3") << 2 << "0.67";
    // 1/8 is exactly 0.125, a half over an even 2, so it stays 0.12; 3/8 is 0.375, a half over an
    // odd 7, and goes up.
    QTest::newRow("1/8 exact half to even") << d("1") << d("8") << 2 << "0.12";
    QTest::newRow("3/8 exact half up") << d("3") << d("8") << 2 << "0.38";
    QTest::newRow("-1/8") << d("-1") << d("8") << 2 << "-0.12";
    // The quotient's sign follows the usual rule and rounding is symmetric, so only magnitudes
    // decide the digits.
    QTest::newRow("1/-8") << d("1") << d("-8") << 2 << "-0.12";
    QTest::newRow("-3/-8") << d("-3") << d("-8") << 2 << "0.38";
    // 1000.00/215.50 is 4.6403..., below the half, so it gives 4.64.
    QTest::newRow("value / price") << d("1000.00") << d("215.50") << 2 << "4.64";
    QTest::newRow("fine / gross x 100") << d("4.64") << d("5.00") << 3 << "0.928";
    // A divisor with decimals still yields the requested scale: 1/0.003 is 333.333..., cut at
    // three places.
    QTest::newRow("divisor with decimals") << d("1") << d("0.003") << 3 << "333.333";
    // The RoundABNT tolerance applies to quotients too: 1.0250000001 is within it of the half, so
    // the even 2 stays.
    QTest::newRow("dividend finer than result") << d("1.0250000001") << d("1") << 2 << "1.02";
    // 2.05002/2 is 1.02501, past the tolerance, so it goes up.
    QTest::newRow("tolerance exceeded") << d("2.05002") << d("2") << 2 << "1.03";
    // Places 0 yields a whole number at scale 0.
    QTest::newRow("exact to 0 places") << d("978.075") << d("0.001") << 0 << "978075";
    // A zero dividend gives zero at the requested scale.
    QTest::newRow("zero dividend") << d("0.00") << d("7") << 2 << "0.00";
    // quotients whose intermediates pass 128 bits
    QTest::newRow("long division") << Decimal::fromScaled(pow10(37), 0) << d("30") << 2
                                   << "333333333333333333333333333333333333.33";
    // 150000000 stored at scale 30 has an unscaled value of 1.5e38, close to IntMax; divided by
    // 300000000 it is exactly 0.5, which goes to the even 0.
    QTest::newRow("wide divisor, half")
        << Decimal::fromScaled(150000000 * pow10(30), 30) << d("300000000") << 0 << "0";
    // 0.5333... is above the half, so it becomes 1.
    QTest::newRow("wide divisor, above half")
        << Decimal::fromScaled(160000000 * pow10(30), 30) << d("300000000") << 0 << "1";
    // -0.5333... to one place is -0.5, since the 3 that follows is below the half.
    QTest::newRow("wide divisor, negative")
        << Decimal::fromScaled(-160000000 * pow10(30), 30) << d("300000000") << 1 << "-0.5";
}

void TstDecimal::divide() {
    QFETCH(Decimal, a);
    QFETCH(Decimal, b);
    QFETCH(int, places);
    QFETCH(QString, expected);
    const Decimal q = a.divide(b, places);
    QCOMPARE(q.toString(), expected);
    // For every row, the result's scale must equal places.
    QCOMPARE(q.scale(), places);
}

void TstDecimal::divideByZero() {
    // A zero divisor throws std::domain_error whatever its scale; places past MaxScale throw
    // std::invalid_argument.
    QVERIFY_THROWS_EXCEPTION(std::domain_error, d("1").divide(d("0.00"), 2));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, d("1").divide(d("3"), Decimal::MaxScale + 1));
}

void TstDecimal::overflowThrows() {
    // max and min are the ends of the unscaled range at scale 0; min is one further from zero, as
    // in two's complement.
    const Decimal max = Decimal::fromScaled(IntMax, 0);
    const Decimal min = -max - Decimal(1);
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, max + Decimal(1));
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, min - Decimal(1));
    // Negating min would need max + 1, so it overflows.
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, -min);
    // 1e20 times 1e19 is 1e39, beyond IntMax of about 1.7e38.
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, d("100000000000000000000") * d("10000000000000000000"));
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, max + d("0.5")); // widening to scale 1
    // Dividing by 0.5 doubles max.
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, max.divide(d("0.5"), 0));
    // Rounding to one place and withScale(1) both widen max to scale 1, which multiplies it by 10.
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, RoundABNT(max, 1));
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, max.withScale(1));
    // max is far outside the 64-bit range.
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, max.toInt64());
    // fromScaled accepts scales from 0 to MaxScale only; unlike the places argument of RoundABNT,
    // it takes no negative value.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Decimal::fromScaled(1, Decimal::MaxScale + 1));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Decimal::fromScaled(1, -1));
    // Both extremes print in full, so printing has to cope with a magnitude that has no positive
    // counterpart.
    QCOMPARE(max.toString(), QStringLiteral("170141183460469231731687303715884105727"));
    QCOMPARE(min.toString(), QStringLiteral("-170141183460469231731687303715884105728"));
}

void TstDecimal::withScale() {
    // Widening appends zeros, and narrowing only drops trailing zeros.
    QCOMPARE(d("1.5").withScale(3).toString(), QStringLiteral("1.500"));
    QCOMPARE(d("1.500").withScale(1).toString(), QStringLiteral("1.5"));
    QCOMPARE(d("-2.00").withScale(0).toString(), QStringLiteral("-2"));
    // withScale never rounds: 1.55 to one place and 0.001 to two would each lose a nonzero digit,
    // so both throw std::domain_error.
    QVERIFY_THROWS_EXCEPTION(std::domain_error, d("1.55").withScale(1));
    QVERIFY_THROWS_EXCEPTION(std::domain_error, d("0.001").withScale(2));
    // A negative scale is std::invalid_argument, not a domain error.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, d("1").withScale(-1));
}

void TstDecimal::normalized() {
    // normalized removes trailing fractional zeros only: 100 keeps its integer zeros, and -0.000
    // becomes 0 with no sign.
    QCOMPARE(d("1.2500").normalized().toString(), QStringLiteral("1.25"));
    QCOMPARE(d("-0.000").normalized().toString(), QStringLiteral("0"));
    QCOMPARE(d("100").normalized().toString(), QStringLiteral("100"));
    QCOMPARE(d("100.0").normalized().toString(), QStringLiteral("100"));
}

void TstDecimal::compare_data() {
    QTest::addColumn<Decimal>("a");
    QTest::addColumn<Decimal>("b");
    QTest::addColumn<int>("order"); // -1, 0, 1

    // Rows with order 0 differ only in scale and must compare equal.
    QTest::newRow("1.50 == 1.5") << d("1.50") << d("1.5") << 0;
    QTest::newRow("-0.5 == -0.500") << d("-0.5") << d("-0.500") << 0;
    QTest::newRow("zero scales") << d("0.00") << d("0") << 0;
    QTest::newRow("1.5 < 1.51") << d("1.5") << d("1.51") << -1;
    QTest::newRow("2 > 1.999") << d("2") << d("1.999") << 1;
    QTest::newRow("-0.5 < 0.3") << d("-0.5") << d("0.3") << -1;
    QTest::newRow("-1.5 < -1.49") << d("-1.5") << d("-1.49") << -1;
    QTest::newRow("-0.01 < 0") << d("-0.01") << d("0") << -1;
    // Bringing IntMax to scale 30 would not fit in the unscaled integer, so this row checks that
    // values with widely different scales still order correctly.
    QTest::newRow("huge vs tiny, no overflow")
        << Decimal::fromScaled(IntMax, 0) << Decimal::fromScaled(1, 30) << 1;
    QTest::newRow("huge negative vs tiny")
        << Decimal::fromScaled(-IntMax, 0) << Decimal::fromScaled(-1, 30) << -1;
    // Both values share the integer part IntMax/1000, so the fractions decide: .2 is .20, above
    // .17, giving 1.
    QTest::newRow("same integer, fraction decides") << Decimal::fromScaled(IntMax / 1000 * 10 + 2, 1)
                                                    << Decimal::fromScaled(IntMax / 1000 * 100 + 17, 2) << 1;
    // With equal negative integer parts, -5.20 lies below -5.17.
    QTest::newRow("same negative integer") << d("-5.2") << d("-5.17") << -1;
}

void TstDecimal::compare() {
    QFETCH(Decimal, a);
    QFETCH(Decimal, b);
    QFETCH(int, order);
    // Checks the three-way operator in both directions, so it must be antisymmetric, and == must
    // agree with it, including for equal values of different scale.
    const auto c = a <=> b;
    QCOMPARE(c < 0 ? -1 : (c > 0 ? 1 : 0), order);
    const auto r = b <=> a;
    QCOMPARE(r < 0 ? -1 : (r > 0 ? 1 : 0), -order);
    QCOMPARE(a == b, order == 0);
}

void TstDecimal::parseRoundTrip_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("scale");

    QTest::newRow("zero") << "0"
                          << "0" << 0;
    QTest::newRow("money") << "-1234.50"
                           << "-1234.50" << 2;
    QTest::newRow("small") << "0.001"
                           << "0.001" << 3;
    // A leading plus is accepted and not printed.
    QTest::newRow("plus sign") << "+2.5"
                               << "2.5" << 1;
    // Minus zero loses its sign but keeps its scale of 2.
    QTest::newRow("minus zero") << "-0.00"
                                << "0.00" << 2;
    // Leading zeros are dropped, while trailing fractional zeros stay because they set the scale.
    QTest::newRow("leading zeros") << "007.10"
                                   << "7.10" << 2;
    // Thirty decimals parse, while the thirty-one-decimal row in parseRejects fails.
    QTest::newRow("30 decimals") << "0.000000000000000000000000000001"
                                 << "0.000000000000000000000000000001" << 30;
    // IntMax itself parses, and the next value up fails in parseRejects.
    QTest::newRow("max") << "170141183460469231731687303715884105727"
                         << "170141183460469231731687303715884105727" << 0;
}

void TstDecimal::parseRoundTrip() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(int, scale);
    // parse gives a result testable as a boolean and read through ->, and fromString is its
    // throwing counterpart.
    const auto v = Decimal::parse(text);
    QVERIFY(v);
    QCOMPARE(v->toString(), expected);
    QCOMPARE(v->scale(), scale);
    // Printing and then reparsing must give the same text, scale included.
    QCOMPARE(Decimal::fromString(v->toString()).toString(), expected);
}

// Together with the accepted forms in parseRoundTrip, these rows allow only an optional sign, at
// least one digit, and optionally a point followed by at least one digit, with nothing before or
// after.
void TstDecimal::parseRejects_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("sign only") << "-";
    QTest::newRow("trailing point") << "1.";
    QTest::newRow("leading point") << ".5";
    QTest::newRow("comma") << "1,5";
    QTest::newRow("two points") << "1.2.3";
    QTest::newRow("exponent") << "1e3";
    QTest::newRow("blank") << " 1";
    QTest::newRow("letters") << "12a";
    QTest::newRow("31 decimals") << "0.0000000000000000000000000000001";
    QTest::newRow("beyond 128 bits") << "170141183460469231731687303715884105728";
    QTest::newRow("far beyond") << "99999999999999999999999999999999999999999999";
}

void TstDecimal::parseRejects() {
    QFETCH(QString, text);
    // Each rejected text must fail both ways: parse gives an empty result and fromString throws
    // std::invalid_argument.
    QVERIFY(!Decimal::parse(text));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Decimal::fromString(text));
}

void TstDecimal::conversions() {
    // toInt64 drops the fraction toward zero: 12.99 gives 12 and -12.99 gives -12.
    QCOMPARE(d("12.99").toInt64(), 12LL);
    QCOMPARE(d("-12.99").toInt64(), -12LL);
    // A value whose integer part is the 64-bit maximum converts even with a fraction, while 2^63
    // throws.
    QCOMPARE(d("9223372036854775807.9").toInt64(), 9223372036854775807LL);
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, d("9223372036854775808").toInt64());
    // Both values are exact in binary, so comparing the doubles is exact.
    QCOMPARE(d("1234.5").toDouble(), 1234.5);
    QCOMPARE(d("-0.25").toDouble(), -0.25);
}

void TstDecimal::variantAndHash() {
    // Wrapped in a QVariant, a Decimal keeps its scale, and QVariant equality and ordering follow
    // Decimal's value comparison.
    const QVariant a = QVariant::fromValue(d("1.50"));
    const QVariant b = QVariant::fromValue(d("1.5"));
    const QVariant c = QVariant::fromValue(d("1.51"));
    QVERIFY(a.canConvert<Decimal>());
    QCOMPARE(a.value<Decimal>().toString(), QStringLiteral("1.50"));
    QVERIFY(a == b);
    QVERIFY(a != c);
    QCOMPARE(QVariant::compare(a, c), QPartialOrdering::Less);

    // Equal values hash equally whatever their scale, so a key stored as 1.50 is found with 1.5,
    // and 0.000 hashes like 0.
    QHash<Decimal, int> h;
    h.insert(d("1.50"), 1);
    QCOMPARE(h.value(d("1.5")), 1);
    QCOMPARE(qHash(d("0.000")), qHash(d("0")));
}

// Runs the fixture without creating a GUI application object.
QTEST_GUILESS_MAIN(TstDecimal)
#include "tst_decimal.moc"
