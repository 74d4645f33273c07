#pragma once

// The items of the editors that show one column each (the contact editor,
// the users manager): line and combo texts found by control name, and date
// items that may hold no date, shown as "None" at their lowest date with a
// None and a Today button beside them.

#include <QDate>
#include <QString>

class QAbstractButton;
class QDateEdit;
class QWidget;

namespace qvitems {

// The date a date item shows as "None".
inline const QDate kNoDate(100, 1, 1);

// Makes the item start on "None" and wires its two buttons.
void SetUpDateItem(QDateEdit* date, QAbstractButton* none, QAbstractButton* today);
// The date of a date item; null for none (or no such item).
QDate ItemDate(const QWidget* window, const QString& control);
void SetItemDate(QWidget* window, const QString& control, const QDate& date);
// What a date item stores: the text it was loaded with while its date is
// unchanged (so the time of day stays), else the date's own text.
QString StoredItemDate(const QDate& date, const QString& loaded);

// The text of a line or combo item; empty for no such item.
QString ItemText(const QWidget* window, const QString& control);
void SetItemText(QWidget* window, const QString& control, const QString& text);

}  // namespace qvitems
