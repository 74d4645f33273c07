#include "import/vcard.h"

#include "import/importfile.h"
#include "import/librarytexts.h"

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

// Calls `each` with the parts of `text` between separators outside double quotes.
template <class Each>
void forEachOutsideQuotes(QByteArrayView text, char separator, const Each& each)
{
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == separator && !quoted) {
            each(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    each(text.sliced(start));
}

QByteArrayView unquoted(QByteArrayView v)
{
    v = v.trimmed();
    if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
        v = v.sliced(1, v.size() - 2);
    return v;
}

// A name or keyword in capitals; the names every card repeats come from a
// table instead of a new text each time.
QString upperLatin1(QByteArrayView text)
{
    static const char* const words[] = {"N",     "FN",    "ORG",  "ADR",  "TEL",   "EMAIL", "URL",      "NOTE", "VERSION",
                                        "TITLE", "HOME",  "WORK", "VOICE", "CELL", "PREF",  "INTERNET", "FAX"};
    static const QList<QString> texts = [] {
        QList<QString> t;
        for (const char* w : words)
            t.append(QString::fromLatin1(w));
        return t;
    }();
    for (size_t i = 0; i < std::size(words); ++i) {
        if (qstrlen(words[i]) == size_t(text.size()) && qstrnicmp(text.data(), words[i], size_t(text.size())) == 0)
            return texts[qsizetype(i)];
    }
    return QString::fromLatin1(text).toUpper();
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

// A content line's head (its name and parameters, before the value's ":")
// taken apart; the head is ASCII by the grammar and read as bytes.
void parseHead(QByteArrayView head, ContentLine* out)
{
    bool first = true;
    forEachOutsideQuotes(head, ';', [&](QByteArrayView part) {
        if (first) {
            first = false;
            QByteArrayView name = part.trimmed();
            const qsizetype dot = name.lastIndexOf('.');
            out->name = upperLatin1(dot < 0 ? name : name.sliced(dot + 1));
            return;
        }
        const QByteArrayView param = part.trimmed();
        const qsizetype eq = param.indexOf('=');
        if (eq < 0) {
            // A bare keyword of 2.1: a type, or the encoding.
            const QString keyword = upperLatin1(param);
            if (keyword == QLatin1String("QUOTED-PRINTABLE") || keyword == QLatin1String("BASE64")
                || keyword == QLatin1String("8BIT"))
                out->encoding = keyword;
            else if (!keyword.isEmpty())
                out->types.append(keyword);
            return;
        }
        const QByteArrayView key = param.first(eq).trimmed();
        const QByteArrayView value = unquoted(param.sliced(eq + 1));
        if (key.compare("TYPE", Qt::CaseInsensitive) == 0) {
            forEachOutsideQuotes(value, ',', [&](QByteArrayView t) {
                if (const QByteArrayView type = unquoted(t); !type.isEmpty())
                    out->types.append(upperLatin1(type));
            });
        } else if (key.compare("ENCODING", Qt::CaseInsensitive) == 0) {
            out->encoding = upperLatin1(value);
        } else if (key.compare("CHARSET", Qt::CaseInsensitive) == 0) {
            out->charset = QString::fromLatin1(value);
        }
    });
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
    pieces.reserve(text.count(separator) + 1);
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

namespace {

// The properties whose values reach the database: only their values are
// judged; a broken PHOTO or NOTE never costs the card.
bool isStored(const QString& name)
{
    static const QStringList stored = {QStringLiteral("N"), QStringLiteral("FN"), QStringLiteral("ORG"),
                                       QStringLiteral("ADR"), QStringLiteral("TEL"), QStringLiteral("EMAIL"),
                                       QStringLiteral("URL")};
    return stored.contains(name);
}

bool isUtf8Name(const QString& charset)
{
    return charset.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0
        || charset.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) == 0;
}

// Whether a decoded value holds a control character other than TAB, LF and CR.
bool holdsControl(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0x7F)
            return true;
    }
    return false;
}

// The text of a stored property's value; empty `why` when it reads,
// otherwise why it does not (the card is then left out). `valueColumn` is
// where the value starts in its line, from 0.
QString storedValue(const ContentLine& line, QByteArrayView raw, qint64 valueColumn, QString* why)
{
    const bool namedCharset = !line.charset.isEmpty() && !isUtf8Name(line.charset);
    std::optional<QStringDecoder> decoder;
    if (namedCharset) {
        decoder = decoderOf(line.charset);
        if (!decoder) {
            *why = FormatText(MSG_WHYCHARSET, {line.charset});
            return QString();
        }
    }
    QByteArray bytes;
    const bool encoded = line.encoding == QLatin1String("QUOTED-PRINTABLE") || line.encoding == QLatin1String("BASE64")
                         || line.encoding == QLatin1String("B");
    if (encoded) {
        // The encoded text itself must be plain.
        if (const QString reason = NotTextReason(raw, valueColumn); !reason.isEmpty()) {
            *why = reason;
            return QString();
        }
        bytes = line.encoding == QLatin1String("QUOTED-PRINTABLE")
                    ? decodeQuotedPrintable(QString::fromLatin1(raw))
                    : QByteArray::fromBase64(raw.toByteArray());
    } else if (!decoder) {
        if (const QString reason = NotTextReason(raw, valueColumn); !reason.isEmpty()) {
            *why = reason;
            return QString();
        }
        return QString::fromUtf8(raw);
    } else {
        bytes = raw.toByteArray();
    }
    QString text;
    bool read = false;
    if (decoder) {
        text = decoder->decode(bytes);
        read = !decoder->hasError();
    } else {
        read = IsCleanUtf8(bytes) || [&] {
            // A decoded value may carry its line breaks (=0D=0A).
            QByteArray plain = bytes;
            plain.replace('\r', ' ').replace('\n', ' ');
            return IsCleanUtf8(plain);
        }();
        text = QString::fromUtf8(bytes);
    }
    if (!read || holdsControl(text)) {
        *why = FormatText(MSG_WHYDECODED, {line.name, namedCharset ? line.charset : QStringLiteral("UTF-8")});
        return QString();
    }
    return text;
}

// A content line's name as its head gives it: before the first ";",
// without its group ("item1."); empty when there is none.
QByteArrayView nameOfHead(QByteArrayView head)
{
    const qsizetype semi = head.indexOf(';');
    QByteArrayView name = (semi < 0 ? head : head.first(semi)).trimmed();
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? name : name.sliced(dot + 1);
}

// Whether a word is `word`, without regard to the case of ASCII letters.
bool sameWord(QByteArrayView text, const char* word)
{
    const qsizetype n = qsizetype(qstrlen(word));
    return text.size() == n && qstrnicmp(text.data(), word, n) == 0;
}


}  // namespace

