#include "core/decimal.h"

#include <QHashFunctions>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

using Int = Decimal::Int;
using UInt = unsigned __int128;

constexpr Int IntMax = static_cast<Int>(~UInt(0) >> 1);

// 10^n for n in 0..38 (10^38 < 2^127).
UInt pow10u(int n) {
    static const auto table = [] {
        struct T {
            UInt v[39];
        } t{};
        t.v[0] = 1;
        for (int i = 1; i < 39; ++i)
            t.v[i] = t.v[i - 1] * 10;
        return t;
    }();
    if (n < 0 || n > 38)
        throw std::overflow_error("Decimal: power of ten out of range");
    return table.v[n];
}

[[noreturn]] void overflow() {
    throw std::overflow_error("Decimal: value out of range");
}

Int checkedMul(Int a, Int b) {
    Int r;
    if (__builtin_mul_overflow(a, b, &r))
        overflow();
    return r;
}

Int checkedAdd(Int a, Int b) {
    Int r;
    if (__builtin_add_overflow(a, b, &r))
        overflow();
    return r;
}

Int checkedSub(Int a, Int b) {
    Int r;
    if (__builtin_sub_overflow(a, b, &r))
        overflow();
    return r;
}

UInt magnitude(Int v) {
    return v < 0 ? UInt(0) - UInt(v) : UInt(v);
}

// A magnitude with a sign back to a mantissa; the magnitude must fit a positive Int.
Int signedOf(UInt mag, bool negative) {
    if (mag > UInt(IntMax))
        overflow();
    return negative ? -Int(mag) : Int(mag);
}

void checkPlaces(int places) {
    if (places < 0 || places > Decimal::MaxScale)
        throw std::invalid_argument("Decimal: scale must be 0.." + std::to_string(Decimal::MaxScale));
}

// Unsigned 256-bit integer, only what the exact rounding of a quotient needs: remainders and
// divisors that may pass 128 bits once scaled by powers of ten.
struct U256 {
    uint64_t w[4] = {0, 0, 0, 0}; // little-endian words

    static U256 of(UInt v) {
        U256 r;
        r.w[0] = uint64_t(v);
        r.w[1] = uint64_t(v >> 64);
        return r;
    }
    U256 mulSmall(uint64_t k) const {
        U256 r;
        UInt carry = 0;
        for (int i = 0; i < 4; ++i) {
            UInt p = UInt(w[i]) * k + carry;
            r.w[i] = uint64_t(p);
            carry = p >> 64;
        }
        if (carry)
            overflow();
        return r;
    }
    U256 minus(const U256& o) const { // requires *this >= o
        U256 r;
        uint64_t borrow = 0;
        for (int i = 0; i < 4; ++i) {
            uint64_t a = w[i], b = o.w[i];
            uint64_t d = a - b - borrow;
            borrow = (a < b || (a == b && borrow)) ? 1 : 0;
            r.w[i] = d;
        }
        return r;
    }
    int compare(const U256& o) const {
        for (int i = 3; i >= 0; --i)
            if (w[i] != o.w[i])
                return w[i] < o.w[i] ? -1 : 1;
        return 0;
    }
    bool fits128() const { return w[2] == 0 && w[3] == 0; }
    UInt low128() const { return (UInt(w[1]) << 64) | w[0]; }
};

// ABNT NBR 5891 on a truncated quotient q with remainder rem over den (0 <= rem < den):
// below the half keeps q; more than 0.00001 of a unit beyond the half adds one; an exact half,
// or a remainder within that tolerance above it, makes the last digit even.
UInt roundQuotient(UInt q, const U256& rem, const U256& den) {
    const U256 twice = rem.mulSmall(2);
    const int c = twice.compare(den);
    bool up;
    if (c < 0) {
        up = false;
    } else {
        // 2·rem − den over 2·den is how far the remainder lies beyond the half; beyond the
        // tolerance when (2·rem − den) · 50000 > den.
        const bool beyond = c > 0 && twice.minus(den).mulSmall(50000).compare(den) > 0;
        up = beyond || (q & 1) != 0;
    }
    if (up) {
        if (q == ~UInt(0))
            overflow();
        ++q;
    }
    return q;
}

