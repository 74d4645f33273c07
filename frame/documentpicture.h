#pragma once

// The buttons of the identity-document page that the contact editor and the
// users manager share: Load, Export and Print of the picture, each asking
// through the prompter (or the printer seam) and reporting its own failure.

#include <QByteArray>
#include <QDate>
#include <QImage>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QPrinter;
class QWidget;

namespace qvdocument {

// The picture of an editor's document page, shown in its label. The stored
// bytes are kept while the picture is the one read, so a save that did not
// touch it writes them back as they were instead of compressing them again.
class TDocumentPictureItem {
public:
    explicit TDocumentPictureItem(QLabel* label);
    // The picture of stored bytes, as read (none for no bytes or no picture).
    void Load(const QByteArray& stored);
    // A picture chosen, or none: stored at the next save.
    void Set(const QImage& picture);
    const QImage& Picture() const { return picture_; }
    // What a save stores: the bytes read while untouched, else the picture
    // encoded (EncodeDocumentPicture).
    QByteArray Bytes() const;
    // After a save of these bytes: they are now what was read.
    void Saved(const QByteArray& stored);
    // Shows the picture fitted into the label, or, with none, the label's own
    // text (as designed or translated) for no picture.
    void Show();

private:
    QLabel* label_;
    QImage picture_;
    QByteArray stored_;
    bool changed_ = false;
    QString noPictureText_;
};

// Asks for a picture file ("Carica immagine", every format Qt reads) and
// reads it. Nothing when cancelled; a file that is no picture shows
// MSG_TEXTEDITORNOIMAGE and gives nothing, so the picture shown stays.
std::optional<QImage> LoadDocumentPicture(QWidget* parent);

// Writes the picture as a bitmap where the user chooses ("Salva immagine",
// ".bmp" added). When `now` is at or past the expiry date, MSG_DOCUMENTEXPIRED
// is asked first and No stops. A file that cannot be written shows
// MSG_TEXTEDITORNOSAVE. Nothing happens without a picture.
void ExportDocumentPicture(const QImage& picture, const QDate& expiry, QWidget* parent);

// Prints the picture on one page, centred, at 70 pixels per inch, on the
// printer that askPrinter confirms (the printer dialog when not set).
// Answers whether a page was printed.
bool PrintDocumentPicture(const QImage& picture, const std::function<bool(QPrinter&)>& askPrinter,
                          QWidget* parent);

}  // namespace qvdocument
