#pragma once

#include <QString>

// The program's own case rule for names the user types twice (places, kinds
// of cash flow, pick lists): A to Z fold to a to z and nothing else does, so
// "CITTÀ" and "città" stay two names while "RENT" and "rent" are one.
inline QString FoldAToZ(const QString& text)
{
    QString folded = text;
    for (QChar& c : folded)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return folded;
}
