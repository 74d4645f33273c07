/*
 * Stores pictures as QTextDocument resources and reads them back for writing. addPicture keeps PNG
 * and JPEG bytes as they are and re-encodes other raster data as PNG. Metafiles, which Qt cannot
 * draw, go behind a grey placeholder image, with their own bytes in a second user resource named
 * by bytesName. Properties on the image format record a metafile's kind and extent. pictureData
 * reverses this: it returns a metafile's stored bytes when present, and otherwise PNG or JPEG
 * bytes with their pixel size as picw and pich.
 */
#include "platform/richtext/pictures.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QTextDocument>
#include <QTextFormat>

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace richtext {

namespace pictures {

QUrl newName(PictureKind kind)
{
    // The counter is atomic so names stay unique across threads. The extension array is indexed by
    // the kind's integer value.
    static std::atomic<quint64> serial{0};
    static const char* const ext[] = {"png", "jpeg", "emf", "wmf"};
    return QUrl(QStringLiteral("rtfpicture:%1.%2").arg(++serial).arg(QLatin1String(ext[int(kind)])));
}

QUrl bytesName(const QUrl& shown)
{
    return QUrl(shown.toString() + QStringLiteral(".bytes"));
}

bool isPng(const QByteArray& bytes) { return bytes.startsWith("\x89PNG\r\n\x1a\n"); }
bool isJpeg(const QByteArray& bytes) { return bytes.startsWith("\xFF\xD8\xFF"); }

QImage placeholder()
{
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(QColor(0xE0, 0xE0, 0xE0));
    QPainter p(&image);
    p.setPen(QColor(0x90, 0x90, 0x90));
    p.drawRect(0, 0, 31, 31);
    p.drawLine(0, 0, 31, 31);
    p.drawLine(0, 31, 31, 0);
    return image;
}

}  // namespace pictures

namespace {

QByteArray encodePng(const QImage& image)
{
    // Returns empty for a null image or a failed save, and callers treat empty as no picture.
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return png;
}

QSize pixelSize(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Reads only the header. An unreadable image gives an invalid size, whose negative sides the
    // caller clamps to 0.
    return reader.size();
}

}  // namespace

std::optional<PictureData> pictureData(const QTextDocument* doc, const QTextImageFormat& image)
{
    if (!doc)
        return std::nullopt;
    const QUrl url(image.name());
    const int kind = image.intProperty(pictures::kKindProperty);
    if (image.hasProperty(pictures::kKindProperty)
        && (kind == int(PictureKind::Emf) || kind == int(PictureKind::Wmf))) {
        // If the stored bytes are missing or empty, the code falls through to the image resource.
        // For a metafile that resource is the placeholder, so the placeholder comes back as PNG.
        const QVariant original = doc->resource(QTextDocument::UserResource, pictures::bytesName(url));
        if (original.typeId() == QMetaType::QByteArray && !original.toByteArray().isEmpty()) {
            PictureData d;
            d.kind = PictureKind(kind);
            d.bytes = original.toByteArray();
            d.picw = image.intProperty(pictures::kPicwProperty);
            d.pich = image.intProperty(pictures::kPichProperty);
            // 8 is also the value addPicture stores, so this default matches pictures made here.
            d.mapMode = image.hasProperty(pictures::kMapModeProperty) ? image.intProperty(pictures::kMapModeProperty) : 8;
            return d;
        }
    }
    const QVariant v = doc->resource(QTextDocument::ImageResource, url);
    PictureData d;
    switch (v.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray bytes = v.toByteArray();
        if (pictures::isPng(bytes) || pictures::isJpeg(bytes)) {
            d.kind = pictures::isPng(bytes) ? PictureKind::Png : PictureKind::Jpeg;
            d.bytes = bytes;
        } else {
            d.bytes = encodePng(QImage::fromData(bytes));
        }
        break;
    }
    case QMetaType::QImage:
        d.bytes = encodePng(v.value<QImage>());
        break;
    case QMetaType::QPixmap:
        d.bytes = encodePng(v.value<QPixmap>().toImage());
        break;
    default:
        break;
    }
    if (d.bytes.isEmpty())
        return std::nullopt;
    const QSize size = pixelSize(d.bytes);
    d.picw = std::max(0, size.width());
    d.pich = std::max(0, size.height());
    return d;
}

