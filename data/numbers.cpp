#include "data/numbers.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

// The number of a trimmed amount whose comma was made a point.
double parseAmount(const char* first, const char* last)
{
    if (first == last)
        return 0;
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

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

double DecimalTextToFloat(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const QByteArray bytes = t.toLatin1();
    return parseAmount(bytes.constData(), bytes.constData() + bytes.size());
}

double DecimalBytesToFloat(const char* bytes, std::size_t size)
{
    const char* first = bytes;
    const char* last = bytes + size;
    while (first != last && isBlank(*first))
        ++first;
    while (last != first && isBlank(last[-1]))
        --last;
    // Amounts are short: a copy on the stack, on the heap only past that.
    char small[64];
    std::string large;
    const std::size_t n = std::size_t(last - first);
    char* buffer = small;
    if (n > sizeof small) {
        large.resize(n);
        buffer = large.data();
    }
    for (std::size_t i = 0; i < n; ++i)
        buffer[i] = first[i] == ',' ? '.' : first[i];
    return parseAmount(buffer, buffer + n);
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
