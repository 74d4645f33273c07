#pragma once

#include <QString>

#include <cstddef>
#include <optional>

// Money and other amounts are texts with "." as decimal point; a comma is
// taken for one on input. Both routines work the same whatever the user's
// locale.

// The value of an amount text; 0 for an empty text and for any text that is
// not one number (thousand separators included: "1,234.56" reads as 0).
double DecimalTextToFloat(const QString& text);
// The same reading, telling an unreadable text from a 0: nothing for a text
// that is not one number; an empty text is 0.
std::optional<double> ReadDecimalText(const QString& text);

// The same reading of an amount's UTF-8 bytes (ASCII blanks around it are
// ignored), for the database's own money function.
double DecimalBytesToFloat(const char* bytes, std::size_t size);

// What an amount field takes: digits with an optional sign and one "." or
// "," before the decimals (no exponent, no thousand separators), with no
// more decimals than an amount column keeps and no more digits than the
// amounts an import writes: 18, which the exact sums (exactamount.h) and an
// invoice's cents (64 bits) hold to the cent, so that the stored text and
// every sum read from it are the value typed. Zeros that change nothing
// (leading ones, trailing decimals) do not count.
inline constexpr int kAmountDecimals = 2;
inline constexpr int kAmountDigits = 18;
enum class AmountFault { None, NoAmount, Decimals, Digits };
struct TTypedAmount {
    AmountFault fault = AmountFault::None;
    // The text to store, "." and kAmountDecimals decimals, the same value as
    // typed; empty while fault is set.
    QString stored;
};
TTypedAmount ReadTypedAmount(const QString& typed);
// What an amount field shows for a stored amount: its stored form when the
// field would take it (a blank text counts as 0), else the stored text as it
// is, which is kept unless the user changes it.
QString ShownAmountText(const QString& stored);

// The amount text with exactly `decimals` digits after the point: a longer
// fraction is cut (never rounded), a shorter one padded with "0".
QString FormatDecimalText(const QString& text, int decimals);
