#pragma once

// The buttons of the identity-document page that the contact editor and the
// users manager share: Load, Export and Print of the picture, each asking
// through the prompter (or the printer seam) and reporting its own failure.

#include <QDate>
#include <QImage>

#include <functional>
#include <optional>

class QPrinter;
class QWidget;

namespace qvdocument {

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
