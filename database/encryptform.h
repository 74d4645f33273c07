// The encipher and decipher window of the database file.
#pragma once

#include "platform/i18n/translatedwindow.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

namespace Ui {
class TEncryptForm;
}

// What the encipher window works on: the open local file and how to close
// it (the file must be closed before it is rewritten).
struct TEncryptFormContext {
    QString fileName;
    std::function<void()> closeDatabase;
    // Why a change failed, for the log.
    std::function<void(const QString&)> log;
};

// Enciphers the open database file with a password, or changes the password
// of an enciphered one. Passwords that cannot be used are refused with a
// message before anything closes, and the window stays open with what was
// typed. Otherwise the database is closed, the file rewritten, and the
// window closes; the database stays closed.
class TEncryptForm : public qvi18n::TranslatedWindow<QDialog> {
    Q_OBJECT
public:
    explicit TEncryptForm(TEncryptFormContext context, QWidget* parent = nullptr);
    ~TEncryptForm() override;

    // Whether the file was already enciphered when the window was made.
    bool Changing = false;

public Q_SLOTS:
    void btnOKClick();

private:
    void FormShow();

    std::unique_ptr<Ui::TEncryptForm> ui;
    TEncryptFormContext context_;
};
