/*
 * Implements the two transfer editors on one shared base. TTransferEditor holds the context, the
 * four items both windows share (sender, recipient, date, amount) and the record of what was shown
 * at load; each window supplies its items, reads its own record type and builds its own save. The
 * constructor wires the window and fills the user lists, and the first showEvent reads the stored
 * row after remembering it in the guard. OK runs CheckItems, copies only edited items onto the
 * stored copy and saves. On failure, ReportFailedSave decides whether to reload or keep the
 * window. The hidden editor swaps in Italian messages and tips and keeps the stored cipher text of
 * untouched fields.
 */
#include "accounting/movementform.h"

#include "frame/typedvalues.h"
#include "accounting/accountingitems.h"
#include "accounting/accountingpagelogic.h"
#include "data/dates.h"
#include "data/messages.h"
#include "data/requestfailure.h"
#include "data/numbers.h"
#include "data/records.h"
#include "platform/i18n/prompter.h"
#include "platform/orm/restclient.h"
#include "frame/waitcursor.h"

#include "ui_movementbform.h"
#include "ui_movementform.h"

using qvi18n::MessageKind;

namespace {

// Caption of every message box both editors show.
const QString kCaption = QStringLiteral("Quorvel");
// Permission number CheckItems hands to the context's gate for both editors.
constexpr int kWriteAccounting = 61;
// Written so since the first version of the editors.
const QString kTransferNotSaved = QStringLiteral("Impossibile salvare il traferimento!");
// Text shown when the hidden movement's write itself failed; passed as writeFailedText.
const QString kMovementBNotSaved = QStringLiteral("Impossibile salvare il trasferimento!");
// The hidden movements' editor is Italian in every language.
const TGuardTexts kMovementBGuardTexts{
    QStringLiteral("Questo elemento \u00E8 stato modificato da un altro utente dopo che lo hai aperto."),
    QStringLiteral("Questo elemento \u00E8 stato eliminato da un altro utente dopo che lo hai aperto.\n"
                   "Ci\u00F2 che hai scritto \u00E8 ancora nella finestra; non pu\u00F2 essere salvato."),
    QStringLiteral("L'elemento selezionato non esiste pi\u00F9: un altro utente lo ha eliminato."),
};

// The tip of a stored value the hidden movements' editor cannot show, in its
// Italian: the items it shares with the other editor tip in the interface's
// language. `stored` is what the shared tip named; a tip naming another
// value (the designed one) stays.
void ItalianUnshownTip(QWidget& item, const QString& stored)
{
    // The tip is replaced only when it is exactly the shared text for this same stored value. A
    // designed tip, or one naming another value, never matches.
    if (item.toolTip() == qvitems::UnshownValueTip(stored))
        item.setToolTip(QStringLiteral("Il valore memorizzato \u201C%1\u201D non pu\u00F2 essere mostrato qui; "
                                       "resta com'\u00E8 se non lo modifichi.")
                            .arg(stored));
    else if (item.toolTip() == UnreadableDateTip(stored))
        item.setToolTip(QStringLiteral("La data memorizzata \u201C%1\u201D non pu\u00F2 essere letta; \u00E8 "
                                       "mostrata come \u00E8 memorizzata e resta com'\u00E8.")
                            .arg(stored));
}

// Italian refusal texts for a typed amount, given to CheckItems as its TAmountRefusedText. The
// limits kAmountDecimals and kAmountDigits fill %3, so the message names the same limit the check
// used.
QString MovementBAmountRefused(const QString& field, const QString& typed, AmountFault fault)
{
    switch (fault) {
    case AmountFault::None:
        break;
    case AmountFault::NoAmount:
        return QStringLiteral("%1: \u201C%2\u201D non \u00E8 un importo. Scrivere le cifre con un solo \".\" o "
                              "\",\" prima dei decimali, senza separatori delle migliaia.")
            .arg(field, typed);
    case AmountFault::Decimals:
        return QStringLiteral("%1: \u201C%2\u201D ha pi\u00F9 di %3 decimali, che un importo non conserva. "
                              "Scrivere al massimo %3 decimali.")
            .arg(field, typed, QString::number(kAmountDecimals));
    case AmountFault::Digits:
        return QStringLiteral("%1: \u201C%2\u201D ha pi\u00F9 cifre di quante un importo ne conservi esattamente. "
                              "Scrivere al massimo %3 cifre.")
            .arg(field, typed, QString::number(kAmountDigits));
    }
    // None, or a value outside the enum, yields empty text.
    return QString();
}

}  // namespace

