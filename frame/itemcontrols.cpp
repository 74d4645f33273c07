#include "frame/itemcontrols.h"

#include "data/dates.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

namespace qvitems {

void SetUpDateItem(QDateEdit* date, QAbstractButton* none, QAbstractButton* today)
{
    date->setMinimumDate(kNoDate);
    date->setDate(kNoDate);
    QObject::connect(none, &QAbstractButton::clicked, date, [date] { date->setDate(kNoDate); });
    QObject::connect(today, &QAbstractButton::clicked, date, [date] { date->setDate(QDate::currentDate()); });
}

QDate ItemDate(const QWidget* window, const QString& control)
{
    const auto* edit = window->findChild<QDateEdit*>(control);
    return edit && edit->date() != kNoDate ? edit->date() : QDate();
}

void SetItemDate(QWidget* window, const QString& control, const QDate& date)
{
    if (auto* edit = window->findChild<QDateEdit*>(control))
        edit->setDate(date.isValid() && date > kNoDate ? date : kNoDate);
}

QString StoredItemDate(const QDate& date, const QString& loaded)
{
    return date.isValid() && date == StoredDate(loaded) ? loaded : StoredDateText(date);
}

QString ItemText(const QWidget* window, const QString& control)
{
    if (auto* line = window->findChild<QLineEdit*>(control))
        return line->text();
    if (auto* combo = window->findChild<QComboBox*>(control))
        return combo->currentText();
    return QString();
}

void SetItemText(QWidget* window, const QString& control, const QString& text)
{
    if (auto* line = window->findChild<QLineEdit*>(control))
        line->setText(text);
    else if (auto* combo = window->findChild<QComboBox*>(control))
        combo->setCurrentText(text);
}

}  // namespace qvitems
