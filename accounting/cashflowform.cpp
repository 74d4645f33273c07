/*
 * Edits one common cash flow in a modal dialog. The constructor builds and wires the designed
 * window, and FormCreate fills the user and kind lists from the client. The first show reads the
 * stored row by CashFlowID, after the row guard has remembered it so that a save can tell another
 * user's change or deletion. btnOKClick starts from the stored copy, writes back only the items
 * that differ from what loaded_ recorded at load, and keeps the window open on any refusal or
 * failed write.
 */
#include "accounting/cashflowform.h"

#include "frame/typedvalues.h"
#include "data/requestfailure.h"
#include "accounting/accountingitems.h"
#include "data/messages.h"
#include "data/rowguard.h"
#include "data/records.h"
#include "platform/i18n/prompter.h"
#include "platform/orm/restclient.h"
#include "frame/waitcursor.h"

#include "ui_cashflowform.h"

using qvi18n::MessageKind;

namespace {

// Caption of every message box this editor shows.
const QString kCaption = QStringLiteral("Quorvel");
// Permission number handed to the context's checkAccess before a save; a context without a gate
// saves unchecked.
constexpr int kWriteCommonCashFlows = 21;

}  // namespace

TCommonCashFlowForm::TCommonCashFlowForm(TAccountingFormContext context, QWidget* parent)
    : TranslatedWindow<QDialog>(parent), context_(std::move(context)), ui(std::make_unique<Ui::TCommonCashFlowForm>())
{
    ui->setupUi(this);
    qvitems::LiftLineLimits(this);
    qvitems::GuardTypedValues(this);
    connect(ui->btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(ui->btnCancel, &QPushButton::clicked, this, &TCommonCashFlowForm::btnCancelClick);
    // FormCreate runs after setupUi because it fills the designed items; the stored row is read
    // only at the first show, once the caller has set CashFlowID.
    FormCreate();
}

TCommonCashFlowForm::~TCommonCashFlowForm() = default;

void TCommonCashFlowForm::FormCreate()
{
    ApplyTranslation();
    qvaccounting::SetUpAmountItem(*ui->insItemValue);
    ui->insItemDate->setDate(QDate::currentDate());
    // Without a client the lists stay empty and the window still opens.
    if (!context_.client)
        return;
    FUserList = qvaccounting::LoadUsers(*context_.client);
    qvaccounting::FillUserItem(*ui->insItemUser, FUserList);
    ui->insItemKind->addItems(qvaccounting::LoadCashFlowKinds(*context_.client));
    // No kind is preselected, so a new flow does not silently take the first loaded kind.
    ui->insItemKind->setCurrentIndex(-1);
    ui->insItemKind->setEditText(QString());
}

void TCommonCashFlowForm::showEvent(QShowEvent* event)
{
    TranslatedWindow<QDialog>::showEvent(event);
    // shown_ makes the row be read once; a later show does not overwrite what was typed.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TCommonCashFlowForm::FormShow()
{
    if (CashFlowID < 0 || !context_.client)
        return;
    WaitCursor wait;
    TSQLCommonCashFlows flow;
    // Remember comes before retrieve so the guard holds the row it compares against at save, and
    // CloseWhenItemGone can report a row that is gone.
    guard_.Remember(*context_.client, CashFlowID);
    if (!context_.client->retrieve(CashFlowID, flow)) {
        CloseWhenItemGone(guard_, *this, kCaption);
        return;
    }
    stored_ = std::make_shared<TSQLCommonCashFlows>(flow);
    ui->insItemSKU->setText(flow.SKU);
    ui->insItemDescription->setText(flow.Title);
    ui->insItemKind->setEditText(flow.Kind);
    qvitems::SetListData(ui->insItemUser, flow.IDUser);
    if (const QDate day = qvaccounting::StoredDay(flow.Date); day.isValid())
        ui->insItemDate->setDate(day);
    else
        qvitems::ShowUnreadableDate(ui->insItemDate, flow.Date);
    qvaccounting::ShowAmountItem(*ui->insItemValue, flow.Value);
    // The snapshot edited() compares against; items not listed here have no snapshot.
    loaded_.take({ui->insItemSKU, ui->insItemDescription, ui->insItemKind, ui->insItemUser, ui->insItemDate,
                  ui->insItemValue});
}

bool TCommonCashFlowForm::btnOKClick()
{
    if (context_.checkAccess && !context_.checkAccess(kWriteCommonCashFlows))
        return false;
    qvi18n::Prompter& prompter = qvi18n::prompter();
    // A user no longer listed stays the flow's user while the list is left
    // as loaded.
    const qint64 userId = qvitems::ListData(ui->insItemUser);
    if (userId <= 0) {
        prompter.message(kCaption, MSG_USERNOTSELECTED, MessageKind::Error);
        return false;
    }
    const bool valueEdited = loaded_.edited(ui->insItemValue);
    // An amount left as loaded is not parsed; the empty text only lets the check pass, since
    // flow.Value keeps the stored text. A typed amount that does not parse gives nullopt, and the
    // window stays open after a beep.
    const std::optional<QString> amount = valueEdited ? qvaccounting::ReadAmountItem(*ui->insItemValue) : QString();
    if (!amount) {
        prompter.beep();
        return false;
    }
    qint64 saved = 0;
    {
        WaitCursor wait;
        // Only what the user changed; the rest as read.
        TSQLCommonCashFlows flow = stored_ ? *stored_ : TSQLCommonCashFlows();
        if (loaded_.edited(ui->insItemSKU))
            flow.SKU = ui->insItemSKU->text();
        if (loaded_.edited(ui->insItemDescription))
            flow.Title = ui->insItemDescription->text();
        const bool kindEdited = loaded_.edited(ui->insItemKind);
        if (kindEdited)
            flow.Kind = ui->insItemKind->currentText();
        if (loaded_.edited(ui->insItemUser))
            flow.IDUser = qint32(userId);
        if (loaded_.edited(ui->insItemDate))
            flow.Date = qvaccounting::StoredDayText(ui->insItemDate->date());
        if (valueEdited)
            flow.Value = *amount;
        // With no client, saved stays 0 and the failed-save path below runs.
        if (context_.client)
            saved = qvaccounting::SaveCommonCashFlow(*context_.client, flow, CashFlowID, kindEdited, &guard_).id;
    }
    if (saved <= 0) {
        // FormShow is handed over so the failed save can re-read the stored row when the user asks
        // to.
        EndFailedSave(guard_, context_.client, *this, kCaption, [this] { FormShow(); });
        return false;
    }
    // For a new flow this is the new ID, which the page uses to find the grid row.
    CashFlowID = saved;
    accept();
    return true;
}

void TCommonCashFlowForm::btnCancelClick() { reject(); }
