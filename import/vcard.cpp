#include "import/vcard.h"

#include "import/importfile.h"

#include <QStringDecoder>

namespace qvintake {

namespace {

const char* const kAddressKeywords[] = {"DOM", "INTL", "POSTAL", "PARCEL", "HOME", "WORK"};
const char* const kPhoneKeywords[] = {"PREF", "WORK", "HOME", "VOICE", "FAX", "MSG", "CELL",
                                      "PAGER", "BBS", "MODEM", "CAR", "ISDN", "VIDEO"};
const char* const kEmailKeywords[] = {"AOL", "APPLELINK", "ATTMAIL", "CIS", "EWORLD", "INTERNET", "IBMMAIL",
                                      "MCIMAIL", "POWERSHARE", "PRODIGY", "TLX", "X400", "MESSENGER"};

// One content line taken apart.
struct ContentLine {
    QString name;           // without its group
    QStringList types;      // TYPE values and bare keywords, upper case
    QString encoding;       // upper case
    QString charset;
    QString value;          // raw, after the first ":" outside quotes
};

// Splits at a separator outside double quotes.
QStringList splitOutsideQuotes(const QString& text, QChar separator)
{
    QStringList parts;
    QString current;
    bool quoted = false;
    for (QChar c : text) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (c == separator && !quoted) {
            parts.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    parts.append(current);
    return parts;
}

QString unquoted(QString v)
{
    v = v.trimmed();
    if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
        v = v.mid(1, v.size() - 2);
    return v;
}

bool parseLine(const QString& line, ContentLine* out)
{
    qsizetype colon = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == QLatin1Char('"'))
            quoted = !quoted;
        else if (line[i] == QLatin1Char(':') && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon <= 0)
        return false;
    const QStringList head = splitOutsideQuotes(line.left(colon), QLatin1Char(';'));
    QString name = head[0].trimmed();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name = name.mid(dot + 1);
    out->name = name;
    out->value = line.mid(colon + 1);
    for (qsizetype i = 1; i < head.size(); ++i) {
        const QString param = head[i].trimmed();
        const qsizetype eq = param.indexOf(QLatin1Char('='));
        if (eq < 0) {
            // A bare keyword of 2.1: a type, or the encoding.
            const QString keyword = param.toUpper();
            if (keyword == QLatin1String("QUOTED-PRINTABLE") || keyword == QLatin1String("BASE64")
                || keyword == QLatin1String("8BIT"))
                out->encoding = keyword;
            else if (!keyword.isEmpty())
                out->types.append(keyword);
            continue;
        }
        const QString key = param.left(eq).trimmed().toUpper();
        const QString value = unquoted(param.mid(eq + 1));
        if (key == QLatin1String("TYPE")) {
            for (const QString& t : splitOutsideQuotes(value, QLatin1Char(',')))
                if (!unquoted(t).isEmpty())
                    out->types.append(unquoted(t).toUpper());
        } else if (key == QLatin1String("ENCODING")) {
            out->encoding = value.toUpper();
        } else if (key == QLatin1String("CHARSET")) {
            out->charset = value;
        }
    }
    return true;
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// The bytes of a QUOTED-PRINTABLE value; characters that are not "=XX" are
// taken as they are (as UTF-8 when they are not ASCII).
QByteArray decodeQuotedPrintable(const QString& value)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('=') && i + 2 < value.size()) {
            const int hi = hexDigit(value[i + 1]);
            const int lo = hexDigit(value[i + 2]);
            if (hi >= 0 && lo >= 0) {
                bytes.append(char(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        if (c.unicode() < 0x80)
            bytes.append(char(c.unicode()));
        else
            bytes.append(QString(c).toUtf8());
    }
    return bytes;
}

QString decodeCharset(const QByteArray& bytes, const QString& charset)
{
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.toUtf8().constData(), QStringDecoder::Flag::Stateless);
        if (decoder.isValid()) {
            const QString text = decoder.decode(bytes);
            if (!decoder.hasError())
                return text;
        }
    }
    return DecodeFileText(bytes);
}

// The value as text: decoded when it is QUOTED-PRINTABLE.
QString valueText(const ContentLine& line)
{
    if (line.encoding == QLatin1String("QUOTED-PRINTABLE"))
        return decodeCharset(decodeQuotedPrintable(line.value), line.charset);
    return line.value;
}

unsigned typeBits(const QStringList& types, const char* const* keywords, int count)
{
    unsigned bits = 0;
    for (const QString& t : types)
        for (int k = 0; k < count; ++k)
            if (t == QLatin1String(keywords[k]))
                bits |= 1u << k;
    return bits;
}

TVCEmailType emailType(const QStringList& types)
{
    TVCEmailType type = vceDefault;
    for (int k = 0; k < 13; ++k)
        if (types.contains(QLatin1String(kEmailKeywords[k])))
            type = TVCEmailType(k + 1);
    return type;
}

QString piece(const QStringList& pieces, int i)
{
    return i < pieces.size() ? Unescape(pieces[i]) : QString();
}

void applyLine(const ContentLine& line, TvCardItem& card)
{
    const QString& n = line.name;
    const QString value = valueText(line);
    if (n == QLatin1String("N")) {
        const QStringList p = SplitEscaped(value, QLatin1Char(';'));
        card.Identity.Name = {piece(p, 0), piece(p, 1), piece(p, 2), piece(p, 3), piece(p, 4)};
    } else if (n == QLatin1String("FN")) {
        card.Identity.FormattedName = Unescape(value);
    } else if (n == QLatin1String("SORT-STRING")) {
        card.Identity.SortString = Unescape(value);
    } else if (n == QLatin1String("ORG")) {
        const QStringList p = SplitEscaped(value, QLatin1Char(';'));
        TVCCompanyRec& c = card.Identity.Company;
        c.CompanyName = piece(p, 0);
        c.CompanyUnit = piece(p, 1);
        c.SubUnit1 = piece(p, 2);
        c.SubUnit2 = piece(p, 3);
        c.SubUnit3 = piece(p, 4);
        c.SubUnit4 = piece(p, 5);
    } else if (n == QLatin1String("TITLE")) {
        card.Identity.Company.Title = Unescape(value);
    } else if (n == QLatin1String("ROLE")) {
        card.Identity.Company.Role = Unescape(value);
    } else if (n == QLatin1String("ADR")) {
        if (card.AddressCount >= int(card.Address.size()))
            return;
        const QStringList p = SplitEscaped(value, QLatin1Char(';'));
        TVCAddressRec& a = card.Address[size_t(card.AddressCount++)];
        a.Attributes = typeBits(line.types, kAddressKeywords, 6);
        a.Postbox = piece(p, 0);
        a.ExtendedAddress = piece(p, 1);
        a.Street = piece(p, 2);
        a.Locality = piece(p, 3);
        a.Region = piece(p, 4);
        a.PostalCode = piece(p, 5);
        a.Country = piece(p, 6);
    } else if (n == QLatin1String("TEL")) {
        if (card.PhoneCount >= int(card.Phone.size()))
            return;
        TVCPhoneRec& t = card.Phone[size_t(card.PhoneCount++)];
        t.Attributes = typeBits(line.types, kPhoneKeywords, 13);
        QString number = Unescape(value).trimmed();
        if (number.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
            number = number.mid(4);
        t.Number = number;
    } else if (n == QLatin1String("EMAIL")) {
        if (card.EmailCount >= int(card.EmailAddress.size()))
            return;
        TVCEmailRec& e = card.EmailAddress[size_t(card.EmailCount++)];
        e.EmailType = emailType(line.types);
        e.Address = Unescape(value).trimmed();
    } else if (n == QLatin1String("NOTE")) {
        card.Comment = Unescape(value).split(QLatin1Char('\n'));
    } else if (n == QLatin1String("URL")) {
        if (card.URL1.isEmpty())
            card.URL1 = Unescape(value);
        else if (card.URL2.isEmpty())
            card.URL2 = Unescape(value);
    } else if (n == QLatin1String("VERSION")) {
        card.Version = value.trimmed();
    }
}

}  // namespace

QStringList SplitEscaped(const QString& text, QChar separator)
{
    QStringList pieces;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            current += c;
            current += text[++i];
        } else if (c == separator) {
            pieces.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        pieces.append(current);
    return pieces;
}

const TvCardItem* TvCard::Item(int index) const
{
    return index >= 0 && index < items_.size() ? &items_[index] : nullptr;
}

void TvCard::LoadFromBytes(const QByteArray& bytes)
{
    items_.clear();
    const QStringList lines = SplitLines(UnfoldLines(DecodeFileText(bytes)));
    bool open = false;
    TvCardItem card;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line == QLatin1String("BEGIN:VCARD")) {
            if (open)
                items_.append(card);  // a card left open before the next one
            card = TvCardItem();
            open = true;
            continue;
        }
        if (!open)
            continue;
        if (line == QLatin1String("END:VCARD")) {
            items_.append(card);
            open = false;
            continue;
        }
        ContentLine content;
        if (!parseLine(line, &content))
            continue;
        // A QUOTED-PRINTABLE value ending with "=" goes on in the next line.
        if (content.encoding == QLatin1String("QUOTED-PRINTABLE")) {
            while (content.value.endsWith(QLatin1Char('=')) && i + 1 < lines.size()) {
                content.value.chop(1);
                content.value += lines[++i];
            }
        }
        applyLine(content, card);
    }
    if (open)
        items_.append(card);
}

}  // namespace qvintake
