/*
 * Loads an import file and prepares its bytes for line-by-line readers. ReadImportFile enforces
 * the size limit. FirstUnreadableByte and NotTextReason find and describe the first byte that is
 * not UTF-8 text or is a control character, and a caller may exempt whole logical lines.
 * TextAsUtf8 strips a byte-order mark or transcodes UTF-16; it marks the units that are no text,
 * so they are caught later inside their own record. TLineCursor walks the physical lines of those
 * bytes, joining folds when asked, and TContentLines builds content lines over it, with a one-line
 * push-back and quoted-printable soft breaks.
 */
#include "import/importfile.h"

#include "import/librarytexts.h"

#include <QDateTime>
#include <QFile>
#include <QStringDecoder>
#include <QStringList>
#include <QTimeZone>

#include <cstring>

namespace qvintake {

namespace {

// Tab, LF, FF and CR are allowed. Every other C0 code, and DEL, counts as a control character.
bool isControl(unsigned c)
{
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\f' && c != '\r') || c == 0x7F;
}

// The offset of the first byte in [from, to) that breaks UTF-8 or is a
// control character; `to` when there is none.
qsizetype firstBadUtf8(const unsigned char* p, qsizetype from, qsizetype to)
{
    qsizetype i = from;
    while (i < to) {
        // Eight printable ASCII bytes at a time: no high bit, none below
        // 0x20, no DEL.
        if (to - i >= 8) {
            quint64 w;
            std::memcpy(&w, p + i, 8);
            constexpr quint64 ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
            // Subtracting 0x20 from each byte sets the high bit of any byte below 0x20. The XOR
            // turns a DEL byte into zero, so subtracting one sets its high bit. A borrow that
            // spills into the next byte can only flag a clean word, which then takes the
            // byte-by-byte path.
            const quint64 del = w ^ (0x7F * ones);
            if (((w | (w - 0x20 * ones) | (del - ones)) & highs) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char c = p[i];
        if (c < 0x80) {
            if (isControl(c))
                return i;
            ++i;
            continue;
        }
        int more = 0;
        unsigned min = 0;
        unsigned cp = 0;
        // Bytes 0x80 to 0xC1 and 0xF5 to 0xFF never start a sequence; the 0xFF that starts a
        // marked UTF-16 unit is among them. A sequence cut off by `to` counts as bad at its lead
        // byte.
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1, min = 0x80, cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2, min = 0x800, cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3, min = 0x10000, cp = c & 0x07;
        } else {
            return i;
        }
        for (int k = 1; k <= more; ++k) {
            if (i + k >= to || (p[i + k] & 0xC0) != 0x80)
                return i;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // A code point below the minimum is an overlong form: E0 80 80 gives 0, below 0x800, and
        // is refused. Surrogates and U+0080 to U+009F are refused too. C3 A9 gives 0xE9, passes,
        // and moves i on by 2.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || (cp >= 0x80 && cp < 0xA0))
            return i;
        i += more + 1;
    }
    return to;
}

bool hasUtf16Mark(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    return bytes.size() >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF));
}

bool hasUtf8Mark(const QByteArray& bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF");
}

// Expects the mark in bytes 0 and 1. Answers the byte offset, mark included, of the first bad
// unit, or -1. Unlike utf16AsUtf8, it also refuses C0 controls and DEL.
qint64 firstBadUtf16(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const bool little = p[0] == 0xFF;
    const qsizetype n = bytes.size();
    const auto unit = [&](qsizetype i) { return little ? unsigned(p[i] | p[i + 1] << 8) : unsigned(p[i] << 8 | p[i + 1]); };
    for (qsizetype i = 2; i < n; i += 2) {
        if (i + 1 >= n)
            return i;  // half a unit at the end
        const unsigned u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 3 >= n)
                return i;
            const unsigned low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF)
                return i;
            i += 2;
        } else if ((u >= 0xDC00 && u <= 0xDFFF) || isControl(u) || (u >= 0x80 && u < 0xA0)) {
            return i;
        }
    }
    return -1;
}

