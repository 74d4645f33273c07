#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

// The picture held in a blob (JPEG, PNG, BMP, GIF, TIFF and the other
// formats Qt reads); a null image for an empty blob or bytes that are no
// picture.
QImage BlobToBitmap(const QByteArray& blob);

// The picture of an identity document (contacts and users) as it is
// stored: at most 1500 pixels on its longer side (scaled down keeping its
// proportions), JPEG of quality 80; an empty blob for no picture or one
// that cannot be encoded.
inline constexpr int kDocumentMaxSide = 1500;
inline constexpr int kDocumentJpegQuality = 80;
QImage ScaleDocumentPicture(const QImage& picture);
QByteArray EncodeDocumentPicture(const QImage& picture);

// Where a printed document picture goes: centred on the page, scaled as if
// it had 70 pixels per inch at the printer's resolution.
QRect DocumentPrintRect(const QSize& page, int dpiX, int dpiY, const QSize& picture);

// The export file of a document picture: ".bmp" added unless the name ends
// with it (in any case); the empty text stays empty.
QString BitmapExportFileName(const QString& chosen);
