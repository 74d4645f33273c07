#include "import/fieldsdata.h"

namespace qvintake {

namespace {

constexpr int kIdLength = 8;
constexpr int kLengthLength = 4;

bool isHex(QStringView s)
{
    for (QChar c : s)
        if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
            return false;
    return !s.isEmpty();
}

// The character of a reference's name or number; null when unknown.
QString decodeReference(QStringView name)
{
    if (name == u"amp")
        return QStringLiteral("&");
    if (name == u"lt")
        return QStringLiteral("<");
    if (name == u"gt")
        return QStringLiteral(">");
    if (name == u"quot")
        return QStringLiteral("\"");
    if (name == u"apos")
        return QStringLiteral("'");
    if (name == u"nbsp")
        return QString(QChar(0xA0));
    if (name.startsWith(u'#')) {
        bool ok = false;
        const uint code = name.size() > 1 && (name[1] == u'x' || name[1] == u'X') ? name.mid(2).toUInt(&ok, 16)
                                                                                   : name.mid(1).toUInt(&ok, 10);
        if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
            const char32_t c = char32_t(code);
            return QString::fromUcs4(&c, 1);
        }
    }
    return {};
}

QString decodeReferences(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            // A reference is short: look no further than 10 characters for its ";".
            const qsizetype end = text.indexOf(QLatin1Char(';'), i + 1);
            if (end > i + 1 && end - i <= 10) {
                const QString c = decodeReference(QStringView(text).mid(i + 1, end - i - 1));
                if (!c.isNull()) {
                    out += c;
                    i = end;
                    continue;
                }
            }
        }
        out += text[i];
    }
    return out;
}

}  // namespace

QList<TFieldsDataEntry> ParseFieldsData(const QString& text)
{
    QList<TFieldsDataEntry> entries;
    qsizetype at = 0;
    while (at + kIdLength + kLengthLength <= text.size()) {
        const QStringView length = QStringView(text).mid(at + kIdLength, kLengthLength);
        if (!isHex(length))
            break;
        const qsizetype n = length.toUInt(nullptr, 16);
        const qsizetype valueAt = at + kIdLength + kLengthLength;
        if (valueAt + n > text.size())
            break;
        entries.append({text.mid(at, kIdLength), length.toString(), text.mid(valueAt, n)});
        at = valueAt + n;
    }
    return entries;
}

QString FieldsDataValue(const QList<TFieldsDataEntry>& entries, const QString& id)
{
    QString value;
    for (const TFieldsDataEntry& e : entries) {
        if (e.id != id)
            continue;
        if (e.value.isEmpty())
            return QString();
        value = e.value;
    }
    return value;
}

QString StripTags(const QString& html)
{
    QString out;
    out.reserve(html.size());
    qsizetype at = 0;
    while (at < html.size()) {
        const qsizetype open = html.indexOf(QLatin1Char('<'), at);
        if (open < 0) {
            out += QStringView(html).mid(at);
            break;
        }
        const qsizetype close = html.indexOf(QLatin1Char('>'), open + 1);
        if (close < 0) {
            out += QStringView(html).mid(at);  // no tag: the rest is text
            break;
        }
        out += QStringView(html).mid(at, open - at);
        at = close + 1;
    }
    return decodeReferences(out);
}

}  // namespace qvintake
