/*
 * Parses FIELDSDATA texts and cleans their values: ParseFieldsData splits a run of entries, each
 * an eight-character id, four hex digits of length and that many characters of value;
 * FieldsDataValue picks one id's value; StripTags drops markup, then decodes character references
 * through decodeReferences and referenceOf.
 */
#include "import/fieldsdata.h"

namespace qvintake {

namespace {

constexpr int kIdLength = 8;
constexpr int kLengthLength = 4;

// The one character of a reference such as "amp" or "#233"; 0 when it
// names none.
char32_t referenceOf(QStringView name)
{
    static const struct {
        const char* name;
        char32_t c;
    } named[] = {{"amp", U'&'}, {"lt", U'<'}, {"gt", U'>'}, {"quot", U'"'}, {"apos", U'\''}, {"nbsp", 0xA0}};
    // "#233" gives é and "#x41" gives A; zero, surrogate halves and numbers past 0x10FFFF give 0,
    // which leaves the reference in the text as written.
    if (name.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const uint n = name.size() > 1 && (name[1] == QLatin1Char('x') || name[1] == QLatin1Char('X'))
                           ? name.mid(2).toUInt(&ok, 16)
                           : name.mid(1).toUInt(&ok, 10);
        if (!ok || n == 0 || n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF))
            return 0;
        return char32_t(n);
    }
    for (const auto& r : named) {
        if (name == QLatin1String(r.name))
            return r.c;
    }
    return 0;
}

QString decodeReferences(const QString& text)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] == QLatin1Char('&')) {
            // References are short: a ";" further away ends no reference, and
            // is not looked for (a text of "&" alone stays linear).
            const qsizetype end = QStringView(text).mid(i + 1, 10).indexOf(QLatin1Char(';')) + i + 1;
            if (end > i + 1) {
                const char32_t c = referenceOf(QStringView(text).mid(i + 1, end - i - 1));
                if (c) {
                    out.append(QString::fromUcs4(&c, 1));
                    i = end + 1;
                    continue;
                }
            }
        }
        out.append(text[i]);
        ++i;
    }
    return out;
}

}  // namespace

QList<TFieldsDataEntry> ParseFieldsData(const QString& text)
{
    QList<TFieldsDataEntry> entries;
    qsizetype at = 0;
    while (at < text.size()) {
        // Example: "000000010003Ann" gives id "00000001", length 3 and value "Ann", and the next
        // entry starts at 15. Fewer than twelve characters left, a bad length or a value running
        // past the end stop the parse, keeping the entries before it.
        if (text.size() - at < kIdLength + kLengthLength)
            break;
        TFieldsDataEntry e;
        e.id = text.mid(at, kIdLength);
        e.length = text.mid(at + kIdLength, kLengthLength);
        bool ok = false;
        const uint length = e.length.toUInt(&ok, 16);
        // toUInt takes a sign and blanks too; the length is four digits.
        for (QChar c : e.length)
            ok = ok && ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                        (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')));
        const qsizetype start = at + kIdLength + kLengthLength;
        if (!ok || qsizetype(length) > text.size() - start)
            break;
        e.value = text.mid(start, length);
        entries.append(e);
        at = start + length;
    }
    return entries;
}

QString FieldsDataValue(const QList<TFieldsDataEntry>& entries, const QString& id)
{
    QString value;
    // The last entry with the id wins, but one with that id and no value returns the empty text at
    // once.
    for (const TFieldsDataEntry& e : entries) {
        if (e.id != id)
            continue;
        if (e.value.isEmpty())
            return QString();
        value = e.value;
    }
    return value;
}

QString StripTags(const QString& text)
{
    QString out;
    out.reserve(text.size());
    qsizetype at = 0;
    for (;;) {
        // "a<b>c" gives "ac"; a "<" with no ">" after it keeps the rest as written. References are
        // decoded after the tags go, so "&lt;b&gt;" stays as the text "<b>".
        const qsizetype open = text.indexOf(QLatin1Char('<'), at);
        const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char('>'), open + 1);
        if (close < 0) {
            out.append(QStringView(text).mid(at));
            break;
        }
        out.append(QStringView(text).mid(at, open - at));
        at = close + 1;
    }
    return decodeReferences(out);
}

}  // namespace qvintake
