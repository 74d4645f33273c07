#include "data/exactamount.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

using Int128 = __int128;

// 10^29 of the 10^-9 units: beyond it a value is too large. Sums may run to
// the 128-bit limit (1.7 * 10^38) before they overflow, so any count of
// rows a database holds adds up without overflow long before that.
constexpr int kMaxIntegerDigits = 29;

Int128 power10(int n)
{
    Int128 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// kUnit is one whole; an exact magnitude stays below kLimit.
const Int128 kUnit = power10(TExactAmount::kDecimals);
const Int128 kLimit = power10(kMaxIntegerDigits + TExactAmount::kDecimals);

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The digits of a magnitude, most significant first.
std::string digitsOf(Int128 v)
{
    if (v == 0)
        return "0";
    std::string s;
    while (v > 0) {
        s.insert(s.begin(), char('0' + int(v % 10)));
        v /= 10;
    }
    return s;
}

// A magnitude rounded half away from zero to a multiple of `step`.
Int128 roundTo(Int128 magnitude, Int128 step)
{
    const Int128 rest = magnitude % step;
    return magnitude - rest + (rest * 2 >= step ? step : 0);
}

}  // namespace

TExactAmount TExactAmount::TooLarge()
{
    TExactAmount a;
    a.kind_ = Kind::TooLarge;
    return a;
}

TExactAmount TExactAmount::beyond(double value)
{
    if (!std::isfinite(value))
        return TooLarge();
    TExactAmount a;
    a.kind_ = Kind::Beyond;
    a.beyond_ = value;
    return a;
}

TExactAmount TExactAmount::FromCents(qint64 cents)
{
    TExactAmount a;
    a.units_ = Int128(cents) * power10(kDecimals - 2);
    return a;
}

TExactAmount TExactAmount::FromInteger(qint64 value)
{
    TExactAmount a;
    a.units_ = Int128(value) * kUnit;
    return a;
}

// std::to_chars without a precision writes the shortest text that reads back to the same double,
// so 0.1 is read as the decimal 0.1, not as the binary value's long expansion.
TExactAmount TExactAmount::FromDouble(double value)
{
    if (!std::isfinite(value))
        return TooLarge();
    char digits[64];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    if (written.ec != std::errc())
        return TooLarge();
    return ReadBytes(digits, std::size_t(written.ptr - digits)).value_or(TooLarge());
}

std::optional<TExactAmount> TExactAmount::Read(QStringView text)
{
    // A character beyond Latin-1 is no part of an amount: it becomes "?".
    const QByteArray bytes = text.toLatin1();
    return ReadBytes(bytes.constData(), std::size_t(bytes.size()));
}

// Blank text is a zero amount, not a failure. The accepted form is an optional sign, digits with
// an optional '.' or ',' point (digits on either side, at least one), and an optional exponent.
std::optional<TExactAmount> TExactAmount::ReadBytes(const char* bytes, std::size_t size)
{
    const char* p = bytes;
    const char* last = bytes + size;
    while (p != last && isBlank(*p))
        ++p;
    while (last != p && isBlank(last[-1]))
        --last;
    if (p == last)
        return TExactAmount();
    const char* first = p;
    // A text already known to be one number, too large for the units.
    const auto beyondText = [](const char* from, const char* to) {
        // from_chars takes no '+' sign and only a '.' point, hence the rewrite; a value past the
        // double range gives TooLarge.
        std::string t(from, to);
        for (char& c : t)
            if (c == ',')
                c = '.';
        const char* b = t.data();
        if (*b == '+')
            ++b;
        double value = 0;
        const auto read = std::from_chars(b, t.data() + t.size(), value);
        return read.ec == std::errc() ? beyond(value) : TooLarge();
    };
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    // The significant digits, the point dropped; the value is digits * 10^scale.
    std::string digits;
    long long scale = 0;
    bool any = false;
    for (; p != last && isDigit(*p); ++p) {
        any = true;
        // Leading zeros are dropped so only significant digits are kept: "-0012,50e1" gives "1250"
        // with scale -2, then -1 after the exponent.
        if (!digits.empty() || *p != '0')
            digits += *p;
    }
    if (p != last && (*p == '.' || *p == ',')) {
        for (++p; p != last && isDigit(*p); ++p) {
            any = true;
            --scale;
            if (!digits.empty() || *p != '0')
                digits += *p;
        }
    }
    if (!any)
        return std::nullopt;
    if (p != last && (*p == 'e' || *p == 'E')) {
        ++p;
        bool down = false;
        if (p != last && (*p == '+' || *p == '-'))
            down = *p++ == '-';
        if (p == last)
            return std::nullopt;
        long long exponent = 0;
        for (; p != last && isDigit(*p); ++p)
            exponent = std::min(exponent * 10 + (*p - '0'), 1000000000LL);
        scale += down ? -exponent : exponent;
    }
    if (p != last)
        return std::nullopt;
    if (digits.empty())
        return TExactAmount();
    // In units: digits * 10^(scale + kDecimals), rounded once.
    const long long shift = scale + kDecimals;
    // Counts the digits of the value in units before the point; more than kMaxIntegerDigits +
    // kDecimals means at least kLimit.
    const long long integerDigits = static_cast<long long>(digits.size()) + shift;
    if (integerDigits > kMaxIntegerDigits + kDecimals)
        return beyondText(first, last);
    Int128 units = 0;
    if (shift >= 0) {
        for (char c : digits)
            units = units * 10 + (c - '0');
        units *= power10(int(shift));
    } else if (integerDigits >= 0) {
        const std::size_t kept = std::size_t(integerDigits);
        for (std::size_t i = 0; i < kept; ++i)
            units = units * 10 + (digits[i] - '0');
        if (kept < digits.size() && digits[kept] >= '5')
            ++units;
    }
    // Rounding up can reach kLimit, as with a long run of nines.
    if (units >= kLimit)
        return beyondText(first, last);
    TExactAmount a;
    a.units_ = negative ? -units : units;
    return a;
}

