#pragma once

// The items of the editors that show one column each (the contact editor,
// the users manager): line and combo texts found by control name, and date
// items that may hold no date, shown as "None" at their lowest date with a
// None and a Today button beside them.

#include "data/numbers.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QVariant>

#include <initializer_list>

class QAbstractButton;
class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QSpinBox;
class QWidget;

namespace qvitems {

// The date a date item shows as "None".
inline const QDate kNoDate(100, 1, 1);

// Makes the item start on "None" and wires its two buttons.
void SetUpDateItem(QDateEdit* date, QAbstractButton* none, QAbstractButton* today);
// The date of a date item; null for none (or no such item).
QDate ItemDate(const QWidget* window, const QString& control);
void SetItemDate(QWidget* window, const QString& control, const QDate& date);
// A stored date into a date item: a text that is no date is shown as stored,
// marked as unreadable (ShowUnreadableDate), never as "None" or another day.
void SetItemStoredDate(QWidget* window, const QString& control, const QString& stored);
// What a date item stores: the text it was loaded with while its date is
// unchanged (so the time of day stays), else the date's own text.
QString StoredItemDate(const QDate& date, const QString& loaded);

// The text of a line or combo item; empty for no such item.
QString ItemText(const QWidget* window, const QString& control);
void SetItemText(QWidget* window, const QString& control, const QString& text);

// Stored values a control cannot show. An editor writes a field only when the
// user changed its control (see each editor's save); these put the control in
// a state that says it holds a value it cannot display, with a tooltip, and
// never in a substituted value that OK would write.

// Whether a control holds a stored value it cannot show.
bool HoldsUnshownValue(const QWidget* control);
// The tooltip of a control that holds a stored value it cannot show.
QString UnshownValueTip(const QString& stored);
// A whole number into a spin box; outside its range the box sits on its
// lowest value, shows the stored number as its special text and says so in
// its tooltip, until the user moves it.
void SetSpinValue(QSpinBox* box, qint64 value);
// The number a spin box holds: the stored one while it is unshown.
qint64 SpinValue(const QSpinBox* box);
// An item of a drop-down list by index; an index the list lacks leaves no
// item chosen and says so in the tooltip, until the user chooses one.
void SetListIndex(QComboBox* box, qint64 index);
// The index a list holds: the stored one while it is unshown, else the
// chosen item's (-1 for none).
qint64 ListIndex(const QComboBox* box);
// A date (or time) item whose stored date cannot be read: it sits on its
// lowest value shown as the stored text marked as unreadable ("?" when the
// stored text is not given), with a tooltip that says so, until the user
// sets a value.
void ShowUnreadableDate(QDateTimeEdit* date, const QString& stored = QString());

// A drop-down list whose items carry IDs: chooses the item of an ID; an ID
// the list lacks (a person no longer listed) leaves no item chosen and says
// so in the tooltip, until the user chooses one. ID 0 means none and chooses
// nothing without a mark.
void SetListData(QComboBox* box, qint64 id);
// The ID a list holds: the stored one while it is unshown, else the chosen
// item's, 0 for none.
qint64 ListData(const QComboBox* box);

// What an editor's controls showed right after its record was loaded. The
// save writes a field only when its control no longer shows that, so that a
// stored value the control shows differently (a time of day in a date item,
// an amount written another way, a text longer than the control takes) stays
// as stored on an OK without changes.
class TShownAtLoad {
public:
    void clear() { states_.clear(); }
    // Takes what each control shows now.
    void take(std::initializer_list<const QWidget*> controls);
    // Whether the control shows something else than when it was taken; true
    // for a control never taken (a new record writes everything).
    bool edited(const QWidget* control) const;

private:
    QHash<const QWidget*, QVariant> states_;
};

// The message that refuses a typed amount (see ReadTypedAmount), naming the
// field and what was typed and saying what the field takes; empty when the
// text is an amount the field takes.
QString AmountRefusedText(const QString& field, const QString& typed, AmountFault fault);

// Lets every line edit under the window hold a text of any length (Qt cuts at
// 32 767 characters by default); line edits with a designed limit keep it.
void LiftLineLimits(QWidget* window);

}  // namespace qvitems
