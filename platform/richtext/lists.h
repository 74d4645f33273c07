#pragma once

// The numbers of list items. QTextList (Qt 6.4) counts every list from one
// and has no place for another first number: the reader keeps it in a custom
// property of the list's format, the writer writes it back, and the label of
// an item is worked out here from it and the list's prefix and suffix.

#include <QString>
#include <QTextFormat>
#include <QTextListFormat>

namespace richtext::lists {

// The number of the list's first item, when not 1.
constexpr int kStartProperty = QTextFormat::UserProperty + 0x5301;

// The number `n` in the list style's notation: 1, a, A, i, I. Empty for
// bullets, for negative numbers and for 0 in letters and Roman numerals.
QString number(int n, QTextListFormat::Style style);

// The number of the list's first item.
int start(const QTextListFormat& f);

}  // namespace richtext::lists
