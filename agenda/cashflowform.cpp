/*
 * Lets the user add or edit one common cash flow record. The constructor wires the buttons and
 * calls FormCreate, which sets the defaults and, when a client exists, loads the users and
 * cash-flow kinds. The first showEvent calls FormShow, which fills the controls from the stored
 * record when CashFlowID is not negative. btnOKClick checks access, the user and the amount, saves
 * the record, and writes the returned ID back to CashFlowID before it accepts the dialog.
 */
#include "agenda/cashflowform.h"

#include "agenda/accountingitems.h"
#include "data/messages.h"
#include "data/records.h"
#include "platform/i18n/prompter.h"
#include "platform/orm/restclient.h"
#include "frame/waitcursor.h"

#include "ui_cashflowform.h"

using qvi18n::MessageKind;

namespace {

const QString kCaption = QStringLiteral("Quorvel");
// Permission code handed to context_.checkAccess before saving.
constexpr int kWriteCommonCashFlows = 21;

}  // namespace

TCommonCashFlowForm::TCommonCashFlowForm(TAccountingFormContext context, QWidget* parent)
    : TranslatedWindow<QDialog>(parent), context_(std::move(context)), ui(std::make_unique<Ui::TCommonCashFlowForm>())
{
    ui->setupUi(this);
    connect(ui->btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(ui->btnCancel, &QPushButton::clicked, this, &TCommonCashFlowForm::btnCancelClick);
    FormCreate();
}

TCommonCashFlowForm::~TCommonCashFlowForm() = default;

void TCommonCashFlowForm::FormCreate()
{
    ApplyTranslation();
    qvaccounting::SetUpAmountItem(*ui->insItemValue);
    ui->insItemDate->setDate(QDate::currentDate());
    // Without a client, the user and kind lists stay empty, and OK later reports that there is no
    // database connection.
    if (!context_.client)
        return;
    FUserList = qvaccounting::LoadUsers(*context_.client);
    qvaccounting::FillUserItem(*ui->insItemUser, FUserList);
    ui->insItemKind->addItems(qvaccounting::LoadCashFlowKinds(*context_.client));
    // No kind is preselected and the editable text is blank, so the user types or picks a kind.
    ui->insItemKind->setCurrentIndex(-1);
    ui->insItemKind->setEditText(QString());
}

void TCommonCashFlowForm::showEvent(QShowEvent* event)
{
    TranslatedWindow<QDialog>::showEvent(event);
    // shown_ makes FormShow run only on the first show, so hiding and showing the dialog again
    // does not overwrite what was edited.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TCommonCashFlowForm::FormShow()
{
    // A negative CashFlowID keeps the defaults from FormCreate. A failed retrieve below leaves the
    // defaults too, with no message.
    if (CashFlowID < 0 || !context_.client)
        return;
    WaitCursor wait;
    TSQLCommonCashFlows flow;
    if (!context_.client->retrieve(CashFlowID, flow))
        return;
    ui->insItemSKU->setText(flow.SKU);
    ui->insItemDescription->setText(flow.Title);
    ui->insItemKind->setEditText(flow.Kind);
    qvaccounting::SelectUserItem(*ui->insItemUser, flow.IDUser);
    // A stored day that cannot be read leaves today's date, which FormCreate set.
    if (const QDate day = qvaccounting::StoredDay(flow.Date); day.isValid())
        ui->insItemDate->setDate(day);
    ui->insItemValue->setText(qvaccounting::AmountEditText(flow.Value));
}

bool TCommonCashFlowForm::btnOKClick()
{
    // A refused gate returns false with no message of its own here.
    if (context_.checkAccess && !context_.checkAccess(kWriteCommonCashFlows))
        return false;
    qvi18n::Prompter& prompter = qvi18n::prompter();
    const qint64 userId = qvaccounting::ChosenUserId(*ui->insItemUser);
    if (userId <= 0) {
        prompter.message(kCaption, MSG_USERNOTSELECTED, MessageKind::Error);
        return false;
    }
    const std::optional<double> amount = qvaccounting::ReadAmountItem(*ui->insItemValue);
    if (!amount) {
        // An amount that cannot be read only beeps, and the dialog stays open.
        prompter.beep();
        return false;
    }
    qint64 saved = 0;
    {
        // The inner block ends the wait cursor before any message box is shown.
        WaitCursor wait;
        TSQLCommonCashFlows flow;
        flow.SKU = ui->insItemSKU->text();
        flow.Title = ui->insItemDescription->text();
        flow.Kind = ui->insItemKind->currentText();
        flow.IDUser = qint32(userId);
        flow.Date = qvaccounting::StoredDayText(ui->insItemDate->date());
        flow.Value = qvaccounting::StoredAmountText(*amount);
        // With no client, saved stays 0 and is reported below as a connection failure.
        if (context_.client)
            saved = qvaccounting::SaveCommonCashFlow(*context_.client, flow, CashFlowID).id;
    }
    if (saved <= 0) {
        prompter.message(kCaption, MSG_DBNOTCONNECTION, MessageKind::Error);
        return false;
    }
    // The returned ID is stored so the caller can read the record's ID after the dialog is
    // accepted.
    CashFlowID = saved;
    accept();
    return true;
}

void TCommonCashFlowForm::btnCancelClick() { reject(); }
