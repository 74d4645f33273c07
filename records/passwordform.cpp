/*
 * Edits or creates one vault entry in a modal dialog. The first show runs FormShow, which
 * registers the row with the guard, reads the entry, fills the fields with the decoded password
 * and records the loaded texts, so that btnOKClick can tell which fields the user changed.
 * btnOKClick starts from the entry as read, overlays only the edited fields and the parent, and
 * hands the write to qvpasswords::SaveEntry together with the guard. On success it takes the
 * returned ID and accepts; on failure EndFailedSave decides what follows and WriteFailed is set.
 */
#include "records/passwordform.h"

#include "frame/typedvalues.h"
#include "data/requestfailure.h"
#include "records/passwordslogic.h"
#include "data/messages.h"
#include "data/rowguard.h"
#include "data/records.h"
#include "platform/i18n/prompter.h"
#include "platform/orm/restclient.h"
#include "frame/waitcursor.h"

#include "ui_passwordform.h"

TPasswordForm::TPasswordForm(TEditorContext context, QWidget* parent)
    : TranslatedWindow<QDialog>(parent), context_(std::move(context)), ui(std::make_unique<Ui::TPasswordForm>())
{
    ui->setupUi(this);
    qvitems::LiftLineLimits(this);
    qvitems::GuardTypedValues(this);
    connect(ui->btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(ui->btnCancel, &QPushButton::clicked, this, &TPasswordForm::btnCancelClick);
    ApplyTranslation();
}

TPasswordForm::~TPasswordForm() = default;

void TPasswordForm::showEvent(QShowEvent* event)
{
    TranslatedWindow<QDialog>::showEvent(event);
    // shown_ limits FormShow to the first show; a later show would otherwise read the entry again
    // over what was typed.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TPasswordForm::FormShow()
{
    // A new entry (negative ID) or a missing client leaves the fields empty and stored_ null, so
    // btnOKClick starts from a default entry.
    if (PasswordID < 0 || !context_.client)
        return;
    WaitCursor wait;
    TSQLPassword entry;
    // The row is registered before it is read, so SaveEntry's check can refuse a save if another
    // user changed or deleted it since this point.
    guard_.Remember(*context_.client, PasswordID);
    if (!context_.client->retrieve(PasswordID, entry)) {
        CloseWhenItemGone(guard_, *this, QStringLiteral("Quorvel"));
        return;
    }
    ui->insItemDescription->setText(entry.Title);
    ui->insItemSite->setText(entry.Site);
    ui->insItemUserName->setText(entry.Username);
    // A stored text that is not strict Base64 shows as empty; shownPassword_ keeps what was shown
    // so OK can tell whether the field was touched.
    shownPassword_ = qvpasswords::DecodePassword(entry.Password);
    ui->insItemPassword->setText(shownPassword_);
    ui->insItemNote->setPlainText(entry.Note);
    stored_ = std::make_shared<TSQLPassword>(entry);
    // The password field is not tracked here; its change is judged against shownPassword_ instead.
    loaded_.take({ui->insItemDescription, ui->insItemSite, ui->insItemUserName, ui->insItemNote});
}

bool TPasswordForm::btnOKClick()
{
    // Only what the user changed; the rest as read.
    TSQLPassword entry = stored_ ? *stored_ : TSQLPassword();
    // Set on every save, but for an update SaveEntry leaves Parent out of the written fields, so
    // the entry stays in its folder.
    entry.Parent = qint32(Parent);
    if (loaded_.edited(ui->insItemDescription))
        entry.Title = ui->insItemDescription->text();
    if (loaded_.edited(ui->insItemSite))
        entry.Site = ui->insItemSite->text();
    if (loaded_.edited(ui->insItemUserName))
        entry.Username = ui->insItemUserName->text();
    if (loaded_.edited(ui->insItemNote))
        entry.Note = ui->insItemNote->toPlainText();
    const QString typed = ui->insItemPassword->text();
    entry.Password = qvpasswords::EncodePassword(typed);
    // A stored password that does not read back shows empty; left empty, it
    // stays as stored rather than being wiped.
    const bool keep = PasswordID >= 0 && typed == shownPassword_;
    qint64 saved = 0;
    {
        WaitCursor wait;
        // Without a client, saved stays 0 and the failure path below runs.
        if (context_.client)
            saved = qvpasswords::SaveEntry(*context_.client, entry, PasswordID, keep, &guard_);
    }
    if (saved <= 0) {
        const TFailedSave after =
            EndFailedSave(guard_, context_.client, *this, QStringLiteral("Quorvel"), [this] { FormShow(); });
        WriteFailed = after == TFailedSave::Other || after == TFailedSave::Closed;
        return false;
    }
    // For a new entry this is the ID of the added row; for an update it is the same ID.
    PasswordID = saved;
    accept();
    return true;
}

QStringList TPasswordForm::GridTexts() const
{
    // Passed in slot order, with the password as typed in plain text.
    return qvpasswords::EntryTexts(ui->insItemDescription->text(), ui->insItemSite->text(),
                                   ui->insItemUserName->text(), ui->insItemPassword->text());
}

void TPasswordForm::btnCancelClick() { reject(); }