int TExactAmount::sign() const
{
    switch (kind_) {
    case Kind::Exact:
        return units_ > 0 ? 1 : units_ < 0 ? -1 : 0;
    case Kind::Beyond:
        return beyond_ > 0 ? 1 : beyond_ < 0 ? -1 : 0;
    case Kind::TooLarge:
        break;
    }
    return 0;
}

double TExactAmount::toDouble() const
{
    if (kind_ == Kind::TooLarge)
        return HUGE_VAL;
    if (kind_ == Kind::Beyond)
        return beyond_;
    // Read back from the exact text: the nearest double, not a sum of
    // rounded parts.
    const std::string text = exactText().toStdString();
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

TExactAmount TExactAmount::operator+(const TExactAmount& other) const
{
    if (tooLarge() || other.tooLarge())
        return TooLarge();
    TExactAmount sum;
    // Exact sums stay exact unless the 128-bit add overflows or leaves the range. Otherwise the
    // doubles are added, and an infinite sum becomes TooLarge through beyond.
    if (kind_ == Kind::Exact && other.kind_ == Kind::Exact && !__builtin_add_overflow(units_, other.units_, &sum.units_)
        && sum.units_ < kLimit && sum.units_ > -kLimit)
        return sum;
    return beyond(toDouble() + other.toDouble());
}

TExactAmount TExactAmount::operator-() const
{
    // Both fields are negated, so either kind flips; the kind itself is kept.
    TExactAmount a = *this;
    a.units_ = -a.units_;
    a.beyond_ = -a.beyond_;
    return a;
}

QString TExactAmount::text(int decimals) const
{
    decimals = std::clamp(decimals, 0, int(kDecimals));
    if (kind_ == Kind::TooLarge)
        return QString();
    if (kind_ == Kind::Beyond)
        return QString::number(beyond_, 'f', decimals);
    // The magnitude is rounded to the shown precision before the split, so cutting the padded
    // fraction drops only zeros. The minus goes only on a nonzero rounded magnitude: -0.004 at 2
    // decimals is "0.00".
    const Int128 magnitude = roundTo(units_ < 0 ? -units_ : units_, power10(kDecimals - decimals));
    const std::string whole = digitsOf(magnitude / kUnit);
    std::string fraction = digitsOf(magnitude % kUnit);
    fraction.insert(0, std::size_t(kDecimals) - fraction.size(), '0');
    fraction.resize(std::size_t(decimals));
    std::string out = (units_ < 0 && magnitude != 0 ? "-" : "") + whole;
    if (decimals > 0)
        out += "." + fraction;
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

QString TExactAmount::exactText() const
{
    if (kind_ == Kind::TooLarge)
        return QString();
    if (kind_ == Kind::Beyond) {
        char digits[64];
        const auto written = std::to_chars(digits, digits + sizeof digits, beyond_);
        return QString::fromLatin1(digits, written.ptr - digits);
    }
    QString out = text(kDecimals);
    // Trailing zeros and a bare point are cut: 12.5 comes out as "12.5" and 3 as "3".
    if (out.contains(QLatin1Char('.'))) {
        while (out.endsWith(QLatin1Char('0')))
            out.chop(1);
        if (out.endsWith(QLatin1Char('.')))
            out.chop(1);
    }
    return out;
}

std::optional<qint64> TExactAmount::cents() const
{
    if (kind_ != Kind::Exact)
        return std::nullopt;
    const Int128 step = power10(kDecimals - 2);
    // Rounds half away from zero at cents: 0.125 gives 13 and -0.125 gives -13.
    const Int128 magnitude = roundTo(units_ < 0 ? -units_ : units_, step) / step;
    if (magnitude > Int128(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return units_ < 0 ? -qint64(magnitude) : qint64(magnitude);
}
