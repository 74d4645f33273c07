#pragma once

// Exact arithmetic for the sums of a report: every operand is a decimal text,
// so a fraction with 128-bit numerator and denominator holds every result of
// + - * / exactly, and rounding happens once, when the result is written.

#include <QString>

#include <optional>

namespace qvreport {

class Fraction {
public:
    Fraction() = default;
    static Fraction integer(long long n) { return Fraction(n, 1); }

    // A decimal text read leniently: blanks around it are ignored, a comma
    // counts as the point, and an empty or unreadable text is 0.
    static Fraction read(const QString& text);

    // Nothing when the result would not fit, or on a division by zero
    // (check isZero() first to tell the two apart).
    std::optional<Fraction> add(const Fraction& o) const;
    std::optional<Fraction> sub(const Fraction& o) const;
    std::optional<Fraction> mul(const Fraction& o) const;
    std::optional<Fraction> div(const Fraction& o) const;
    Fraction negated() const { return Fraction(-n_, d_); }
    bool isZero() const { return n_ == 0; }

    // The value with `decimals` digits after ".", rounded half away from zero.
    QString format(int decimals = 2) const;

private:
    Fraction(__int128 n, __int128 d);
    static std::optional<Fraction> make(__int128 n, __int128 d);
    __int128 n_ = 0;
    __int128 d_ = 1;  // always above 0, lowest terms
};

}  // namespace qvreport
