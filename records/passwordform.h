#pragma once

// The editor of one entry of the password vault.
//
// The caller creates it, sets PasswordID (negative for a new entry), GridRow
// and, for a new entry, the folder it goes into, and shows it modally. OK
// saves and closes; a failed write keeps the window open with what was
// typed. An edit never moves the entry, and a password left as it was shown
// keeps the stored one.

#include "data/records.h"
#include "data/rowguard.h"
#include "frame/editoritems.h"
#include "platform/i18n/translatedwindow.h"

#include "frame/itemcontrols.h"

#include <QDialog>

#include <memory>

class TSQLPassword;

namespace Ui {
class TPasswordForm;
}

class TPasswordForm : public qvi18n::TranslatedWindow<QDialog> {
    Q_OBJECT
public:
    explicit TPasswordForm(TEditorContext context, QWidget* parent = nullptr);
    ~TPasswordForm() override;

    qint64 PasswordID = -1;
    int GridRow = -1;
    // The folder a new entry goes into (-1: the top).
    qint64 Parent = -1;
    // Set when a save did not reach the database (the folder or the entry
    // may have gone meanwhile).
    bool WriteFailed = false;

    // The texts of the entry's grid row as typed (see qvpasswords::slotCount).
    QStringList GridTexts() const;

    void FormShow();
    bool btnOKClick();
    void btnCancelClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TEditorContext context_;
    std::unique_ptr<Ui::TPasswordForm> ui;
    QString shownPassword_;
    bool shown_ = false;
    std::shared_ptr<TSQLPassword> stored_;  // the entry as read
    TRowGuard guard_{TSQLPassword::info()};
    qvitems::TShownAtLoad loaded_;
};
