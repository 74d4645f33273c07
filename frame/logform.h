#pragma once

#include "platform/i18n/translatedwindow.h"

#include <QDialog>

#include <memory>

class TSessionLog;
namespace Ui {
class TLogForm;
}

// The log window: the whole in-memory log in a read-only memo, with Export
// (the shown lines to a text file) and Clear (the memo and the log itself).
class TLogForm : public qvi18n::TranslatedWindow<QDialog> {
    Q_OBJECT
public:
    TLogForm(TSessionLog& log, QWidget* parent = nullptr);
    ~TLogForm() override;

    void ApplyTranslation() override;

    // The lines the memo shows.
    QStringList ShownLines() const;

public Q_SLOTS:
    void mnuLogExportClick();
    void mnuLogClearClick();
    void mnuLogCloseClick();

private:
    std::unique_ptr<Ui::TLogForm> ui_;
    TSessionLog& log_;
};
