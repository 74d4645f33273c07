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

// The amount text with exactly `decimals` digits after the point: a longer
// fraction is cut (never rounded), a shorter one padded with "0".
QString FormatDecimalText(const QString& text, int decimals);
