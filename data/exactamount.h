#pragma once

// Amounts and their sums held exactly. An amount text is read by the rules
// of DecimalTextToFloat (numbers.h: blanks around it ignored, a comma for
// the point, an optional sign and exponent, no thousand separators) but
// into a signed count of 10^-9 units in 128 bits instead of a double, so a
// sum of any amount a field takes, or of 18-digit amounts stored by other
// means, is exact to the cent; a double holds only 15 to 17 digits. Digits
// beyond the ninth decimal are rounded once, when the text is read.
//
// A value of 10^29 or more (read or summed) has no cents a double could
// tell apart anyway: it is carried as the nearest double, and shown as that
// double's text. One beyond the largest double is "too large", which every
// later sum keeps and which shows as no number, so that a sum is never
// shown wrong.

#include <QString>
#include <QStringView>

#include <cstddef>
#include <optional>

class TExactAmount {
public:
    static constexpr int kDecimals = 9;

    TExactAmount() = default;  // 0
    static TExactAmount TooLarge();
    static TExactAmount FromCents(qint64 cents);
    // An integer or a double of the database: the double by its shortest
    // decimal text, which gives it back exactly.
    static TExactAmount FromInteger(qint64 value);
    static TExactAmount FromDouble(double value);

    // Nothing for a text that is not one number; a blank text is 0.
    static std::optional<TExactAmount> Read(QStringView text);
    // The same over UTF-8 or Latin-1 bytes.
    static std::optional<TExactAmount> ReadBytes(const char* bytes, std::size_t size);
    // As Read, with 0 for a text that is not one number (the lenient reading
    // of sums and reports).
    static TExactAmount ReadOrZero(QStringView text) { return Read(text).value_or(TExactAmount()); }

    bool tooLarge() const { return kind_ == Kind::TooLarge; }
    // -1, 0 or 1; 0 when too large.
    int sign() const;
    // The nearest double, for charts; infinite when too large.
    double toDouble() const;

    TExactAmount operator+(const TExactAmount& other) const;
    TExactAmount& operator+=(const TExactAmount& other) { return *this = *this + other; }
    TExactAmount operator-() const;
    bool operator==(const TExactAmount& other) const = default;

    // With `decimals` digits after ".", rounded half away from zero ("-0.00"
    // is never written); the empty text when too large.
    QString text(int decimals = 2) const;
    // Every decimal it holds, trailing zeros dropped ("12.5", "-3", "0");
    // the empty text when too large.
    QString exactText() const;
    // In cents, rounded half away from zero; nothing when too large for 64 bits.
    std::optional<qint64> cents() const;

private:
    enum class Kind : unsigned char { Exact, Beyond, TooLarge };
    static TExactAmount beyond(double value);
    __int128 units_ = 0;  // Exact
    double beyond_ = 0;   // Beyond
    Kind kind_ = Kind::Exact;
};