// A UTF-16 unit that is no text comes out of the transcoding below as these
// two bytes, which UTF-8 never holds, and its value in four hexadecimal
// digits: the readers judge it where it stands, inside its record, like a
// byte that is not UTF-8.
constexpr char kBadUnit[] = "\xFF\xFF";

void appendUtf8(QByteArray* out, char32_t cp)
{
    if (cp < 0x80) {
        out->append(char(cp));
    } else if (cp < 0x800) {
        out->append(char(0xC0 | cp >> 6));
        out->append(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out->append(char(0xE0 | cp >> 12));
        out->append(char(0x80 | (cp >> 6 & 0x3F)));
        out->append(char(0x80 | (cp & 0x3F)));
    } else {
        out->append(char(0xF0 | cp >> 18));
        out->append(char(0x80 | (cp >> 12 & 0x3F)));
        out->append(char(0x80 | (cp >> 6 & 0x3F)));
        out->append(char(0x80 | (cp & 0x3F)));
    }
}

// Writes the marker followed by four capital hex digits: a lone 0xD800 becomes FF FF "D800", and a
// single byte 0x41 left at the end becomes FF FF "0041".
void appendBadUnit(QByteArray* out, unsigned unit)
{
    out->append(kBadUnit);
    out->append(QByteArray::number(unit, 16).toUpper().rightJustified(4, '0'));
}

// UTF-16 after its mark as UTF-8, line breaks where they were; a unit that
// is no text by the rule (half a unit at the end, a lone surrogate, a C1
// control) comes out marked, a C0 control as itself.
QByteArray utf16AsUtf8(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const bool little = p[0] == 0xFF;
    const qsizetype n = bytes.size();
    const auto unit = [&](qsizetype i) { return little ? unsigned(p[i] | p[i + 1] << 8) : unsigned(p[i] << 8 | p[i + 1]); };
    QByteArray out;
    // Only a hint: a unit above 0x7FF takes three bytes for two, and a marked unit takes six, so
    // the array may grow past it.
    out.reserve(n + n / 2);
    for (qsizetype i = 2; i < n; i += 2) {
        if (i + 1 >= n) {
            appendBadUnit(&out, p[i]);
            break;
        }
        const unsigned u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < n) {
            const unsigned low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F 98
                // 80.
                appendUtf8(&out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        if ((u >= 0xD800 && u <= 0xDFFF) || (u >= 0x80 && u < 0xA0))
            appendBadUnit(&out, u);
        else
            appendUtf8(&out, u);
    }
    return out;
}

bool isHexDigit(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// The start of the logical line holding offset `at` (folded lines go back to
// the line they continue) and its end (before the break that no fold follows).
void logicalLine(const QByteArray& bytes, qsizetype at, qsizetype* start, qsizetype* end)
{
    const qsizetype n = bytes.size();
    const char* p = bytes.constData();
    const auto lineStart = [&](qsizetype i) {
        while (i > 0 && p[i - 1] != '\n' && p[i - 1] != '\r')
            --i;
        return i;
    };
    // A line that begins with a space or tab continues the one before. The start therefore walks
    // back over each preceding break (CR, LF or CRLF) until it reaches a line that does not begin
    // blank, or the first line of the file.
    qsizetype s = lineStart(at);
    while (s > 0 && (p[s] == ' ' || p[s] == '\t')) {
        qsizetype before = s - 1;
        if (before > 0 && p[before] == '\n' && p[before - 1] == '\r')
            --before;
        s = lineStart(before);
    }
    qsizetype e = at;
    for (;;) {
        while (e < n && p[e] != '\n' && p[e] != '\r')
            ++e;
        qsizetype next = e;
        if (next < n && p[next] == '\r')
            ++next;
        // One break is CR, LF or CRLF. A space or tab after it makes it a fold, and the end moves
        // on; otherwise the end stays before the break.
        if (next < n && p[next] == '\n' && (next == e || p[e] == '\r'))
            ++next;
        if (next < n && next > e && (p[next] == ' ' || p[next] == '\t')) {
            e = next;
            continue;
        }
        break;
    }
    *start = s;
    *end = e;
}

}  // namespace

// The size is checked before reading and again after, and the limit is shown in MiB (shifted right
// by 20).
bool ReadImportFile(const QString& fileName, QByteArray* bytes, QString* error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(fileName, file.errorString());
        return false;
    }
    if (file.size() > kMaxImportFileBytes) {
        *error = FormatText(MSG_ERRTOOBIG, {fileName, QString::number(kMaxImportFileBytes >> 20)});
        return false;
    }
    // A file that grows while it is read is cut at the limit and refused.
    *bytes = file.read(kMaxImportFileBytes + 1);
    if (bytes->size() > kMaxImportFileBytes) {
        *error = FormatText(MSG_ERRTOOBIG, {fileName, QString::number(kMaxImportFileBytes >> 20)});
        return false;
    }
    if (file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("%1: %2").arg(fileName, file.errorString());
        return false;
    }
    // Drops a single trailing 0x1A, the DOS end-of-file byte, which would otherwise count as a
    // control character.
    if (bytes->endsWith('\x1A'))
        bytes->chop(1);
    return true;
}

// Only the first kListedSkips keep their details, but every skip is counted.
void TReadProblem::Skip(qint64 number, qint64 line, const QString& why)
{
    if (skipped.size() < kListedSkips)
        skipped.append({number, line, why});
    ++skippedCount;
}

// Answers empty when all the bytes are text. `column0` is the column of the first byte, and the
// column reported is one-based: "ab" followed by FF FF "D800" names column 3 and 0xD800, and a
// 0x01 at byte 4 names column 5.
QString NotTextReason(QByteArrayView bytes, qint64 column0)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype bad = firstBadUtf8(p, 0, bytes.size());
    if (bad >= bytes.size())
        return QString();
    if (bytes.size() - bad >= 6 && p[bad] == 0xFF && p[bad + 1] == 0xFF && isHexDigit(p[bad + 2])
        && isHexDigit(p[bad + 3]) && isHexDigit(p[bad + 4]) && isHexDigit(p[bad + 5])) {
        // A unit of a UTF-16 file, counted in characters as that file counts them.
        const qsizetype before = QString::fromUtf8(bytes.first(bad)).size();
        return FormatText(MSG_WHYNOTUTF16, {QString::number(column0 + before + 1),
                                            QStringLiteral("0x") + QLatin1String(bytes.sliced(bad + 2, 4))});
    }
    const QString column = QString::number(column0 + bad + 1);
    // toUpper capitalises the digits but also turns "0x" into "0X", which replace restores: 0xe9
    // becomes "0xE9".
    const QString code = QStringLiteral("0x%1").arg(unsigned(p[bad]), 2, 16, QLatin1Char('0')).toUpper().replace(
        QLatin1String("0X"), QLatin1String("0x"));
    return FormatText(isControl(p[bad]) ? MSG_WHYCONTROL : MSG_WHYNOTUTF8, {column, code});
}

