#pragma once

// The editor of one common cash flow.
//
// The caller creates it, sets CashFlowID (negative for a new flow) and
// GridRow, and shows it modally. OK saves and closes; a save that cannot be
// made (no permission, no user, an amount that is no number, a failed write)
// keeps the window open with what was typed, so closing with OK means saved.

#include "accounting/accountingformlogic.h"
#include "data/records.h"
#include "data/rowguard.h"
#include "platform/i18n/translatedwindow.h"

#include "frame/itemcontrols.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace orm {
class RestClient;
}
namespace Ui {
class TCommonCashFlowForm;
}
class TSQLCommonCashFlows;

// What the accounting editors take from outside (frame/editoritems.h).
using TAccountingFormContext = TEditorContext;

class TCommonCashFlowForm : public qvi18n::TranslatedWindow<QDialog> {
    Q_OBJECT
public:
    explicit TCommonCashFlowForm(TAccountingFormContext context, QWidget* parent = nullptr);
    ~TCommonCashFlowForm() override;

    // The row to edit; negative for a new flow. After the save of a new
    // flow, its ID.
    qint64 CashFlowID = -1;
    // The flow's row in the page's grid (-1 for a new flow); the page finds
    // the row by ID after a save.
    int GridRow = -1;
    // The users offered, with their IDs.
    qvaccounting::TUserList FUserList;

    void FormShow();
    // Saves and closes; answers whether it saved.
    bool btnOKClick();
    void btnCancelClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();

    TAccountingFormContext context_;
    std::unique_ptr<Ui::TCommonCashFlowForm> ui;
    bool shown_ = false;
    std::shared_ptr<TSQLCommonCashFlows> stored_;  // the row as read
    TRowGuard guard_{TSQLCommonCashFlows::info()};
    qvitems::TShownAtLoad loaded_;
};