// ---------------------------------------------------------------------------
// Both editors

TTransferEditor::TTransferEditor(TAccountingFormContext context, Items items)
    : context_(std::move(context)), items_(items)
{
}

// items_ must already point at the window's items: each constructor assigns items_ after setupUi
// and only then calls this. Both user lists get the same list.
void TTransferEditor::CreateItems()
{
    qvaccounting::SetUpAmountItem(*items_.value);
    items_.date->setDate(QDate::currentDate());
    // Without a client the lists stay empty; the date and amount defaults are still set.
    if (!context_.client)
        return;
    FUserList = qvaccounting::LoadUsers(*context_.client);
    qvaccounting::FillUserItem(*items_.user, FUserList);
    qvaccounting::FillUserItem(*items_.recipient, FUserList);
}

void TTransferEditor::ShowItems(qint64 userId, qint64 recipientId, const QDate& date, const QString& storedDate,
                                const QString& amount, std::initializer_list<const QWidget*> also)
{
    qvitems::SetListData(items_.user, userId);
    qvitems::SetListData(items_.recipient, recipientId);
    // An invalid date does not replace the item's date with a guess. The stored text is shown as
    // unreadable instead.
    if (date.isValid())
        items_.date->setDate(date);
    else
        qvitems::ShowUnreadableDate(items_.date, storedDate);
    qvaccounting::ShowAmountItem(*items_.value, amount);
    // Cleared first, so a second call after a reload records the newly shown values instead of
    // keeping the earlier snapshot.
    shown_.clear();
    shown_.take({items_.user, items_.recipient, items_.date, items_.value});
    // The window's own items, such as the description, join the snapshot here.
    shown_.take(also);
}

std::optional<QString> TTransferEditor::CheckItems(qvaccounting::TAmountRefusedText refusedText)
{
    // The checks run in this order: the gate, then the users, then the amount. The first refusal
    // stops the save with the window open.
    if (context_.checkAccess && !context_.checkAccess(kWriteAccounting))
        return std::nullopt;
    // CheckTransferUsers answers empty text when the two IDs are accepted; any other text is the
    // refusal shown.
    const QString refused = qvaccounting::CheckTransferUsers(qvitems::ListData(items_.user),
                                                             qvitems::ListData(items_.recipient));
    if (!refused.isEmpty()) {
        qvi18n::prompter().message(kCaption, refused, MessageKind::Error);
        return std::nullopt;
    }
    // Empty text means the amount is kept as stored. Callers write the amount only when it was
    // edited, so this value is never stored.
    if (!Edited(items_.value))
        return QString();
    // A null refusedText leaves the default refusal texts; the hidden editor passes its Italian
    // ones.
    const std::optional<QString> amount = qvaccounting::ReadAmountItem(*items_.value, refusedText);
    if (!amount)
        qvi18n::prompter().beep();
    return amount;
}

bool TTransferEditor::ReportFailedSave(QDialog& editor, const qvaccounting::TSaveResult& result,
                                       const QString& writeFailedText, TRowGuard& guard,
                                       const TGuardTexts* guardTexts) const
{
    // The guard's outcomes come first. Reload returns true so the caller re-reads the row; Kept
    // and Closed return false with nothing more shown. The lambda rejects the editor when the row
    // is found gone.
    switch (AfterFailedSave(guard, context_.client, kCaption, [&editor] { editor.reject(); }, guardTexts)) {
    case TFailedSave::Reload:
        return true;
    case TFailedSave::Kept:
    case TFailedSave::Closed:
        return false;
    case TFailedSave::Other:
        break;
    }
    // A write the server refused gets the failure's own report instead of a fixed text.
    if (result.writeFailed && FailureMessage(context_.client).cause == TFailureCause::Refused) {
        ReportFailure(context_.client, kCaption);
        return false;
    }
    // A failed write shows the caller's text; any other failed save shows the general transfer
    // text.
    qvi18n::prompter().message(kCaption, result.writeFailed ? writeFailedText : kTransferNotSaved, MessageKind::Error);
    return false;
}

// ---------------------------------------------------------------------------
// Movements