// Exact num·10^extra / den rounded by roundQuotient; num and den are magnitudes, den > 0.
UInt divideRounded(UInt num, int extra, const U256& den) {
    UInt q;
    U256 rem;
    if (den.fits128()) {
        const UInt d = den.low128();
        UInt scaled;
        if (extra <= 38 && !__builtin_mul_overflow(num, pow10u(extra), &scaled)) {
            q = scaled / d;
            rem = U256::of(scaled % d);
        } else {
            // Long division one decimal digit at a time, so that only the quotient has to fit.
            q = num / d;
            rem = U256::of(num % d);
            for (int i = 0; i < extra; ++i) {
                U256 x = rem.mulSmall(10);
                unsigned digit = 0;
                while (x.compare(den) >= 0) {
                    x = x.minus(den);
                    ++digit;
                }
                if (__builtin_mul_overflow(q, UInt(10), &q) || __builtin_add_overflow(q, UInt(digit), &q))
                    overflow();
                rem = x;
            }
        }
    } else {
        // A divisor beyond 128 bits exceeds any numerator: the quotient is zero (extra is 0 here).
        q = 0;
        rem = U256::of(num);
    }
    return roundQuotient(q, rem, den);
}

void appendDigits(QString& out, UInt mag, int scale) {
    char buf[64];
    int n = 0;
    do {
        buf[n++] = char('0' + int(mag % 10));
        mag /= 10;
    } while (mag != 0 || n <= scale);
    for (int i = n - 1; i >= 0; --i) {
        out += QLatin1Char(buf[i]);
        if (i == scale && scale > 0)
            out += QLatin1Char('.');
    }
}

} // namespace

Decimal Decimal::fromScaled(Int mantissa, int scale) {
    checkPlaces(scale);
    Decimal d;
    d.m_ = mantissa;
    d.scale_ = scale;
    return d;
}

std::optional<Decimal> Decimal::parse(QStringView text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    UInt mag = 0;
    int intDigits = 0, scale = 0;
    bool point = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'.' && !point) {
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return std::nullopt;
        if (__builtin_mul_overflow(mag, UInt(10), &mag) ||
            __builtin_add_overflow(mag, UInt(c.unicode() - u'0'), &mag))
            return std::nullopt;
        (point ? scale : intDigits)++;
    }
    if (intDigits == 0 || (point && scale == 0) || scale > MaxScale || mag > UInt(IntMax))
        return std::nullopt;
    return fromScaled(negative ? -Int(mag) : Int(mag), scale);
}

Decimal Decimal::fromString(QStringView text) {
    if (auto d = parse(text))
        return *d;
    throw std::invalid_argument("Decimal: not a number: \"" + text.toString().toStdString() + '"');
}

Decimal Decimal::withScale(int scale) const {
    checkPlaces(scale);
    if (scale >= scale_)
        return fromScaled(checkedMul(m_, Int(pow10u(scale - scale_))), scale);
    const Int f = Int(pow10u(scale_ - scale));
    if (m_ % f != 0)
        throw std::domain_error("Decimal: " + toString().toStdString() + " does not fit " +
                                std::to_string(scale) + " decimals");
    return fromScaled(m_ / f, scale);
}

Decimal Decimal::normalized() const {
    Decimal d = *this;
    if (d.m_ == 0) {
        d.scale_ = 0;
        return d;
    }
    while (d.scale_ > 0 && d.m_ % 10 == 0) {
        d.m_ /= 10;
        --d.scale_;
    }
    return d;
}

Decimal Decimal::operator-() const {
    Decimal d = *this;
    d.m_ = checkedSub(0, m_);
    return d;
}

Decimal Decimal::operator+(const Decimal& o) const {
    const int s = std::max(scale_, o.scale_);
    return fromScaled(checkedAdd(withScale(s).m_, o.withScale(s).m_), s);
}

Decimal Decimal::operator-(const Decimal& o) const {
    const int s = std::max(scale_, o.scale_);
    return fromScaled(checkedSub(withScale(s).m_, o.withScale(s).m_), s);
}

