#include "accounting/accountingitems.h"

#include "platform/i18n/prompter.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace qvaccounting {

void FillUserItem(QComboBox& item, const TUserList& users)
{
    item.clear();
    for (const auto& [name, id] : users)
        item.addItem(name, id);
    item.setCurrentIndex(-1);
}

void SelectUserItem(QComboBox& item, qint64 userId) { item.setCurrentIndex(item.findData(userId)); }

qint64 ChosenUserId(const QComboBox& item)
{
    return item.currentIndex() < 0 ? 0 : item.currentData().toLongLong();
}

void SetUpAmountItem(QLineEdit& item)
{
    // No validator: a keystroke is never dropped; OK refuses a text that is
    // no amount, saying so.
    item.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    item.setText(QStringLiteral("0"));
}

std::optional<double> ReadAmountItem(QLineEdit& item)
{
    const std::optional<double> amount = ReadAmountText(item.text());
    if (!amount) {
        item.setFocus();
        item.selectAll();
        QString field = item.objectName();
        if (const QWidget* window = item.window())
            for (const QLabel* label : window->findChildren<QLabel*>())
                if (label->buddy() == &item)
                    field = label->text().remove(QLatin1Char('&')).remove(QLatin1Char(':')).trimmed();
        qvi18n::prompter().message(
            QStringLiteral("Quorvel"),
            QStringLiteral("%1: \u201C%2\u201D is not an amount. Type digits with one \".\" or \",\" before the "
                           "decimals, without thousand separators.")
                .arg(field, item.text()),
            qvi18n::MessageKind::Warning);
    }
    return amount;
}

}  // namespace qvaccounting
