/*
 * Helpers for the accounting items. They fill a user list whose item data is each user's ID,
 * select or read that ID (0 when nothing is chosen), and set up and read an amount line edit.
 */
#include "agenda/accountingitems.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace qvaccounting {

void FillUserItem(QComboBox& item, const TUserList& users)
{
    item.clear();
    for (const auto& [name, id] : users)
        item.addItem(name, id);
    // No user is preselected after a refill, so ChosenUserId answers 0 until the user picks one.
    item.setCurrentIndex(-1);
}

// findData answers -1 for an ID not in the list, which clears the selection.
void SelectUserItem(QComboBox& item, qint64 userId) { item.setCurrentIndex(item.findData(userId)); }

qint64 ChosenUserId(const QComboBox& item)
{
    return item.currentIndex() < 0 ? 0 : item.currentData().toLongLong();
}

void SetUpAmountItem(QLineEdit& item)
{
    // The validator accepts an optional sign, up to 15 digits, and then a "." or "," with up to 6
    // decimals. For example, "-1234,56" passes, and "1.2.3" cannot be typed.
    item.setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[+-]?\\d{0,15}([.,]\\d{0,6})?")), &item));
    item.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    item.setText(QStringLiteral("0"));
}

std::optional<double> ReadAmountItem(QLineEdit& item)
{
    const std::optional<double> amount = ReadAmountText(item.text());
    // On a refused text, the focus and selection move to the item so the user can retype it at
    // once.
    if (!amount) {
        item.setFocus();
        item.selectAll();
    }
    return amount;
}

}  // namespace qvaccounting
