// The encipher and decipher window of the database file.
#include "database/encryptform.h"

#include "data/databasefile.h"
#include "data/messages.h"
#include "database/databasecommands.h"
#include "frame/waitcursor.h"
#include "platform/i18n/prompter.h"

#include "ui_encryptform.h"

using qvi18n::MessageKind;

namespace {
// The caption of every message box this window shows.
const QString kCaption = QStringLiteral("Quorvel");
}

TEncryptForm::TEncryptForm(TEncryptFormContext context, QWidget* parent)
    : TranslatedWindow<QDialog>(parent), ui(std::make_unique<Ui::TEncryptForm>()), context_(std::move(context))
{
    ui->setupUi(this);
    connect(ui->btnOK, &QPushButton::clicked, this, &TEncryptForm::btnOKClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    ApplyTranslation();
    FormShow();
}

TEncryptForm::~TEncryptForm() = default;

void TEncryptForm::FormShow()
{
    // Looked at once, when the window is made; the old-password field is shown only for a file
    // that is already enciphered.
    Changing = IsDatabaseFileEnciphered(context_.fileName);
    ui->lblOldPassword->setVisible(Changing);
    ui->edtOldPassword->setVisible(Changing);
}

void TEncryptForm::btnOKClick()
{
    const QString password = ui->edtPassword->text();
    // When the file is plain, no old password is passed, whatever the hidden field holds.
    const QString oldPassword = Changing ? ui->edtOldPassword->text() : QString();
    if (!qvdbcommands::EncryptPasswordsAccepted(Changing, password, ui->edtPasswordReType->text(), oldPassword)) {
        qvi18n::prompter().message(kCaption, MSG_ENCRYPTPASSERR, MessageKind::Error);
        return;
    }
    // The database is closed only after the passwords pass, so a refusal leaves it open; the close
    // callback may be empty.
    if (context_.closeDatabase)
        context_.closeDatabase();
    QString error;
    qvdbcommands::TPasswordChange result;
    {
        // The wait cursor is scoped to the rewrite alone, so it is gone before any message box
        // appears.
        WaitCursor wait;
        result = qvdbcommands::ChangeFilePassword(context_.fileName, oldPassword, password, &error);
    }
    if (result != qvdbcommands::TPasswordChange::Done && context_.log)
        context_.log(QStringLiteral("Encrypt: ") + error);
    switch (result) {
    case qvdbcommands::TPasswordChange::Done:
        qvi18n::prompter().message(kCaption, MSG_ENCRYPTOK, MessageKind::Information);
        break;
    case qvdbcommands::TPasswordChange::NotChanged:
        // A file that was enciphered and is left unchanged gets the password-change message, which
        // covers a wrong old password.
        qvi18n::prompter().message(kCaption, Changing ? MSG_ENCRYPTPASSCHANGE : MSG_ENCRYPTFAILED,
                                   MessageKind::Error);
        break;
    case qvdbcommands::TPasswordChange::NoVersionRow:
        qvi18n::prompter().message(kCaption, MSG_ENCRYPTFAILED, MessageKind::Error);
        break;
    }
    // Reached on every outcome once the passwords pass, so the window closes and the database
    // stays closed even after a failure.
    accept();
}
