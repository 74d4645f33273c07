/*
 * Two dialogs edit a money transfer between two users (sender, recipient, date, amount and a
 * description): TMovementForm for movements and TMovementBForm for hidden movements. Both share
 * TTransferEditor, which holds the context and the four widget pointers in items_. Each
 * constructor points items_ at its generated widgets before CreateItems loads the users into both
 * combos. On first show, FormShow reads the stored record when MovementID is not negative, and
 * ShowItems puts its values in the widgets. OK runs CheckItems, builds the record, saves it, and
 * on a positive ID keeps that ID in MovementID and accepts; otherwise it reports the failure and
 * the dialog stays open.
 */
#include "agenda/movementform.h"

#include "agenda/accountingitems.h"
#include "agenda/accountingpagelogic.h"
#include "data/messages.h"
#include "data/numbers.h"
#include "data/records.h"
#include "platform/i18n/prompter.h"
#include "platform/orm/restclient.h"
#include "frame/waitcursor.h"

#include "ui_movementbform.h"
#include "ui_movementform.h"

using qvi18n::MessageKind;

namespace {

const QString kCaption = QStringLiteral("Quorvel");
// Access code handed to context_.checkAccess in CheckItems; when the gate refuses, CheckItems
// answers nothing and the save stops without a message from this file.
constexpr int kWriteAccounting = 61;
// Written so since the first version of the editors.
const QString kTransferNotSaved = QStringLiteral("Impossibile salvare il traferimento!");
// The hidden editor passes this as its text for a failed write; a save that failed without
// writeFailed still shows kTransferNotSaved.
const QString kMovementBNotSaved = QStringLiteral("Impossibile salvare il trasferimento!");

}  // namespace

// ---------------------------------------------------------------------------
// Both editors

TTransferEditor::TTransferEditor(TAccountingFormContext context, Items items)
    : context_(std::move(context)), items_(items)
{
}

// Needs items_ to point at real widgets, so both constructors assign items_ before calling this.
// Without a client the date is still set to today, but both user combos stay unfilled.
void TTransferEditor::CreateItems()
{
    qvaccounting::SetUpAmountItem(*items_.value);
    items_.date->setDate(QDate::currentDate());
    if (!context_.client)
        return;
    FUserList = qvaccounting::LoadUsers(*context_.client);
    qvaccounting::FillUserItem(*items_.user, FUserList);
    qvaccounting::FillUserItem(*items_.recipient, FUserList);
}

void TTransferEditor::ShowItems(qint64 userId, qint64 recipientId, const QDate& date, const QString& amount)
{
    qvaccounting::SelectUserItem(*items_.user, userId);
    qvaccounting::SelectUserItem(*items_.recipient, recipientId);
    // An invalid date leaves the date box as it was, which is today from CreateItems.
    if (date.isValid())
        items_.date->setDate(date);
    items_.value->setText(qvaccounting::AmountEditText(amount));
}

// Checks run in order (access, then the user pair, then the amount) and stop at the first refusal;
// only the user check shows a message, and a bad amount only beeps.
std::optional<double> TTransferEditor::CheckItems()
{
    if (context_.checkAccess && !context_.checkAccess(kWriteAccounting))
        return std::nullopt;
    const QString refused = qvaccounting::CheckTransferUsers(qvaccounting::ChosenUserId(*items_.user),
                                                             qvaccounting::ChosenUserId(*items_.recipient));
    if (!refused.isEmpty()) {
        qvi18n::prompter().message(kCaption, refused, MessageKind::Error);
        return std::nullopt;
    }
    const std::optional<double> amount = qvaccounting::ReadAmountItem(*items_.value);
    if (!amount)
        qvi18n::prompter().beep();
    return amount;
}

void TTransferEditor::ReportFailedSave(const qvaccounting::TSaveResult& result, const QString& writeFailedText)
{
    // writeFailed picks the caller's text; any other failure gets the shared transfer text.
    qvi18n::prompter().message(kCaption, result.writeFailed ? writeFailedText : kTransferNotSaved, MessageKind::Error);
}

// ---------------------------------------------------------------------------
// Movements

