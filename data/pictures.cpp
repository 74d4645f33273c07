/*
 * Turns stored blobs into images and back for identity-document pictures. It decodes any format Qt
 * reads, shrinks a picture to the size limit, flattens transparency onto white and writes JPEG. It
 * also places the picture for printing and names its BMP export.
 */
#include "data/pictures.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

#include <cmath>

QImage BlobToBitmap(const QByteArray& blob)
{
    if (blob.isEmpty())
        return QImage();
    QImage image;
    if (!image.loadFromData(blob))
        return QImage();
    return image;
}

QImage ScaleDocumentPicture(const QImage& picture)
{
    // A picture within 1500 pixels on both sides is returned unchanged, not resampled; 3000×1000
    // becomes 1500×500.
    if (picture.isNull() || (picture.width() <= kDocumentMaxSide && picture.height() <= kDocumentMaxSide))
        return picture;
    return picture.scaled(kDocumentMaxSide, kDocumentMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QByteArray EncodeDocumentPicture(const QImage& picture)
{
    if (picture.isNull())
        return {};
    QImage scaled = ScaleDocumentPicture(picture);
    // JPEG has no transparency: what was transparent becomes white, not black.
    if (scaled.hasAlphaChannel()) {
        QImage flat(scaled.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, scaled);
        painter.end();
        scaled = flat;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(kDocumentJpegQuality);
    if (!writer.write(scaled))
        return {};
    return bytes;
}

QRect DocumentPrintRect(const QSize& page, int dpiX, int dpiY, const QSize& picture)
{
    // Example: a 700-pixel-wide picture at 600 dpi gives 700 × 600 / 70 = 6000 device pixels,
    // which is ten inches. A picture wider than the page gets a negative left.
    const double w = double(picture.width()) * dpiX / 70.0;
    const double h = double(picture.height()) * dpiY / 70.0;
    const int left = int(std::lround((page.width() - w) / 2.0));
    const int top = int(std::lround((page.height() - h) / 2.0));
    return QRect(QPoint(left, top), QSize(int(std::lround(w)), int(std::lround(h))));
}

QString BitmapExportFileName(const QString& chosen)
{
    if (chosen.isEmpty())
        return chosen;
    // The suffix test ignores case, so "SCAN.BMP" stays as it is.
    return chosen.toLower().endsWith(QLatin1String(".bmp")) ? chosen : chosen + QStringLiteral(".bmp");
}
