#pragma once

// The about box: the version, the release notes, the credits, and on
// "Check" the sibling libraries beside the program with their versions.

#include "platform/i18n/translatedwindow.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <memory>

namespace Ui {
class TAboutForm;
}

// The product's web site, as the Website command and the about box open it.
inline const QString kProductWebsite = QStringLiteral("https://quorvel.hollowmere.example/");

// The program's version text.
inline const QString kProgramVersionText = QStringLiteral("2.00 beta 5");

// One row of the libraries grid.
struct TLibraryRow {
    QString fileName;  // the sibling's designed name ("qvintake.dll")
    int image = 1;     // 0 "dialog-ok": the file is there; 1 "dialog-no": it is not
    QString version;   // GetFileVersionText of the file; empty when it has none
};

// The three siblings in order, each looked up in the program folder as the
// shared library of its name (qvintake.dll: libqvintake.so).
QList<TLibraryRow> CheckLibraries(const QString& programFolder);

class TAboutForm : public qvi18n::TranslatedWindow<QDialog> {
    Q_OBJECT
public:
    explicit TAboutForm(QString programFolder, QWidget* parent = nullptr);
    ~TAboutForm() override;

    // Appends the three sibling rows to the grid; nothing clears it.
    void btnCheckClick();

private:
    QString programFolder_;
    std::unique_ptr<Ui::TAboutForm> ui_;
};