bool IsCleanUtf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    return firstBadUtf8(p, 0, bytes.size()) == bytes.size();
}

// A UTF-16 file is judged whole and `exempt` is never consulted. Otherwise offsets count from the
// first byte, mark included. Each bad byte's logical line is offered to `exempt`, and an exempted
// line is skipped to its end, so later faults on it go unreported.
qint64 FirstUnreadableByte(const QByteArray& bytes, const TLineExemption& exempt)
{
    if (hasUtf16Mark(bytes))
        return firstBadUtf16(bytes);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = hasUtf8Mark(bytes) ? 3 : 0;
    while (i < n) {
        const qsizetype bad = firstBadUtf8(p, i, n);
        if (bad >= n)
            return -1;
        if (!exempt)
            return bad;
        qsizetype start = 0, end = 0;
        logicalLine(bytes, bad, &start, &end);
        if (!exempt(QByteArrayView(bytes).sliced(start, end - start)))
            return bad;
        i = end;
    }
    return -1;
}

QByteArray TextAsUtf8(const QByteArray& bytes)
{
    if (hasUtf16Mark(bytes))
        return utf16AsUtf8(bytes);
    if (hasUtf8Mark(bytes))
        return bytes.mid(3);
    return bytes;
}

// Unlike TextAsUtf8, this decodes with Qt's decoders and marks nothing.
QString DecodeFileText(const QByteArray& bytes)
{
    if (hasUtf16Mark(bytes)) {
        QStringDecoder utf16(bytes.at(0) == '\xFF' ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                             QStringDecoder::Flag::Stateless);
        return utf16.decode(QByteArrayView(bytes).sliced(2));
    }
    return QString::fromUtf8(hasUtf8Mark(bytes) ? QByteArrayView(bytes).sliced(3) : QByteArrayView(bytes));
}

