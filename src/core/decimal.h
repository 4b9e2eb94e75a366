#pragma once
// Exact fixed-point numbers for money, weights, purity, prices and rates.
//
// A Decimal is an integer mantissa with a decimal scale: value = mantissa / 10^scale.
// Addition, subtraction and multiplication are exact (the scale of a product is the sum of
// the scales); nothing here rounds unless asked to. The one rounding routine of the program
// is RoundABNT (ABNT NBR 5891). Overflow of the 128-bit mantissa throws std::overflow_error.

#include <QMetaType>
#include <QString>
#include <QStringView>
#include <compare>
#include <cstdint>
#include <optional>

class Decimal {
public:
    using Int = __int128;
    static constexpr int MaxScale = 30;

    constexpr Decimal() = default;
    Decimal(int v) : m_(v) {}
    Decimal(long v) : m_(v) {}
    Decimal(long long v) : m_(v) {}

    // mantissa / 10^scale; scale 0..MaxScale (throws std::invalid_argument outside).
    static Decimal fromScaled(Int mantissa, int scale);

    // Plain machine text: optional sign, digits, optional '.' and digits ("-1234.5", "0.001").
    // No thousands separators, no comma: for pt-BR text use ptbr::parseDecimal.
    static std::optional<Decimal> parse(QStringView text);
    // As parse(); throws std::invalid_argument on bad text.
    static Decimal fromString(QStringView text);

    Int mantissa() const { return m_; }
    int scale() const { return scale_; }

    // The same value at another scale. Widening is always exact; narrowing throws
    // std::domain_error when non-zero digits would be lost (use RoundABNT to round).
    Decimal withScale(int scale) const;
    // Drops trailing fractional zeros (1.2500 -> 1.25).
    Decimal normalized() const;

    bool isZero() const { return m_ == 0; }
    bool isNegative() const { return m_ < 0; }
    int sign() const { return m_ < 0 ? -1 : (m_ > 0 ? 1 : 0); }
    Decimal abs() const { return m_ < 0 ? -*this : *this; }

    Decimal operator-() const;
    Decimal operator+(const Decimal& o) const;
    Decimal operator-(const Decimal& o) const;
    // Exact; trailing zeros beyond MaxScale are dropped, and a product that needs more than
    // MaxScale significant decimals throws std::overflow_error.
    Decimal operator*(const Decimal& o) const;
    Decimal& operator+=(const Decimal& o) { return *this = *this + o; }
    Decimal& operator-=(const Decimal& o) { return *this = *this - o; }
    Decimal& operator*=(const Decimal& o) { return *this = *this * o; }

    // this / divisor rounded to `places` decimals by ABNT NBR 5891, decided on the exact
    // quotient. Throws std::domain_error on division by zero.
    Decimal divide(const Decimal& divisor, int places) const;

    // Compares values, not representations: 1.50 == 1.5.
    std::strong_ordering operator<=>(const Decimal& o) const;
    bool operator==(const Decimal& o) const { return (*this <=> o) == 0; }

    // Machine text with exactly scale() decimals: "-1234.50". Round trips through parse().
    QString toString() const;
    // Only for display and charts; never for stored amounts.
    double toDouble() const;
    // Integer part, truncated toward zero. Throws std::overflow_error beyond 64 bits.
    long long toInt64() const;

private:
    Int m_ = 0;
    int scale_ = 0;
};

// Hash of the value (1.50 and 1.5 hash alike), for QHash and QSet.
size_t qHash(const Decimal& d, size_t seed = 0);

// QVariant::fromValue<Decimal> works without registration; two QVariants holding Decimals
// compare by value (QMetaType picks up operator== and operator<), so 1.50 == 1.5 there too.
Q_DECLARE_METATYPE(Decimal)

// ABNT NBR 5891 rounding to `places` decimals (-MaxScale..MaxScale), symmetric for negatives.
// Negative places round to a power of ten (-2: to the hundred, 350 -> 400, 250 -> 200); the
// result then has scale 0.
// With r the remainder in units of the last kept place: r < 1/2 rounds down; r more than
// 0.00001 beyond 1/2 rounds up; otherwise (an exact half, or within the tolerance above it)
// the last kept digit goes to the even one. The result has scale `places`.
Decimal RoundABNT(const Decimal& value, int places);

// Decimal places by kind of quantity: read by rounding and formatting alike.
namespace Casas {
inline constexpr int Dinheiro = 2; // money, R$
inline constexpr int Fino = 2;     // fine gold and gross weight, grams
inline constexpr int Teor = 3;     // purity, percent
inline constexpr int Preco = 2;    // price per gram of fine gold
// Quotients on the way to a rounded result (price = value / fine gold, purity = fine / gross)
// are taken at this one working scale, then rounded to their own places.
inline constexpr int Trabalho = 10;
} // namespace Casas
