#pragma once

// The items the accounting editors share: a list of users that keeps each
// entry's Users ID (frame/editoritems.h), and the number editor of an amount.

#include "accounting/accountingformlogic.h"
#include "data/numbers.h"

#include <optional>

class QLineEdit;

namespace qvaccounting {

using qveditors::FillUserItem;
using qveditors::SelectUserItem;
using qveditors::ChosenUserId;

// The number editor: right-aligned, "0" to start; it takes every keystroke.
void SetUpAmountItem(QLineEdit& item);
// The stored text of the amount the editor holds (see ReadTypedAmount);
// nothing when the field refuses it, and then the editor is focused and a
// message names the field, what was typed and what the field takes (in the
// words of `refusedText` when given: a window that is never translated).
using TAmountRefusedText = QString (*)(const QString& field, const QString& typed, AmountFault fault);
std::optional<QString> ReadAmountItem(QLineEdit& item, TAmountRefusedText refusedText = nullptr);
// Shows a stored amount: as the field writes it, or as stored when the field
// would write it otherwise; a text that is no amount leaves the editor empty
// with a tooltip that shows it.
void ShowAmountItem(QLineEdit& item, const QString& stored);

}  // namespace qvaccounting
