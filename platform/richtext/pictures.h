#pragma once

// How pictures are kept in a QTextDocument, shared by the reader and writer.

#include "platform/richtext/richtext.h"

#include <QTextFormat>
#include <QUrl>

namespace richtext::pictures {

// Image format properties of a picture that came from a metafile.
constexpr int kKindProperty = QTextFormat::UserProperty + 0x5201;
constexpr int kPicwProperty = QTextFormat::UserProperty + 0x5202;
constexpr int kPichProperty = QTextFormat::UserProperty + 0x5203;
constexpr int kMapModeProperty = QTextFormat::UserProperty + 0x5204;

// A URL not yet used in this process.
QUrl newName(PictureKind kind);

// Where a metafile's own bytes are kept: beside its placeholder, as the
// document keeps one resource per URL whatever its type.
QUrl bytesName(const QUrl& shown);

bool isPng(const QByteArray& bytes);
bool isJpeg(const QByteArray& bytes);

// The grey box that stands for a picture Qt cannot draw.
QImage placeholder();

}  // namespace richtext::pictures