bool ReadCards(const QByteArray& bytes, const TCardSink& each, TReadProblem* problem)
{
    *problem = TReadProblem();
    const QByteArray text = TextAsUtf8(bytes);
    TContentLines lines(text, true);
    const auto notEnded = [&](qint64 line) {
        problem->message = FormatText(MSG_ERRSTRUCTURE, {QString::number(line), QStringLiteral("1"), MSG_CARDNOTENDED});
        return false;
    };
    bool open = false;
    TvCardItem card;
    qint64 number = 0;      // the open card's, from 1
    qint64 beginLine = 0;   // where it begins
    qint64 faultLine = 0;   // where its first unreadable value is
    QString why;            // why it cannot be read; empty while it can
    int agentDepth = 0;     // cards nested in an AGENT value, open
    bool agentNext = false; // an empty AGENT value: its card may follow
    bool seenN = false, seenFN = false, seenORG = false;
    while (lines.Next()) {
        const QByteArrayView raw = lines.Line();
        const qsizetype colon = valueColon(raw);
        if (colon <= 0)
            continue;
        // The head is ASCII by the grammar and read as bytes; the value is
        // judged below, when it is stored.
        const QByteArrayView head = raw.first(colon);
        const QByteArrayView name = nameOfHead(head);
        if (name.isEmpty())
            continue;
        const QByteArrayView rawValue = raw.sliced(colon + 1);
        const bool begins = sameWord(name, "BEGIN") && sameWord(rawValue.trimmed(), "VCARD");
        const bool ends = sameWord(name, "END") && sameWord(rawValue.trimmed(), "VCARD");
        if (agentDepth > 0) {
            agentDepth += begins ? 1 : ends ? -1 : 0;
            continue;
        }
        if (agentNext) {
            agentNext = false;
            if (begins) {
                agentDepth = 1;
                continue;
            }
        }
        if (begins) {
            if (open)
                return notEnded(beginLine);
            open = true;
            card = TvCardItem();
            ++number;
            beginLine = lines.Number();
            why.clear();
            seenN = seenFN = seenORG = false;
            continue;
        }
        if (!open)
            continue;
        if (ends) {
            open = false;
            if (!why.isEmpty())
                problem->Skip(number, faultLine, why);
            else if (!each(card, lines.Position()))
                return false;
            continue;
        }
        const bool agent = sameWord(name, "AGENT");
        ContentLine content;
        if (head.contains(';'))
            parseHead(head, &content);
        else
            content.name = upperLatin1(name);
        if (agent) {
            // The agent's own card, inline (2.1) or escaped in the value (3.0),
            // is the value of AGENT: it never ends this one, and is not kept.
            const QByteArrayView v = TrimmedRight(rawValue);
            if (v.isEmpty())
                agentNext = true;
            else if (QLatin1String(v).trimmed().compare(QLatin1String("BEGIN:VCARD"), Qt::CaseInsensitive) == 0)
                agentDepth = 1;
            continue;
        }
        if (!why.isEmpty())
            continue;  // left out already: read on to its end
        QString value;
        if (isStored(content.name)) {
            QString reason;
            value = storedValue(content, rawValue, colon + 1, &reason);
            if (!reason.isEmpty()) {
                why = reason;
                faultLine = lines.Number();
                continue;
            }
        } else {
            content.value = QString::fromUtf8(rawValue);
            if (!valueText(content, &value))
                value = content.value;
        }
        // The first of a name, a formatted name or a company is the one
        // other programs show; a repeat changes nothing.
        bool* seen = content.name == QLatin1String("N")     ? &seenN
                     : content.name == QLatin1String("FN")  ? &seenFN
                     : content.name == QLatin1String("ORG") ? &seenORG
                                                            : nullptr;
        if (seen && *seen)
            continue;
        if (seen)
            *seen = true;
        applyLine(content, value, card);
    }
    if (open || agentDepth > 0)
        return notEnded(beginLine);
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