TMovementForm::TMovementForm(TAccountingFormContext context, QWidget* parent)
    : TranslatedWindow<QDialog>(parent), TTransferEditor(std::move(context), {}), ui(std::make_unique<Ui::TMovementForm>())
{
    ui->setupUi(this);
    // The base was built with empty Items, because the widgets exist only after setupUi.
    items_ = {ui->insItemUser, ui->insItemRecipient, ui->insItemDate, ui->insItemValue};
    // The lambda drops the bool that btnOKClick returns to direct callers.
    connect(ui->btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(ui->btnCancel, &QPushButton::clicked, this, &TMovementForm::btnCancelClick);
    ApplyTranslation();
    CreateItems();
}

TMovementForm::~TMovementForm() = default;

void TMovementForm::showEvent(QShowEvent* event)
{
    TranslatedWindow<QDialog>::showEvent(event);
    // shown_ makes the load run on the first show only, so showing the dialog again does not
    // overwrite edits.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TMovementForm::FormShow()
{
    // A negative MovementID means a new movement: nothing is read and the widgets keep their
    // defaults. A failed retrieve is just as silent.
    if (MovementID < 0 || !context_.client)
        return;
    WaitCursor wait;
    TSQLMovements movement;
    if (!context_.client->retrieve(MovementID, movement))
        return;
    ui->insItemDescription->setText(movement.Title);
    ShowItems(movement.IDUserSender, movement.IDUserRecipient, qvaccounting::StoredDay(movement.Date),
              movement.Value);
}

bool TMovementForm::btnOKClick()
{
    const std::optional<double> amount = CheckItems();
    if (!amount)
        return false;
    qvaccounting::TSaveResult saved;
    {
        // The braces end the wait cursor's scope before any error message appears.
        WaitCursor wait;
        TSQLMovements movement;
        movement.Title = ui->insItemDescription->text();
        // The chosen IDs are narrowed to 32 bits to fit the record's fields.
        movement.IDUserSender = qint32(qvaccounting::ChosenUserId(*ui->insItemUser));
        movement.IDUserRecipient = qint32(qvaccounting::ChosenUserId(*ui->insItemRecipient));
        movement.Date = qvaccounting::StoredDayText(ui->insItemDate->date());
        movement.Value = qvaccounting::StoredAmountText(*amount);
        if (context_.client)
            saved = qvaccounting::SaveMovement(*context_.client, movement, MovementID);
        else
            saved.writeFailed = true;
    }
    // With no client, writeFailed is set, so this form shows MSG_DBNOTCONNECTION.
    if (saved.id <= 0) {
        ReportFailedSave(saved, MSG_DBNOTCONNECTION);
        return false;
    }
    // Callers read the saved ID from MovementID after the dialog is accepted; a new movement gets
    // its ID here.
    MovementID = saved.id;
    accept();
    return true;
}

void TMovementForm::btnCancelClick() { reject(); }

// ---------------------------------------------------------------------------
// Hidden movements

TMovementBForm::TMovementBForm(TAccountingFormContext context, QWidget* parent)
    : QDialog(parent), TTransferEditor(std::move(context), {}), ui(std::make_unique<Ui::TMovementBForm>())
{
    ui->setupUi(this);
    items_ = {ui->insItemUser, ui->insItemRecipient, ui->insItemDate, ui->insItemValue};
    connect(ui->btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(ui->btnCancel, &QPushButton::clicked, this, &TMovementBForm::btnCancelClick);
    // Unlike the movement form, this plain QDialog applies no translation. The description is an
    // editable combo that offers two titles, with nothing preselected and empty text.
    ui->insItemDescription->addItems({QStringLiteral("Sig."), QStringLiteral("Sig.ra")});
    ui->insItemDescription->setCurrentIndex(-1);
    ui->insItemDescription->setEditText(QString());
    CreateItems();
}

TMovementBForm::~TMovementBForm() = default;

void TMovementBForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TMovementBForm::FormShow()
{
    if (MovementID < 0 || !context_.client)
        return;
    WaitCursor wait;
    const std::optional<qvaccounting::TMovementBFields> fields = qvaccounting::LoadMovementB(*context_.client, MovementID);
    if (!fields)
        return;
    ui->insItemDescription->setEditText(fields->description);
    // The date is stored as text; when it cannot be read, an invalid QDate goes to ShowItems,
    // which keeps today's date.
    const std::optional<QDate> date = qvaccounting::ReadMovementBDate(fields->dateText);
    ShowItems(fields->userId, fields->recipientId, date.value_or(QDate()), fields->amountText);
}

bool TMovementBForm::btnOKClick()
{
    const std::optional<double> amount = CheckItems();
    if (!amount)
        return false;
    qvaccounting::TSaveResult saved;
    {
        WaitCursor wait;
        qvaccounting::TMovementBFields fields;
        fields.userId = qvaccounting::ChosenUserId(*ui->insItemUser);
        fields.recipientId = qvaccounting::ChosenUserId(*ui->insItemRecipient);
        // currentText takes either a preset title or whatever was typed.
        fields.description = ui->insItemDescription->currentText();
        fields.dateText = qvaccounting::MovementBDateText(ui->insItemDate->date());
        fields.amountText = qvaccounting::StoredAmountText(*amount);
        if (context_.client)
            saved = qvaccounting::SaveMovementB(*context_.client, fields, MovementID);
        else
            saved.writeFailed = true;
    }
    if (saved.id <= 0) {
        ReportFailedSave(saved, kMovementBNotSaved);
        return false;
    }
    MovementID = saved.id;
    accept();
    return true;
}

void TMovementBForm::btnCancelClick() { reject(); }