// A break (CRLF counted once) that is followed by a space or tab is removed together with that one
// blank, and further blanks stay: "SUM\r\n MARY" becomes "SUMMARY".
QString UnfoldLines(const QString& text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            qsizetype next = i + 1;
            if (c == QLatin1Char('\r') && next < n && text[next] == QLatin1Char('\n'))
                ++next;
            if (next < n && (text[next] == QLatin1Char(' ') || text[next] == QLatin1Char('\t'))) {
                i = next;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QString Unescape(const QString& text)
{
    if (!text.contains(QLatin1Char('\\')))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\\') || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const QChar next = text[i + 1];
        switch (next.unicode()) {
        case ',':
        case ';':
        case ':':
        case '"':
        case '\\':
            out += next;
            ++i;
            break;
        case 'n':
        case 'N':
            out += QLatin1Char('\n');
            ++i;
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

// CR, LF and CRLF each end a line. A final break adds no empty line, and "a\n\nb" gives "a", ""
// and "b".
QStringList SplitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

void TLineCursor::physicalLine(qsizetype from, qsizetype* end, qsizetype* next) const
{
    const char* p = text_.data();
    const qsizetype n = text_.size();
    qsizetype e = from;
    while (e < n && p[e] != '\n' && p[e] != '\r')
        ++e;
    *end = e;
    if (e < n && p[e] == '\r' && e + 1 < n && p[e + 1] == '\n')
        *next = e + 2;
    else
        *next = e < n ? e + 1 : n;
}

bool TLineCursor::Next()
{
    if (pos_ >= text_.size())
        return false;
    lineStart_ = pos_;
    qsizetype end = 0, next = 0;
    physicalLine(pos_, &end, &next);
    // A fold needs unfolding switched on, a break and a space or tab right after it. `next == end`
    // happens only when the text ended with no break.
    const auto folds = [&](qsizetype at) {
        return unfold_ && at < text_.size() && at > 0 && (text_[at] == ' ' || text_[at] == '\t');
    };
    if (!folds(next) || next == end) {
        // A line without folds is a view into the text, with no copy. A folded line lives in
        // joined_ and holds only until the next call.
        line_ = text_.sliced(pos_, end - pos_);
        pos_ = next;
        return true;
    }
    joined_ = text_.sliced(pos_, end - pos_).toByteArray();
    while (folds(next) && next > end) {
        // Exactly one blank after each break is dropped: "SUM" followed by " MARY" gives
        // "SUMMARY".
        const qsizetype from = next + 1;
        physicalLine(from, &end, &next);
        joined_.append(text_.sliced(from, end - from));
    }
    line_ = joined_;
    pos_ = next;
    return true;
}

// Years 1 to 9999 are written digit by digit, from the right, into a fixed buffer; other years,
// and an invalid date or time, go through QDateTime. 2024-03-14 09:30:00 gives
// "2024-03-14T09:30:00".
QString IsoDateTimeText(const QDate& date, const QTime& time)
{
    const int year = date.isValid() && time.isValid() ? date.year() : 0;
    if (year < 1 || year > 9999)
        return QDateTime(date, time, QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    char16_t text[19];
    const auto put = [&](int at, int value, int width) {
        for (int i = at + width - 1; i >= at; --i, value /= 10)
            text[i] = char16_t(u'0' + value % 10);
    };
    put(0, year, 4);
    text[4] = u'-';
    put(5, date.month(), 2);
    text[7] = u'-';
    put(8, date.day(), 2);
    text[10] = u'T';
    put(11, time.hour(), 2);
    text[13] = u':';
    put(14, time.minute(), 2);
    text[16] = u':';
    put(17, time.second(), 2);
    return QString(reinterpret_cast<const QChar*>(text), 19);
}

bool IsBlankLine(QByteArrayView line)
{
    for (char c : line) {
        if (c != ' ' && c != '\t')
            return false;
    }
    return true;
}

QByteArrayView TrimmedRight(QByteArrayView line)
{
    while (!line.isEmpty() && (line.back() == ' ' || line.back() == '\t'))
        line.chop(1);
    return line;
}

namespace {

// Whether `text` holds `word` in any case of its ASCII letters; unlike a
// case-blind QLatin1String search it allocates nothing, and it runs on
// every line of a card.
bool containsNoCase(QByteArrayView text, QByteArrayView word)
{
    for (qsizetype i = 0; i + word.size() <= text.size(); ++i) {
        if (qstrnicmp(text.data() + i, word.data(), size_t(word.size())) == 0)
            return true;
    }
    return false;
}

// Whether a content line's parameters (before the first ":" outside quotes) say QUOTED-PRINTABLE.
bool saysQuotedPrintable(QByteArrayView line)
{
    // Quotes toggle, so a ":" inside a quoted value does not end the parameters.
    // "NOTE;ENCODING=QUOTED-PRINTABLE:x" says yes, "NOTE:QUOTED-PRINTABLE" says no, and a line
    // with no unquoted ":" says no.
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted)
            return containsNoCase(line.first(i), "QUOTED-PRINTABLE");
    }
    return false;
}

}  // namespace

// A pushed-back line is handed out again, with its own number, before the cursor moves on.
// Otherwise numbers count physical lines from 1.
bool TContentLines::physical(QByteArrayView* line)
{
    if (pushedBack_) {
        pushedBack_ = false;
        *line = pushed_;
        physicalNumber_ = pushedNumber_;
        return true;
    }
    if (!cursor_.Next())
        return false;
    physicalNumber_ = ++lineCount_;
    *line = cursor_.Line();
    return true;
}

// There is a single slot: it keeps the view, its number and the cursor's offset until physical()
// hands them out.
void TContentLines::pushBack(QByteArrayView line)
{
    pushedBack_ = true;
    pushed_ = line;
    pushedNumber_ = physicalNumber_;
    pushedOffset_ = cursor_.LineOffset();
}

bool TContentLines::Next()
{
    QByteArrayView first;
    do {
        if (!physical(&first))
            return false;
    } while (IsBlankLine(first));
    number_ = physicalNumber_;
    // While the line, with trailing blanks trimmed, ends in "=", the "=" is dropped and the next
    // physical line, trimmed the same way, is appended: "...PRINTABLE:ab=" and "cd" give
    // "...PRINTABLE:abcd". Such a line takes no folded continuations.
    if (softBreaks_ && saysQuotedPrintable(first)) {
        joined_ = TrimmedRight(first).toByteArray();
        QByteArrayView next;
        while (joined_.endsWith('=') && physical(&next)) {
            joined_.chop(1);
            joined_.append(TrimmedRight(next));
        }
        line_ = joined_;
        return true;
    }
    line_ = first;
    bool copied = false;
    QByteArrayView next;
    // A following line that starts with a space or tab is appended without its first blank, and
    // lines of blanks in between are passed over. The first other line is pushed back to open the
    // next call, and the first line is copied only when a continuation exists.
    while (physical(&next)) {
        if (IsBlankLine(next))
            continue;
        if (next.front() != ' ' && next.front() != '\t') {
            pushBack(next);
            break;
        }
        if (!copied) {
            joined_ = first.toByteArray();
            copied = true;
        }
        joined_.append(next.sliced(1));
    }
    if (copied)
        line_ = joined_;
    return true;
}

}  // namespace qvintake
