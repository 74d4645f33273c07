#pragma once

// The editors of a movement between two users and of a hidden movement.
//
// The caller creates one, sets MovementID (negative for a new movement) and
// GridRow, and shows it modally. OK saves and closes; a save that cannot be
// made (no permission, a missing or equal user, an amount that is no
// number, a failed write) keeps the window open with what was typed, so
// closing with OK means saved. The hidden movement's editor is Italian and
// never translated; it enciphers the description, the date and the amount.

#include "accounting/accountingitems.h"
#include "accounting/cashflowform.h"
#include "data/records.h"
#include "data/rowguard.h"
#include "frame/itemcontrols.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QDateEdit;
class TSQLMovements;
class QLineEdit;
class QPushButton;

namespace Ui {
class TMovementForm;
class TMovementBForm;
}

// What both transfer editors do; each window gives its items.
class TTransferEditor {
public:
    // The row to edit; negative for a new movement. After the save of a new
    // movement, its ID.
    qint64 MovementID = -1;
    // The movement's row in the page's grid (-1 for a new one); the page
    // finds the row by ID after a save.
    int GridRow = -1;
    // The users offered, with their IDs.
    qvaccounting::TUserList FUserList;

protected:
    struct Items {
        QComboBox* user;
        QComboBox* recipient;
        QDateEdit* date;
        QLineEdit* value;
    };
    TTransferEditor(TAccountingFormContext context, Items items);
    // Fills the user lists; the date today, the amount "0".
    void CreateItems();
    // The gate, the users' checks and the amount; the amount's stored text
    // when the save may go on (empty when the amount was left as loaded,
    // which is not read).
    std::optional<QString> CheckItems(qvaccounting::TAmountRefusedText refusedText = nullptr);
    // Shows an existing movement's users, date and amount; an invalid date or
    // an amount that is not one leaves its item marked as holding a stored
    // value it cannot show, the date item showing storedDate as unreadable
    // ("?" when empty). Then takes what the items show, with `also`.
    void ShowItems(qint64 userId, qint64 recipientId, const QDate& date, const QString& storedDate,
                   const QString& amount, std::initializer_list<const QWidget*> also);
    // Whether the user changed an item since ShowItems (always for a new movement).
    bool Edited(const QWidget* item) const { return shown_.edited(item); }
    // The message of a failed save (AfterFailedSave's rule, then the
    // write's own text); true when the user chose to reload the stored
    // movement after another user's change. A movement found gone closes
    // `editor` as cancelled.
    bool ReportFailedSave(QDialog& editor, const qvaccounting::TSaveResult& result, const QString& writeFailedText,
                          TRowGuard& guard, const TGuardTexts* guardTexts = nullptr) const;

    TAccountingFormContext context_;
    Items items_;
    qvitems::TShownAtLoad shown_;
};

class TMovementForm : public qvi18n::TranslatedWindow<QDialog>, public TTransferEditor {
    Q_OBJECT
public:
    explicit TMovementForm(TAccountingFormContext context, QWidget* parent = nullptr);
    ~TMovementForm() override;

    void FormShow();
    bool btnOKClick();
    void btnCancelClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TMovementForm> ui;
    bool formShown_ = false;
    std::shared_ptr<TSQLMovements> stored_;  // the row as read
    TRowGuard guard_{TSQLMovements::info()};
};

class TMovementBForm : public QDialog, public TTransferEditor {
    Q_OBJECT
public:
    explicit TMovementBForm(TAccountingFormContext context, QWidget* parent = nullptr);
    ~TMovementBForm() override;

    void FormShow();
    bool btnOKClick();
    void btnCancelClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TMovementBForm> ui;
    bool formShown_ = false;
    std::optional<qvaccounting::TMovementBFields> stored_;  // the fields as read
    TRowGuard guard_{TSQLMovementsB::info()};
};
