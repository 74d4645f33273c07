#include "platform/richtext/pictures.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QTextDocument>
#include <QTextFormat>

#include <atomic>

namespace richtext {

namespace pictures {

QUrl newName(PictureKind kind)
{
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
        const QVariant original = doc->resource(QTextDocument::UserResource, pictures::bytesName(url));
        if (original.typeId() == QMetaType::QByteArray && !original.toByteArray().isEmpty()) {
            PictureData d;
            d.kind = PictureKind(kind);
            d.bytes = original.toByteArray();
            d.picw = image.intProperty(pictures::kPicwProperty);
            d.pich = image.intProperty(pictures::kPichProperty);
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

std::optional<QTextImageFormat> addPicture(QTextDocument* doc, const QByteArray& bytes)
{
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