TMovementForm::TMovementForm(TAccountingFormContext context, QWidget* parent)
    : TranslatedWindow<QDialog>(parent), TTransferEditor(std::move(context), {}), ui(std::make_unique<Ui::TMovementForm>())
{
    ui->setupUi(this);
    qvitems::LiftLineLimits(this);
    qvitems::GuardTypedValues(this);
    // The base was built with empty Items because the ui pointers exist only after setupUi.
    items_ = {ui->insItemUser, ui->insItemRecipient, ui->insItemDate, ui->insItemValue};
    connect(ui->btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(ui->btnCancel, &QPushButton::clicked, this, &TMovementForm::btnCancelClick);
    // The translation is applied before CreateItems fills the lists.
    ApplyTranslation();
    CreateItems();
}

TMovementForm::~TMovementForm() = default;

void TMovementForm::showEvent(QShowEvent* event)
{
    TranslatedWindow<QDialog>::showEvent(event);
    if (!formShown_) {
        formShown_ = true;
        FormShow();
    }
}

void TMovementForm::FormShow()
{
    // A negative ID is a new movement: nothing is read and the items keep CreateItems' defaults.
    if (MovementID < 0 || !context_.client)
        return;
    WaitCursor wait;
    TSQLMovements movement;
    // Remember comes before retrieve, as in the other editors, so the save can compare against
    // this read.
    guard_.Remember(*context_.client, MovementID);
    if (!context_.client->retrieve(MovementID, movement)) {
        CloseWhenItemGone(guard_, *this, kCaption);
        return;
    }
    stored_ = std::make_shared<TSQLMovements>(movement);
    ui->insItemDescription->setText(movement.Title);
    // Both the parsed day and the raw stored text are passed, so an unparsable date can still be
    // shown as stored. The description joins the snapshot.
    ShowItems(movement.IDUserSender, movement.IDUserRecipient, qvaccounting::StoredDay(movement.Date), movement.Date,
              movement.Value, {ui->insItemDescription});
}

bool TMovementForm::btnOKClick()
{
    // Empty text means an unedited amount; nullopt means a check refused and already told the
    // user.
    const std::optional<QString> amount = CheckItems();
    if (!amount)
        return false;
    qvaccounting::TSaveResult saved;
    {
        WaitCursor wait;
        // Only what the user changed; the rest as read.
        TSQLMovements movement = stored_ ? *stored_ : TSQLMovements();
        if (Edited(ui->insItemDescription))
            movement.Title = ui->insItemDescription->text();
        // The list's 64-bit data is narrowed to the record's 32-bit user field.
        if (Edited(ui->insItemUser))
            movement.IDUserSender = qint32(qvitems::ListData(ui->insItemUser));
        if (Edited(ui->insItemRecipient))
            movement.IDUserRecipient = qint32(qvitems::ListData(ui->insItemRecipient));
        if (Edited(ui->insItemDate))
            movement.Date = qvaccounting::StoredDayText(ui->insItemDate->date());
        if (Edited(ui->insItemValue))
            movement.Value = *amount;
        if (context_.client)
            saved = qvaccounting::SaveMovement(*context_.client, movement, MovementID, &guard_);
        else
            saved.writeFailed = true;
    }
    if (saved.id <= 0) {
        // true means the user chose to reload. FormShow re-reads the row and resets what counts as
        // edited.
        if (ReportFailedSave(*this, saved, MSG_DBNOTCONNECTION, guard_))
            FormShow();
        return false;
    }
    // For a new movement this is the new ID the page looks up in its grid.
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
    qvitems::LiftLineLimits(this);
    qvitems::GuardTypedValues(this);
    items_ = {ui->insItemUser, ui->insItemRecipient, ui->insItemDate, ui->insItemValue};
    connect(ui->btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(ui->btnCancel, &QPushButton::clicked, this, &TMovementBForm::btnCancelClick);
    // The description is an editable list offering two titles. Nothing is preselected, so a new
    // movement starts with an empty description.
    ui->insItemDescription->addItems({QStringLiteral("Sig."), QStringLiteral("Sig.ra")});
    ui->insItemDescription->setCurrentIndex(-1);
    ui->insItemDescription->setEditText(QString());
    // This window is a plain QDialog with no ApplyTranslation call, so its texts stay as designed.
    CreateItems();
}

TMovementBForm::~TMovementBForm() = default;

void TMovementBForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!formShown_) {
        formShown_ = true;
        FormShow();
    }
}

