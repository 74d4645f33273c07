#include "import/vcard.h"

#include "import/importfile.h"

#include <QStringDecoder>

#include <optional>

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
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (c == separator && !quoted) {
            parts.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    parts.append(text.mid(start));
    return parts;
}

QString unquoted(QString v)
{
    v = v.trimmed();
    if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
        v = v.mid(1, v.size() - 2);
    return v;
}

// The position of the first ":" outside double quotes; -1 when there is none.
template <typename Text>
qsizetype valueColon(const Text& line)
{
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted)
            return i;
    }
    return -1;
}

bool parseLine(const QString& line, ContentLine* out)
{
    const qsizetype colon = valueColon(line);
    if (colon <= 0)
        return false;
    // Most lines name no parameter: no list of parts for them.
    QStringList head;
    QStringView name = QStringView(line).left(colon);
    if (name.contains(QLatin1Char(';'))) {
        head = splitOutsideQuotes(line.left(colon), QLatin1Char(';'));
        name = head[0];
    }
    name = name.trimmed();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name = name.mid(dot + 1);
    out->name = name.toString().toUpper();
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

// A decoder of a named character set; none for an empty or unknown name.
std::optional<QStringDecoder> decoderOf(const QString& charset)
{
    if (charset.isEmpty())
        return std::nullopt;
    QStringDecoder decoder(charset.toUtf8().constData(), QStringDecoder::Flag::Stateless);
    if (!decoder.isValid())
        return std::nullopt;
    return decoder;
}

// Bytes in the line's CHARSET, or UTF-8 when it names none. False when
// they cannot be read that way.
bool decodeCharset(const QByteArray& bytes, const QString& charset, QString* text)
{
    if (std::optional<QStringDecoder> decoder = decoderOf(charset)) {
        *text = decoder->decode(bytes);
        return !decoder->hasError();
    }
    if (!IsCleanUtf8(bytes))
        return false;
    *text = QString::fromUtf8(bytes);
    return true;
}

// The value as text: decoded when it is QUOTED-PRINTABLE. False when the
// decoded bytes cannot be read.
bool valueText(const ContentLine& line, QString* text)
{
    if (line.encoding == QLatin1String("QUOTED-PRINTABLE"))
        return decodeCharset(decodeQuotedPrintable(line.value), line.charset, text);
    *text = line.value;
    return true;
}

// The CHARSET= parameter of a line's head; empty when it has none.
QString charsetOfHead(const QString& head)
{
    const QStringList params = splitOutsideQuotes(head, QLatin1Char(';'));
    for (qsizetype i = 1; i < params.size(); ++i) {
        const QString param = params[i].trimmed();
        if (param.startsWith(QLatin1String("CHARSET="), Qt::CaseInsensitive))
            return unquoted(param.mid(8));
    }
    return QString();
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

void applyLine(const ContentLine& line, const QString& value, TvCardItem& card)
{
    const QString& n = line.name;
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
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            ++i;  // the escaped character stays with its piece
        } else if (c == separator) {
            pieces.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    if (start < text.size())
        pieces.append(text.mid(start));
    return pieces;
}

bool NamesItsOwnCharset(QByteArrayView line)
{
    const qsizetype colon = valueColon(line);
    if (colon <= 0)
        return false;
    const QString charset = charsetOfHead(QString::fromLatin1(line.first(colon)));
    return decoderOf(charset).has_value() && charset.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) != 0;
}

bool ReadCards(const QByteArray& bytes, const TCardSink& each, TReadProblem* problem)
{
    *problem = TReadProblem();
    problem->badByte = FirstUnreadableByte(bytes, NamesItsOwnCharset);
    if (problem->badByte >= 0)
        return false;
    const QByteArray text = TextAsUtf8(bytes);
    TLineCursor lines(text, true);
    const auto is = [](const ContentLine& c, const char* name, const char* value) {
        return c.name == QLatin1String(name) && c.value.trimmed().compare(QLatin1String(value), Qt::CaseInsensitive) == 0;
    };
    bool open = false;
    TvCardItem card;
    int lineNumber = 0;
    while (lines.Next()) {
        ++lineNumber;
        const QByteArrayView raw = lines.Line();
        QString line;
        const qsizetype colon = IsCleanUtf8(raw) ? -1 : valueColon(raw);
        std::optional<QStringDecoder> decoder;
        if (colon > 0)
            decoder = decoderOf(charsetOfHead(QString::fromLatin1(raw.first(colon))));
        if (decoder) {
            // A line that names its own character set (the judge let only such lines through).
            line = QString::fromLatin1(raw.first(colon)) + QLatin1Char(':') + decoder->decode(raw.sliced(colon + 1));
        } else {
            line = QString::fromUtf8(raw);
        }
        ContentLine content;
        if (!parseLine(line, &content))
            continue;
        if (is(content, "BEGIN", "VCARD")) {
            if (open && !each(card, lines.LineOffset()))  // a card left open before the next one
                return false;
            card = TvCardItem();
            open = true;
            continue;
        }
        if (!open)
            continue;
        if (is(content, "END", "VCARD")) {
            open = false;
            if (!each(card, lines.Position()))
                return false;
            continue;
        }
        // A QUOTED-PRINTABLE value ending with "=" goes on in the next line.
        if (content.encoding == QLatin1String("QUOTED-PRINTABLE")) {
            while (content.value.endsWith(QLatin1Char('=')) && lines.Next()) {
                ++lineNumber;
                content.value.chop(1);
                content.value += QString::fromUtf8(lines.Line());
            }
        }
        QString value;
        if (!valueText(content, &value)) {
            problem->message = QStringLiteral("line %1: the value of %2 is not UTF-8 and names no character set "
                                              "that reads it")
                                   .arg(lineNumber)
                                   .arg(content.name);
            return false;
        }
        applyLine(content, value, card);
    }
    if (open)
        return each(card, lines.Position());
    return true;
}

const TvCardItem* TvCard::Item(int index) const
{
    return index >= 0 && index < items_.size() ? &items_[index] : nullptr;
}

bool TvCard::LoadFromBytes(const QByteArray& bytes, TReadProblem* problem)
{
    items_.clear();
    TReadProblem local;
    const bool ok = ReadCards(bytes, [this](const TvCardItem& card, qint64) {
        items_.append(card);
        return true;
    }, problem ? problem : &local);
    if (!ok)
        items_.clear();
    return ok;
}

}  // namespace qvintake
