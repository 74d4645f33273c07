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

// The whole document as RTF: 7-bit ASCII, characters beyond ASCII as \uN
// with a Windows-1252 fallback.
QByteArray writeRtf(const QTextDocument* doc);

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