Decimal Decimal::operator*(const Decimal& o) const {
    Int m = checkedMul(m_, o.m_);
    int s = scale_ + o.scale_;
    // The exact product may carry more decimals than a Decimal holds; only zeros may go.
    while (s > MaxScale && m % 10 == 0) {
        m /= 10;
        --s;
    }
    if (s > MaxScale)
        throw std::overflow_error("Decimal: product needs more than " + std::to_string(MaxScale) +
                                  " decimals");
    return fromScaled(m, s);
}

Decimal Decimal::divide(const Decimal& divisor, int places) const {
    checkPlaces(places);
    if (divisor.m_ == 0)
        throw std::domain_error("Decimal: division by zero");
    // this/divisor · 10^places = m · 10^(divisor.scale + places) / (divisor.m · 10^scale)
    const int up = divisor.scale_ + places - scale_;
    const UInt num = magnitude(m_);
    U256 den = U256::of(magnitude(divisor.m_));
    for (int i = 0; i < -up; ++i)
        den = den.mulSmall(10);
    const UInt q = divideRounded(num, std::max(up, 0), den);
    return fromScaled(signedOf(q, (m_ < 0) != (divisor.m_ < 0)), places);
}

std::strong_ordering Decimal::operator<=>(const Decimal& o) const {
    if (scale_ == o.scale_)
        return m_ <=> o.m_;
    // Integer parts first, then the fractions at the larger scale: no widening can overflow.
    const Int f1 = Int(pow10u(scale_)), f2 = Int(pow10u(o.scale_));
    const Int i1 = m_ / f1, i2 = o.m_ / f2;
    if (i1 != i2)
        return i1 <=> i2;
    const int s = std::max(scale_, o.scale_);
    const Int r1 = (m_ % f1) * Int(pow10u(s - scale_));
    const Int r2 = (o.m_ % f2) * Int(pow10u(s - o.scale_));
    return r1 <=> r2;
}

QString Decimal::toString() const {
    QString out;
    out.reserve(48);
    if (m_ < 0)
        out += QLatin1Char('-');
    appendDigits(out, magnitude(m_), scale_);
    return out;
}

double Decimal::toDouble() const {
    return toString().toDouble();
}

long long Decimal::toInt64() const {
    const Int i = m_ / Int(pow10u(scale_));
    if (i > std::numeric_limits<long long>::max() || i < std::numeric_limits<long long>::min())
        overflow();
    return static_cast<long long>(i);
}

size_t qHash(const Decimal& d, size_t seed) {
    const Decimal n = d.normalized();
    const UInt m = UInt(n.mantissa());
    return qHashMulti(seed, quint64(m), quint64(m >> 64), n.scale());
}

Decimal RoundABNT(const Decimal& value, int places) {
    if (places < 0) {
        // To a power of ten (-2: the nearest hundred): round the value counted in that power to
        // whole units, then scale it back to an integer of scale 0.
        if (places < -Decimal::MaxScale)
            throw std::invalid_argument("Decimal: scale must be -" + std::to_string(Decimal::MaxScale) + ".." +
                                        std::to_string(Decimal::MaxScale));
        const int casas = -places;
        // The value counted in units of 10^casas keeps every decimal it can (the tolerance and the
        // exact half are decided on them).
        const Decimal v = value.scale() + casas > Decimal::MaxScale
                              ? RoundABNT(value, Decimal::MaxScale - casas)
                              : value;
        const Decimal emUnidades = RoundABNT(Decimal::fromScaled(v.mantissa(), v.scale() + casas), 0);
        return emUnidades * Decimal::fromScaled(Decimal::Int(pow10u(casas)), 0);
    }
    checkPlaces(places);
    if (places >= value.scale())
        return value.withScale(places);
    const UInt den = pow10u(value.scale() - places);
    const UInt mag = magnitude(value.mantissa());
    const UInt q = roundQuotient(mag / den, U256::of(mag % den), U256::of(den));
    return Decimal::fromScaled(signedOf(q, value.isNegative()), places);
}
