#pragma once

// Reading a file for an import: the bytes, bounded, and their text by the
// program's rule (UTF-16 with its byte-order mark, UTF-8 when the bytes are
// valid UTF-8, else Windows-1252), so no letter is dropped or guessed wrong.
// Qt Core only: the readers built on it run in fuzz targets without widgets.

#include <QByteArray>
#include <QString>

namespace qvintake {

// The largest file a reader takes.
inline constexpr qint64 kMaxImportFileBytes = 64 * 1024 * 1024;

// Reads a whole file. False, with the reason in `error`, for a file that
// cannot be read or is larger than kMaxImportFileBytes.
bool ReadImportFile(const QString& fileName, QByteArray* bytes, QString* error);

// The text of a file's bytes (a byte-order mark is dropped).
QString DecodeFileText(const QByteArray& bytes);

// Joins folded lines: a line break (CR LF, LF or CR) followed by one blank
// or tab continues the line before it; the break and that one character go.
QString UnfoldLines(const QString& text);

// The text escapes of vCard and iCalendar values: "\,", "\;", "\:", "\\"
// and "\n" or "\N" (a line break); any other backslash stays as it is.
QString Unescape(const QString& text);

// The lines of a text: CR LF, LF and CR each end a line; a last line without
// an end counts, an empty text has none.
QStringList SplitLines(const QString& text);

}  // namespace qvintake
