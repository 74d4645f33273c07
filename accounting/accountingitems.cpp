/*
 * Sets up, reads and shows the amount editor. Reading refuses bad text with a message that names
 * the field, and showing keeps an unreadable stored value only in a tooltip.
 */
#include "accounting/accountingitems.h"

#include "data/numbers.h"
#include "frame/itemcontrols.h"
#include "platform/i18n/prompter.h"

#include <QLabel>
#include <QLineEdit>

namespace qvaccounting {

void SetUpAmountItem(QLineEdit& item)
{
    // No validator: a keystroke is never dropped; OK refuses a text that is
    // no amount, saying so.
    item.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    item.setText(QStringLiteral("0"));
}

std::optional<QString> ReadAmountItem(QLineEdit& item, TAmountRefusedText refusedText)
{
    const TTypedAmount amount = ReadTypedAmount(item.text());
    // Only AmountFault::None gives a value, namely the stored form of the typed text.
    if (amount.fault == AmountFault::None)
        return amount.stored;
    item.setFocus();
    item.selectAll();
    // The field is named by the label whose buddy is this editor, stripped of '&' and ':' (e.g.
    // "&Importo:" gives "Importo"). Otherwise the object name is used, and when several labels
    // match, the last one wins.
    QString field = item.objectName();
    if (const QWidget* window = item.window())
        for (const QLabel* label : window->findChildren<QLabel*>())
            if (label->buddy() == &item)
                field = label->text().remove(QLatin1Char('&')).remove(QLatin1Char(':')).trimmed();
    const QString text = refusedText ? refusedText(field, item.text(), amount.fault)
                                     : qvitems::AmountRefusedText(field, item.text(), amount.fault);
    qvi18n::prompter().message(QStringLiteral("Quorvel"), text, qvi18n::MessageKind::Warning);
    return std::nullopt;
}

void ShowAmountItem(QLineEdit& item, const QString& stored)
{
    // Empty stored text is read as "0", so it is shown. Only the NoAmount fault clears the editor
    // and moves the text to the tooltip.
    if (ReadTypedAmount(stored.trimmed().isEmpty() ? QStringLiteral("0") : stored).fault != AmountFault::NoAmount) {
        item.setText(ShownAmountText(stored));
    } else {
        item.clear();
        item.setToolTip(qvitems::UnshownValueTip(stored));
    }
}

}  // namespace qvaccounting
