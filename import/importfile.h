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
// cannot be read or is larger than kMaxImportFileBytes. A ^Z that ends the
// file (a DOS end of file) is dropped.
bool ReadImportFile(const QString& fileName, QByteArray* bytes, QString* error);

// A record a reader left out: its number in the file (from 1), the line it
// begins on (from 1) and why it cannot be read.
struct TSkippedRecord {
    qint64 number = 0;
    qint64 line = 0;
    QString why;
};

// What a reader found wrong. A fault in the file's structure (`badByte`,
// `message`) stops the reading: nothing of the file may be written. A
// record that cannot be read is only left out, and counted; the first
// kListedSkips of them are kept to be shown.
struct TReadProblem {
    static constexpr int kListedSkips = 200;

    qint64 badByte = -1;  // the offset of the first byte that is not text, or -1
    QString message;      // anything else: the line, the column and what is wrong
    QList<TSkippedRecord> skipped;
    qint64 skippedCount = 0;

    bool stopped() const { return badByte >= 0 || !message.isEmpty(); }
    void Skip(qint64 number, qint64 line, const QString& why);
};

// Why the bytes of a record's value are no text, naming the column (from 1)
// of the first byte that breaks the rule; empty when they are text.
QString NotTextReason(QByteArrayView bytes, qint64 column0 = 0);

// Answers true to take a line that holds bytes which are no text by the rule
// (the line from its start to its end, folded continuation lines included).
using TLineExemption = std::function<bool(QByteArrayView line)>;

// The offset of the first byte that keeps `bytes` from being text by the
// rule, or -1 when all of it is. An exempted line is skipped whole.
qint64 FirstUnreadableByte(const QByteArray& bytes, const TLineExemption& exempt = {});

// Whether `bytes` are valid UTF-8 with no control character (see above).
bool IsCleanUtf8(QByteArrayView bytes);

// The text of a file's bytes as UTF-8 without a byte-order mark (UTF-8 is
// shared, not copied; UTF-16 is converted, each unit that is no text marked
// so that NotTextReason finds it in its line and names it).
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

// Whether a line holds nothing but blanks and tabs (or nothing at all).
bool IsBlankLine(QByteArrayView line);
// A line without the blanks and tabs at its end.
QByteArrayView TrimmedRight(QByteArrayView line);

// The content lines of a vCard or iCalendar text, each whole, with the line
// it begins on: folded lines joined on their bytes (a fold may split a UTF-8
// sequence, which the join restores), lines of blanks taken for nothing
// (they end no value and continue none) and, when asked, the soft breaks of
// a QUOTED-PRINTABLE value joined: each "=" at a line's end takes the one
// line after it, the blanks at a line's end dropped first. The text must
// outlive the walk.
class TContentLines {
public:
    TContentLines(QByteArrayView text, bool softBreaks) : cursor_(text, false), softBreaks_(softBreaks) {}
    // Moves to the next content line; false after the last one.
    bool Next();
    // The current content line; valid until the next call of Next.
    QByteArrayView Line() const { return line_; }
    // The line, from 1, the current content line begins on.
    qint64 Number() const { return number_; }
    // How far into the text the walk stands.
    qint64 Position() const { return pushedBack_ ? pushedOffset_ : cursor_.Position(); }

private:
    bool physical(QByteArrayView* line);
    void pushBack(QByteArrayView line);

    TLineCursor cursor_;
    bool softBreaks_;
    QByteArrayView line_, pushed_;
    QByteArray joined_;
    bool pushedBack_ = false;
    qint64 number_ = 0, lineCount_ = 0, physicalNumber_ = 0, pushedNumber_ = 0, pushedOffset_ = 0;
};

}  // namespace qvintake
