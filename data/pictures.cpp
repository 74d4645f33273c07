#include "data/pictures.h"

QImage BlobToBitmap(const QByteArray& blob)
{
    if (blob.isEmpty())
        return QImage();
    QImage image;
    if (!image.loadFromData(blob))
        return QImage();
    return image;
}
