#pragma once

// Pictures for the rich-text benchmarks: drawn, so that they compress as a
// photograph or a drawing would, and encoded in a format Qt writes.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>

namespace qvbench {

inline QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 85);
    return bytes;
}

inline QImage picture(int seed)
{
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(seed * 37 % 360, 120, 230));
    QPainter p(&image);
    for (int i = 0; i < 40; ++i) {
        p.setPen(QColor::fromHsv((seed * 13 + i * 29) % 360, 200, 120));
        p.drawLine(i * 4, 0, 159 - i * 3, 119);
        p.drawEllipse(QPoint((i * 17 + seed) % 160, (i * 11) % 120), 6 + i % 9, 4 + i % 7);
    }
    return image;
}

}  // namespace qvbench