namespace {

// Little-endian reads with no bounds check; callers must test the size first, as metafile does.
quint32 le32(const QByteArray& b, qsizetype at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16
           | quint32(quint8(b[at + 3])) << 24;
}
qint16 le16(const QByteArray& b, qsizetype at) { return qint16(quint16(quint8(b[at]) | quint8(b[at + 1]) << 8)); }

struct Metafile {
    PictureKind kind;
    QByteArray bytes;  // as RTF holds them: a Windows metafile without its placeable header
    int picw = 0;      // hundredths of a millimetre
    int pich = 0;
};

// A Windows metafile (placeable or not) or an enhanced metafile, which Qt
// cannot draw: kept byte for byte behind a placeholder.
std::optional<Metafile> metafile(const QByteArray& b)
{
    if (b.size() >= 88 && le32(b, 0) == 1 && le32(b, 40) == 0x464D4520) {  // EMR_HEADER, " EMF"
        // The extent is right minus left and bottom minus top of the rectangle at offsets 24 to
        // 39, used directly as hundredths of a millimetre. An inverted rectangle gives 0, and each
        // side is capped at 1,000,000.
        const qint64 w = qint64(qint32(le32(b, 32))) - qint32(le32(b, 24));
        const qint64 h = qint64(qint32(le32(b, 36))) - qint32(le32(b, 28));
        return Metafile{PictureKind::Emf, b, int(std::clamp<qint64>(w, 0, 1000000)),
                        int(std::clamp<qint64>(h, 0, 1000000))};
    }
    // The 22-byte placeable header plus an 18-byte metafile header must fit. The placeable header
    // is then dropped from the kept bytes.
    if (b.size() > 22 + 18 && le32(b, 0) == 0x9AC6CDD7) {  // placeable header
        const int inch = quint16(le16(b, 14));
        const int w = le16(b, 10) - le16(b, 6);
        const int h = le16(b, 12) - le16(b, 8);
        Metafile m{PictureKind::Wmf, b.mid(22), 0, 0};
        if (inch > 0) {
            // Units per inch convert the bounding box to hundredths of a millimetre: a box 1440
            // units wide at 1440 per inch gives 2540, one inch. With 0 units per inch the sizes
            // stay 0.
            m.picw = std::clamp(int(qint64(std::abs(w)) * 2540 / inch), 0, 1000000);
            m.pich = std::clamp(int(qint64(std::abs(h)) * 2540 / inch), 0, 1000000);
        }
        return m;
    }
    if (b.size() >= 18 && (le16(b, 0) == 1 || le16(b, 0) == 2) && le16(b, 2) == 9)
        return Metafile{PictureKind::Wmf, b, 0, 0};
    return std::nullopt;
}

}  // namespace

// doc is used without a null check. Returns nothing when the bytes are neither a metafile nor an
// image Qt can decode.
std::optional<QTextImageFormat> addPicture(QTextDocument* doc, const QByteArray& bytes)
{
    if (const std::optional<Metafile> m = metafile(bytes)) {
        const QUrl name = pictures::newName(m->kind);
        doc->addResource(QTextDocument::ImageResource, name, pictures::placeholder());
        doc->addResource(QTextDocument::UserResource, pictures::bytesName(name), m->bytes);
        QTextImageFormat format;
        format.setName(name.toString());
        format.setProperty(pictures::kKindProperty, int(m->kind));
        format.setProperty(pictures::kPicwProperty, m->picw);
        format.setProperty(pictures::kPichProperty, m->pich);
        format.setProperty(pictures::kMapModeProperty, 8);
        // Both sides, from the stated extent: Qt would take them from the placeholder.
        const double w = m->picw > 0 ? std::min(m->picw * 96.0 / 2540.0, 2000.0) : 96.0;
        const double h = m->pich > 0 ? std::min(m->pich * 96.0 / 2540.0, 2000.0) : 96.0;
        format.setWidth(std::max(1.0, w));
        format.setHeight(std::max(1.0, h));
        return format;
    }
    // Raster pictures get no size here, so Qt lays them out at the image's own size.
    QByteArray kept = bytes;
    PictureKind kind = PictureKind::Png;
    if (pictures::isJpeg(bytes))
        kind = PictureKind::Jpeg;
    else if (!pictures::isPng(bytes))
        kept = encodePng(QImage::fromData(bytes));
    if (kept.isEmpty())
        return std::nullopt;
    const QUrl name = pictures::newName(kind);
    doc->addResource(QTextDocument::ImageResource, name, kept);
    QTextImageFormat format;
    format.setName(name.toString());
    return format;
}

}  // namespace richtext