void TMovementBForm::FormShow()
{
    if (MovementID < 0 || !context_.client)
        return;
    WaitCursor wait;
    guard_.Remember(*context_.client, MovementID);
    // nullopt means the row could not be read. The window then closes through the guard with the
    // Italian texts.
    const std::optional<qvaccounting::TMovementBFields> fields = qvaccounting::LoadMovementB(*context_.client, MovementID);
    if (!fields) {
        CloseWhenItemGone(guard_, *this, kCaption, &kMovementBGuardTexts);
        return;
    }
    stored_ = *fields;
    ui->insItemDescription->setEditText(fields->description);
    // A description that did not decipher shows whatever the loaded fields hold, marked by the "?"
    // tip.
    if (!fields->descriptionRead)
        ui->insItemDescription->setToolTip(qvitems::UnshownValueTip(QStringLiteral("?")));
    // The date is parsed only when it deciphered; otherwise the item gets an invalid date and
    // shows storedDate as unreadable.
    const std::optional<QDate> date =
        fields->dateRead ? qvaccounting::ReadMovementBDate(fields->dateText) : std::nullopt;
    // A date that did not decipher is shown as the bytes it is stored as
    // (never as clear text), marked as unreadable like any other.
    const QString storedDate = fields->dateRead
                                   ? fields->dateText
                                   : QString::fromLatin1(fields->storedDate.value_or(QByteArray()).toHex(' ').toUpper());
    // An amount that did not decipher is shown as "?", which the amount tip then names.
    const QString storedAmount = fields->amountRead ? fields->amountText : QStringLiteral("?");
    ShowItems(fields->userId, fields->recipientId, date.value_or(QDate()), storedDate, storedAmount,
              {ui->insItemDescription});
    // ShowItems has just set the shared tips. Each is replaced with its Italian form by comparing
    // against the same stored value ShowItems was given; an empty date passes "?", as ShowItems
    // uses.
    ItalianUnshownTip(*ui->insItemUser, QString::number(fields->userId));
    ItalianUnshownTip(*ui->insItemRecipient, QString::number(fields->recipientId));
    ItalianUnshownTip(*ui->insItemDate, storedDate.isEmpty() ? QStringLiteral("?") : storedDate);
    ItalianUnshownTip(*ui->insItemValue, storedAmount);
    ItalianUnshownTip(*ui->insItemDescription, QStringLiteral("?"));
}

bool TMovementBForm::btnOKClick()
{
    // Italian refusal texts replace the defaults for a mistyped amount.
    const std::optional<QString> amount = CheckItems(&MovementBAmountRefused);
    if (!amount)
        return false;
    qvaccounting::TSaveResult saved;
    {
        WaitCursor wait;
        // A field the user left as loaded is written back as its stored
        // cipher text, also one that did not decipher.
        qvaccounting::TMovementBFields fields = stored_.value_or(qvaccounting::TMovementBFields());
        // The user IDs are taken from the lists on every save, edited or not. Only the
        // description, date and amount keep their stored form when untouched.
        fields.userId = qvitems::ListData(ui->insItemUser);
        fields.recipientId = qvitems::ListData(ui->insItemRecipient);
        if (Edited(ui->insItemDescription)) {
            fields.description = ui->insItemDescription->currentText();
            // Dropping the stored cipher for an edited field makes the save use the new text, not
            // the old stored bytes.
            fields.storedDescription.reset();
        }
        if (Edited(ui->insItemDate)) {
            fields.dateText = qvaccounting::MovementBDateText(ui->insItemDate->date());
            fields.storedDate.reset();
        }
        if (Edited(ui->insItemValue)) {
            fields.amountText = *amount;
            fields.storedAmount.reset();
        }
        if (context_.client)
            saved = qvaccounting::SaveMovementB(*context_.client, fields, MovementID, &guard_);
        else
            saved.writeFailed = true;
    }
    if (saved.id <= 0) {
        // Both the write-failed text and the guard texts are the Italian ones.
        if (ReportFailedSave(*this, saved, kMovementBNotSaved, guard_, &kMovementBGuardTexts))
            FormShow();
        return false;
    }
    MovementID = saved.id;
    accept();
    return true;
}

void TMovementBForm::btnCancelClick() { reject(); }
