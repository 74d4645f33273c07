#pragma once

// The files of the rich-text editor: opening RTF and text files, saving RTF,
// text and HTML, and loading a picture to insert. Every save replaces its
// file whole (a reader sees the old file or the new one), and what an HTML
// page shows of its pictures is written beside it under names no other file
// holds, so a save never overwrites a file it did not make.

#include <QString>
#include <QTextCharFormat>
#include <QTextDocumentFragment>
#include <QTextImageFormat>

#include <optional>

class QMimeData;
class QTextCursor;
class QTextDocument;

namespace qvricheditor {

// Files larger than this are not opened.
inline constexpr qint64 kMaxOpenBytes = 64 * 1024 * 1024;
// Pictures larger than this are not inserted (the RTF reader's bound).
inline constexpr qint64 kMaxPictureBytes = 32 * 1024 * 1024;
// The width of a break line in a text file.
inline constexpr int kTextLineWidth = 80;

// The filters of the Open dialog, in order.
enum class OpenKind { Rtf = 1, TextAutodetect = 2, TextAnsi = 3, TextUnicode = 4 };
// The filters of the Save As dialog, in order.
enum class SaveKind { Rtf = 1, TextAnsi = 2, TextUnicode = 3, HtmlCss = 4, HtmlSimple = 5 };

// Replaces the document with the file; a text takes `textFormat`. False
// (the document empty) when the file cannot be read, is larger than 64 MB
// or, for RTF, is no RTF.
bool OpenFile(QTextDocument* doc, const QString& path, OpenKind kind, const QTextCharFormat& textFormat = {});

// The text of a text file: Unicode when it starts with a byte-order mark
// (UTF-16 either way round or UTF-8), else the code page (UTF-8 when the
// bytes are valid UTF-8 holding non-ASCII, else Windows-1252).
QString DecodeText(const QByteArray& bytes, bool unicode);
// Whether a text file starts with a byte-order mark.
bool IsUnicodeText(const QByteArray& bytes);

// Writes the document; false when the file (or a picture of an HTML page)
// cannot be written.
bool SaveFile(const QTextDocument* doc, const QString& path, SaveKind kind);

// The text a text file holds: paragraphs whole with CR LF between them,
// a break line as 80 "-".
QString TextOfDocument(const QTextDocument* doc);
// A text file's bytes: ANSI in the code page (Windows-1252 when every
// character fits, else UTF-8), Unicode as UTF-16LE after its mark.
QByteArray EncodeText(const QString& text, bool unicode);

// The HTML of the document, titled "Quorvel": Qt's HTML with CSS, or our
// simplified HTML. Pictures are named `pictureNames` (in the order of
// ImageNames), the others keep their own names.
QString HtmlOfDocument(const QTextDocument* doc, bool simplified, const QStringList& imageNames = {},
                       const QStringList& fileNames = {});
// The distinct pictures of the document, in order of appearance.
QStringList ImageNames(const QTextDocument* doc);

enum class PictureError { None, Unreadable, TooLarge, NotAPicture };
// Loads a picture file into the document: JPEG and PNG stay as they are,
// Windows and enhanced metafiles keep their bytes behind a placeholder,
// other formats (BMP, ICO, ...) become PNG. Nothing, with the reason, when
// the file cannot be read, is over 32 MB or is no picture.
std::optional<QTextImageFormat> LoadPicture(QTextDocument* doc, const QString& path, PictureError* error = nullptr);

// What a paste takes from the clipboard: only what the clipboard's data
// carries itself. Its own picture bytes (a picture copied alone, or a
// picture written into its HTML as a data: address) become pictures of the
// document; its HTML gives text and formatting, its plain text the rest. A
// picture that the HTML only names by a file or web address is left out and
// never read, so a note pasted from a web page or a crafted clipboard cannot
// carry a local file into the shared database. A picture over 32 MB refuses
// the whole paste, as the Insert menu refuses it.
enum class PasteRefusal { None, PictureTooLarge, NotAPicture, Nothing };
struct TPaste {
    PasteRefusal refusal = PasteRefusal::None;
    // The pictures named by an address that were left out.
    int leftOut = 0;
    // What to insert (empty on a refusal); its pictures are resources of
    // the target document.
    QTextDocumentFragment fragment;
};
// Reads the clipboard's data for `doc`: the pictures it takes are added to
// `doc` as resources, nothing else of `doc` changes.
TPaste ReadPaste(const QMimeData& data, QTextDocument* doc);
// Whether a paste could take anything from the data.
bool CanPaste(const QMimeData& data);

}  // namespace qvricheditor
