/*
 * Fraction keeps each value as a numerator over a positive denominator in lowest terms, and the
 * private constructor restores that form after every step. read turns decimal text into n over a
 * power of ten. add, sub, mul and div build 128-bit products with overflow checks and pass the
 * result through make, so an overflow or a zero divisor comes back as nothing. format rounds only
 * once, when the value is written.
 */
#include "platform/report/decimal.h"

namespace qvreport {

namespace {

__int128 gcd(__int128 a, __int128 b)
{
    if (a < 0)
        a = -a;
    if (b < 0)
        b = -b;
    // Euclid's loop; gcd(0, 0) is 0, which is why the constructor reduces only when g > 1.
    while (b != 0) {
        const __int128 t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// Operands stay far below the 128-bit limit so that a product of two of
// them is checked by the compiler's overflow test rather than wrapping.
bool mulOk(__int128 a, __int128 b, __int128* out) { return !__builtin_mul_overflow(a, b, out); }
bool addOk(__int128 a, __int128 b, __int128* out) { return !__builtin_add_overflow(a, b, out); }

}  // namespace

Fraction::Fraction(__int128 n, __int128 d) : n_(n), d_(d)
{
    // The sign moves to the numerator so d_ stays positive: (3, -6) becomes (-3, 6), then g = 3
    // reduces it to -1/2.
    if (d_ < 0) {
        n_ = -n_;
        d_ = -d_;
    }
    const __int128 g = gcd(n_, d_);
    if (g > 1) {
        n_ /= g;
        d_ /= g;
    }
}

std::optional<Fraction> Fraction::make(__int128 n, __int128 d)
{
    if (d == 0)
        return std::nullopt;
    return Fraction(n, d);
}

Fraction Fraction::read(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    // Every fault below returns {}, the default Fraction, which is 0.
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) {
        negative = t[i] == QLatin1Char('-');
        ++i;
    }
    __int128 n = 0;
    __int128 d = 1;
    int digits = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == QLatin1Char('.') || c == QLatin1Char(',')) {
            if (point)
                return {};
            point = true;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return {};
        // Beyond 30 significant digits an amount is not an amount.
        if (++digits > 30)
            return {};
        // Each digit after the point also multiplies d by 10: "12.5" gives 125/10, which reduces
        // to 25/2.
        n = n * 10 + (c.unicode() - u'0');
        if (point)
            d *= 10;
    }
    if (digits == 0)
        return {};
    return Fraction(negative ? -n : n, d);
}

std::optional<Fraction> Fraction::add(const Fraction& o) const
{
    __int128 a, b, n, d;
    if (!mulOk(n_, o.d_, &a) || !mulOk(o.n_, d_, &b) || !addOk(a, b, &n) || !mulOk(d_, o.d_, &d))
        return std::nullopt;
    return make(n, d);
}

std::optional<Fraction> Fraction::sub(const Fraction& o) const { return add(o.negated()); }

std::optional<Fraction> Fraction::mul(const Fraction& o) const
{
    // Cross-reduce first: the products then stay as small as they can.
    const __int128 g1 = gcd(n_, o.d_);
    const __int128 g2 = gcd(o.n_, d_);
    __int128 n, d;
    // Example: 2/3 * 9/4 gives g1 = 2 and g2 = 3, so n = 1*3 and d = 1*2, which is 3/2.
    if (!mulOk(g1 ? n_ / g1 : 0, g2 ? o.n_ / g2 : 0, &n) || !mulOk(d_ / (g2 ? g2 : 1), o.d_ / (g1 ? g1 : 1), &d))
        return std::nullopt;
    return make(n, d);
}

std::optional<Fraction> Fraction::div(const Fraction& o) const
{
    if (o.n_ == 0)
        return std::nullopt;
    // The constructor moves the sign of o.n_ to the new numerator.
    return mul(Fraction(o.d_, o.n_));
}

QString Fraction::format(int decimals) const
{
    __int128 scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    const bool negative = n_ < 0;
    const __int128 magnitude = negative ? -n_ : n_;
    // Half away from zero: add half a unit of the last place before cutting.
    __int128 scaled = (magnitude / d_) * scale + ((magnitude % d_) * scale * 2 + d_) / (2 * d_);
    const __int128 whole = scaled / scale;
    __int128 fraction = scaled % scale;
    QString digits;
    __int128 w = whole;
    do {
        digits.prepend(QChar(char16_t(u'0' + int(w % 10))));
        w /= 10;
    } while (w > 0);
    // The minus sign shows only when the rounded value is nonzero, so -0.001 is written "0.00".
    QString text = (negative && scaled != 0 ? QStringLiteral("-") : QString()) + digits;
    if (decimals > 0) {
        QString frac;
        // Digits come off the right and are zero-padded: scaled fraction 5 at two decimals gives
        // "05".
        for (int i = 0; i < decimals; ++i) {
            frac.prepend(QChar(char16_t(u'0' + int(fraction % 10))));
            fraction /= 10;
        }
        text += QLatin1Char('.') + frac;
    }
    return text;
}

}  // namespace qvreport
