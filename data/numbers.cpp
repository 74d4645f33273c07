#include "data/numbers.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

// The number of a trimmed amount whose comma was made a point; nothing when
// it is not one number.
std::optional<double> readAmount(const char* first, const char* last)
{
    if (first == last)
        return 0.0;
    // from_chars takes no leading "+", and takes "inf" and "nan", which are
    // no amounts.
    if (*first == '+') {
        ++first;
        if (first == last || *first == '-')
            return std::nullopt;
    }
    for (const char* p = first; p != last; ++p) {
        const char c = *p;
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return std::nullopt;
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec != std::errc() || end != last || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double parseAmount(const char* first, const char* last) { return readAmount(first, last).value_or(0); }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

std::optional<double> ReadDecimalText(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return 0.0;
    // A character beyond Latin-1 would turn into "?", which is no amount
    // either: the test below refuses it.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const QByteArray bytes = t.toLatin1();
    return readAmount(bytes.constData(), bytes.constData() + bytes.size());
}

double DecimalTextToFloat(const QString& text) { return ReadDecimalText(text).value_or(0); }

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

TTypedAmount ReadTypedAmount(const QString& typed)
{
    const QString t = typed.trimmed();
    qsizetype at = 0;
    bool negative = false;
    if (at < t.size() && (t[at] == QLatin1Char('+') || t[at] == QLatin1Char('-')))
        negative = t[at++] == QLatin1Char('-');
    // Only ASCII digits: a text of other scripts' digits is no amount here.
    const auto isDigit = [&t](qsizetype i) { return i < t.size() && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9'); };
    const qsizetype wholeStart = at;
    while (isDigit(at))
        ++at;
    QString whole = t.mid(wholeStart, at - wholeStart);
    QString fraction;
    if (at < t.size() && (t[at] == QLatin1Char('.') || t[at] == QLatin1Char(','))) {
        const qsizetype fractionStart = ++at;
        while (isDigit(at))
            ++at;
        fraction = t.mid(fractionStart, at - fractionStart);
    }
    if (at != t.size() || (whole.isEmpty() && fraction.isEmpty()))
        return {AmountFault::NoAmount, {}};
    while (whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (fraction.size() > kAmountDecimals)
        return {AmountFault::Decimals, {}};
    if (whole.size() + fraction.size() > kAmountDigits)
        return {AmountFault::Digits, {}};
    const bool zero = whole.isEmpty() && fraction.isEmpty();
    QString stored = (negative && !zero ? QStringLiteral("-") : QString()) + (whole.isEmpty() ? QStringLiteral("0") : whole)
                     + QLatin1Char('.') + fraction.leftJustified(kAmountDecimals, QLatin1Char('0'));
    return {AmountFault::None, stored};
}

QString ShownAmountText(const QString& stored)
{
    const TTypedAmount amount = ReadTypedAmount(stored.trimmed().isEmpty() ? QStringLiteral("0") : stored);
    return amount.fault == AmountFault::None ? amount.stored : stored;
}

QString FormatDecimalText(const QString& text, int decimals)
{
    // Lists format several amounts per row: at most one allocation per call.
    if (decimals < 0)
        decimals = 0;
    if (text.isEmpty() && decimals == 2)
        return QStringLiteral("0.00");
    const QString source = text.isEmpty() ? QStringLiteral("0") : text;
    const QChar* in = source.constData();
    // Stored amounts are mostly written this way already: shared, not copied.
    const qsizetype dot = source.indexOf(QLatin1Char('.'));
    if (dot >= 0 && source.size() - dot - 1 == decimals && !source.contains(QLatin1Char(',')))
        return source;
    qsizetype point = -1;
    qsizetype kept = source.size();
    for (qsizetype i = 0; i < source.size(); ++i) {
        if (point >= 0 && i - point > decimals) {
            kept = i;
            break;
        }
        if (point < 0 && (in[i] == QLatin1Char('.') || in[i] == QLatin1Char(',')))
            point = i;
    }
    // Without a point one is added; the fraction is padded to its digits.
    const qsizetype digits = point < 0 ? 0 : kept - point - 1;
    const qsizetype size = (point < 0 ? kept + 1 : kept) + (decimals - digits);
    QString out(size, Qt::Uninitialized);
    QChar* o = out.data();
    for (qsizetype i = 0; i < kept; ++i)
        o[i] = in[i] == QLatin1Char(',') ? QLatin1Char('.') : in[i];
    qsizetype at = kept;
    if (point < 0)
        o[at++] = QLatin1Char('.');
    while (at < size)
        o[at++] = QLatin1Char('0');
    return out;
}
