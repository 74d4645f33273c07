#pragma once

// Reading a file for an import: the bytes, bounded, judged whole before a
// reader sees them, and walked a line at a time.
//
// The rule for text: UTF-16 with its byte-order mark, or UTF-8 (plain ASCII
// included, a byte-order mark allowed) valid from the first byte to the
// last. Nothing is guessed: bytes of an 8-bit code page are not text by this
// rule, since a guess turns "Niccolò" into "NiccolÃ²" without a word. NUL and
// the other control characters (all below 32 but TAB, LF, FF and CR, and
// DEL) are no text either: they mark a binary file. A format that names its
// own character set for a value (a vCard 2.1 property's CHARSET=) may take
// that line as it stands; nothing else does.
//
// Qt Core only: the readers built on it run in fuzz targets without widgets.

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QTime>

#include <functional>

namespace qvintake {

// The largest file a reader takes.
inline constexpr qint64 kMaxImportFileBytes = 64 * 1024 * 1024;

// Reads a whole file. False, with the reason in `error`, for a file that
// cannot be read or is larger than kMaxImportFileBytes.
bool ReadImportFile(const QString& fileName, QByteArray* bytes, QString* error);

// Why a reader stopped before the end of its file.
struct TReadProblem {
    qint64 badByte = -1;  // the offset of the first byte that is not text, or -1
    QString message;      // anything else: the line and what is wrong with it
    bool stopped() const { return badByte >= 0 || !message.isEmpty(); }
};

// Answers true to take a line that holds bytes which are no text by the rule
// (the line from its start to its end, folded continuation lines included).
using TLineExemption = std::function<bool(QByteArrayView line)>;

// The offset of the first byte that keeps `bytes` from being text by the
// rule, or -1 when all of it is. An exempted line is skipped whole.
qint64 FirstUnreadableByte(const QByteArray& bytes, const TLineExemption& exempt = {});

// Whether `bytes` are valid UTF-8 with no control character (see above).
bool IsCleanUtf8(QByteArrayView bytes);

// The text of judged bytes as UTF-8 without a byte-order mark (UTF-16 is
// converted; UTF-8 is shared, not copied). Bytes that break the rule come
// out as U+FFFD.
QByteArray TextAsUtf8(const QByteArray& bytes);

// The text of a file's bytes (a byte-order mark is dropped); bytes that break
// the rule come out as U+FFFD, never as letters of a guessed code page.
QString DecodeFileText(const QByteArray& bytes);

// Joins folded lines: a line break (CR LF, LF or CR) followed by one blank
// or tab continues the line before it; the break and that one character go.
QString UnfoldLines(const QString& text);

// The text escapes of vCard and iCalendar values: "\,", "\;", "\:", "\\",
// "\"" and "\n" or "\N" (a line break); any other backslash stays as it is.
QString Unescape(const QString& text);

// "yyyy-MM-ddTHH:mm:ss", the stored form of a date-time, as QDateTime's
// format writes it (written by hand for the years 1 to 9999: an import makes
// one or two for each of many thousands of rows).
QString IsoDateTimeText(const QDate& date, const QTime& time);

// The lines of a text: CR LF, LF and CR each end a line; a last line without
// an end counts, an empty text has none.
QStringList SplitLines(const QString& text);

// Walks the lines of a text held in bytes (CR LF, LF and CR each end one),
// optionally joining folded lines, without copying the text: a line that was
// not folded is a view into it. The text must outlive the cursor.
class TLineCursor {
public:
    TLineCursor(QByteArrayView text, bool unfold) : text_(text), unfold_(unfold) {}
    // Moves to the next line; false after the last one.
    bool Next();
    // The current line without its break; valid until the next call of Next.
    QByteArrayView Line() const { return line_; }
    // Where the current line starts, and where the walk stands now (the
    // start of the next line), as offsets into the text.
    qint64 LineOffset() const { return lineStart_; }
    qint64 Position() const { return pos_; }

private:
    // The end of the physical line starting at `from` and the start of the one after it.
    void physicalLine(qsizetype from, qsizetype* end, qsizetype* next) const;

    QByteArrayView text_;
    bool unfold_;
    qsizetype pos_ = 0;
    qsizetype lineStart_ = 0;
    QByteArrayView line_;
    QByteArray joined_;
};

}  // namespace qvintake
