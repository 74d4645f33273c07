#include "data/numbers.h"

#include <charconv>
#include <cmath>

double DecimalTextToFloat(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const QByteArray bytes = t.toLatin1();
    const char* first = bytes.constData();
    const char* last = first + bytes.size();
    // from_chars takes no leading "+", and takes "inf" and "nan", which are
    // no amounts.
    if (*first == '+') {
        ++first;
        if (first == last || *first == '-')
            return 0;
    }
    for (const char* p = first; p != last; ++p) {
        const char c = *p;
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return 0;
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec != std::errc() || end != last || !std::isfinite(value))
        return 0;
    return value;
}

QString FormatDecimalText(const QString& text, int decimals)
{
    QString t = text.isEmpty() ? QStringLiteral("0") : text;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (decimals < 0)
        decimals = 0;
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    if (point < 0)
        return t + QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    const QString whole = t.left(point + 1);
    QString fraction = t.mid(point + 1);
    if (fraction.size() > decimals)
        fraction.truncate(decimals);
    else
        fraction += QString(decimals - fraction.size(), QLatin1Char('0'));
    return whole + fraction;
}
