#pragma once

// RTF for QTextDocument: the reader, the writer and the plain text of a
// document. Headless: only Qt Gui is needed (a QGuiApplication must exist).
//
// How a document holds what RTF carries:
// - lengths: 1 pixel of the document is 15 twips (96 per inch);
// - a hyperlink is a run with anchor set and the target as its href;
// - a picture is an image whose name is a URL under which the document keeps
//   the picture's own bytes as its image resource (PNG and JPEG, drawn by Qt);
//   a Windows or enhanced metafile, which Qt cannot draw, shows a placeholder
//   image and keeps its bytes as a user resource beside it;
// - a table cell spanning rows or columns is a merged QTextTable cell;
// - a horizontal line is an empty paragraph with a trailing horizontal ruler
//   (RTF: an empty paragraph with a bottom border);
// - a list keeps the number of its first item and the text around the number
//   (which for a sub-level holds its parent's numbers, "1.2.") in its format;
//   a sub-level under a new parent item is a new list, so it counts afresh.

#include <QByteArray>
#include <QByteArrayView>
#include <QColor>
#include <QList>
#include <QString>

#include <optional>

class QTextBlock;
class QTextDocument;
class QTextImageFormat;

namespace richtext {

// Replaces the document's content with the RTF `rtf` (the bytes of a file).
// Answers false, leaving the document empty, when the bytes are not RTF.
bool readRtf(QByteArrayView rtf, QTextDocument* doc);

// The same for RTF held as text: characters beyond ASCII that stand outside
// control words are taken as they are.
bool readRtfText(const QString& rtf, QTextDocument* doc);

// A named style of an RTF style sheet. The editor has no named styles; the
// sheet rides along with the document's content so that a text whose writer
// named its styles keeps them when it is read and written again.
struct NamedStyle {
    QString name;
    bool character = true;  // a text style; else a paragraph style
    QString family;         // empty: not stated
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor colour;          // invalid: not stated
    Qt::Alignment alignment = Qt::AlignLeft;  // paragraph styles only
    bool operator==(const NamedStyle&) const = default;
};

// The named styles the document was read with (or was given), in order. The
// sheet belongs to the content: clear() and setPlainText() drop it, clone()
// keeps it. Our writer's own entries ("Normal", "heading N") are not in it.
QList<NamedStyle> styleSheet(const QTextDocument* doc);
void setStyleSheet(QTextDocument* doc, const QList<NamedStyle>& styles);

// The whole document as RTF: 7-bit ASCII, characters beyond ASCII as \uN
// with a Windows-1252 fallback. Its style sheet is written with it.
QByteArray writeRtf(const QTextDocument* doc);
// The same with `baseSheet`'s styles first in the style sheet, then those
// of the document whose names it lacks.
QByteArray writeRtf(const QTextDocument* doc, const QList<NamedStyle>& baseSheet);

// The document's text: CR LF between paragraphs and at line breaks, TAB for
// tabs, the cells of a table in order, nothing for pictures.
QString plainText(const QTextDocument* doc);
// The same with a horizontal line given as `breakLine`.
QString plainText(const QTextDocument* doc, QStringView breakLine);

// The label of a list item as the document means it ("7.", "1.2.", "b)"):
// Qt's own QTextList::itemText counts every list from one. Empty for a
// bullet, and for a block in no list.
QString listItemLabel(const QTextBlock& block);

enum class PictureKind { Png, Jpeg, Emf, Wmf };

struct PictureData {
    PictureKind kind = PictureKind::Png;
    QByteArray bytes;
    int picw = 0;      // metafiles: extent as the file gave it; bitmaps: pixels
    int pich = 0;
    int mapMode = 8;   // Windows metafiles: the mapping mode
};

// The bytes to write for an image of the document: the kept bytes when they
// are PNG, JPEG or a metafile, otherwise the image encoded as PNG.
std::optional<PictureData> pictureData(const QTextDocument* doc, const QTextImageFormat& image);

// Adds picture bytes to the document and answers the image format that shows
// them; nothing when they are neither PNG, JPEG, a metafile nor another
// format Qt reads (those are kept as PNG). A Windows or enhanced metafile
// keeps its bytes behind the placeholder, as the reader keeps them.
std::optional<QTextImageFormat> addPicture(QTextDocument* doc, const QByteArray& bytes);

}  // namespace richtext
