/*
 * Keeps an editor's document picture together with the bytes it was read from and draws it into a
 * label. It also runs the Load, Export and Print buttons through the prompter. Load and Saved mark
 * the item as untouched, Set marks a change, and Bytes chooses between the kept bytes and a fresh
 * encoding. Each free function asks first (a file, an expiry confirmation, a printer) and stops
 * quietly on cancel, or shows a message when reading or writing fails.
 */
#include "frame/documentpicture.h"

#include "data/messages.h"
#include "data/pictures.h"
#include "platform/i18n/prompter.h"
#include "platform/os/atomicfile.h"

#include <QBuffer>
#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QStringList>

using qvi18n::MessageButton;
using qvi18n::MessageKind;

namespace qvdocument {

namespace {

const QString kCaption = QStringLiteral("Quorvel");

// Lists one pattern for each format QImageReader reports in a single filter entry; for example,
// formats png and jpg give "Pictures (*.png *.jpg)".
QString pictureFilter()
{
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    return QStringLiteral("Pictures (%1)").arg(patterns.join(QLatin1Char(' ')));
}

}  // namespace

TDocumentPictureItem::TDocumentPictureItem(QLabel* label) : label_(label), noPictureText_(label->text()) {}

void TDocumentPictureItem::Load(const QByteArray& stored)
{
    stored_ = stored;
    changed_ = false;
    // Empty bytes give a null image without decoding, so BlobToBitmap is only called for non-empty
    // bytes.
    picture_ = stored.isEmpty() ? QImage() : BlobToBitmap(stored);
    Show();
}

void TDocumentPictureItem::Set(const QImage& picture)
{
    picture_ = picture;
    changed_ = true;
    Show();
}

QByteArray TDocumentPictureItem::Bytes() const { return changed_ ? EncodeDocumentPicture(picture_) : stored_; }

void TDocumentPictureItem::Saved(const QByteArray& stored)
{
    stored_ = stored;
    changed_ = false;
}

void TDocumentPictureItem::Show()
{
    // A translation writes its text over the label, picture or not.
    if (!label_->text().isEmpty())
        noPictureText_ = label_->text();
    // noPictureText_ is needed here because showing a pixmap empties the label's text, and the
    // check above only updates the kept text while some text is present.
    if (picture_.isNull()) {
        label_->setPixmap(QPixmap());
        label_->setText(noPictureText_);
        return;
    }
    // The picture is only ever scaled down: room is the label size capped at the picture size, and
    // at least 1x1 so a zero-sized label still gets a pixmap. A 300x200 label with a 1200x800
    // picture gives a 300x200 pixmap; a 100x50 picture stays 100x50.
    const QSize room = label_->size().boundedTo(picture_.size()).expandedTo(QSize(1, 1));
    label_->setPixmap(QPixmap::fromImage(picture_.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

std::optional<QImage> LoadDocumentPicture(QWidget* parent)
{
    qvi18n::FileRequest request;
    request.caption = QStringLiteral("Carica immagine");
    request.filter = pictureFilter();
    request.parent = parent;
    const QString path = qvi18n::prompter().openFileName(request);
    // A cancelled dialog gives an empty path, and a path that is not a regular file, such as a
    // directory, is treated the same way.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return std::nullopt;
    QImageReader reader(path);
    // Applies the file's orientation metadata, such as an EXIF rotation, so the picture is read
    // upright.
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        qvi18n::prompter().message(kCaption, MSG_TEXTEDITORNOIMAGE, MessageKind::Error);
        return std::nullopt;
    }
    return picture;
}

void ExportDocumentPicture(const QImage& picture, const QDate& expiry, QWidget* parent)
{
    if (picture.isNull())
        return;
    // The document counts as expired from midnight at the start of its expiry day, and an invalid
    // date never asks. Any answer but Yes stops the export.
    if (expiry.isValid() && QDateTime::currentDateTime() >= QDateTime(expiry, QTime(0, 0))
        && qvi18n::prompter().message(kCaption, MSG_DOCUMENTEXPIRED, MessageKind::Confirmation,
                                      MessageButton::Yes | MessageButton::No)
               != MessageButton::Yes)
        return;
    qvi18n::FileRequest request;
    request.caption = QStringLiteral("Salva immagine");
    request.filter = QStringLiteral("File bitmap (*.bmp)");
    request.parent = parent;
    const QString path = BitmapExportFileName(qvi18n::prompter().saveFileName(request));
    // An empty name ends the export without a message.
    if (path.isEmpty())
        return;
    // The bitmap is encoded into memory first and handed to writeFileAtomically in one piece; a
    // failure in either step shows the same message.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "BMP") || !qvos::writeFileAtomically(path, bytes))
        qvi18n::prompter().message(kCaption, MSG_TEXTEDITORNOSAVE, MessageKind::Error);
}

bool PrintDocumentPicture(const QImage& picture, const std::function<bool(QPrinter&)>& askPrinter,
                          QWidget* parent)
{
    if (picture.isNull())
        return false;
    QPrinter printer(QPrinter::HighResolution);
    // When askPrinter is set, it prepares and confirms the printer instead of the dialog; the
    // dialog counts only Accepted as a yes.
    const bool confirmed = askPrinter ? askPrinter(printer) : [&] {
        QPrintDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    }();
    if (!confirmed)
        return false;
    QPainter painter;
    // A painter that cannot start on the printer answers false even though the user confirmed.
    if (!painter.begin(&printer))
        return false;
    // The printable area in device pixels; only its size is passed on, and DocumentPrintRect
    // places the picture in it using the logical DPI.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const QRect target = DocumentPrintRect(page.size(), printer.logicalDpiX(), printer.logicalDpiY(), picture.size());
    painter.drawImage(target, picture);
    painter.end();
    return true;
}

}  // namespace qvdocument
