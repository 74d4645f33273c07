#pragma once

#include <QByteArray>
#include <QImage>

// The picture held in a blob (JPEG, PNG, BMP, GIF, TIFF and the other
// formats Qt reads); a null image for an empty blob or bytes that are no
// picture.
QImage BlobToBitmap(const QByteArray& blob);
