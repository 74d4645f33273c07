#pragma once

// The items the accounting editors share: a list of users that keeps each
// entry's Users ID, and the number editor of an amount.

#include "accounting/accountingformlogic.h"

#include <optional>

class QComboBox;
class QLineEdit;

namespace qvaccounting {

// Fills a drop-down list with the users' full names, each with its ID; no
// entry is chosen.
void FillUserItem(QComboBox& item, const TUserList& users);
// Chooses the entry of a user by ID; none when the ID is not listed.
void SelectUserItem(QComboBox& item, qint64 userId);
// The ID of the chosen entry; 0 when none is chosen.
qint64 ChosenUserId(const QComboBox& item);

// The number editor: right-aligned, "0" to start; it takes every keystroke.
void SetUpAmountItem(QLineEdit& item);
// The stored text of the amount the editor holds (see ReadTypedAmount);
// nothing when the field refuses it, and then the editor is focused and a
// message names the field, what was typed and what the field takes.
std::optional<QString> ReadAmountItem(QLineEdit& item);
// Shows a stored amount: as the field writes it, or as stored when the field
// would write it otherwise; a text that is no amount leaves the editor empty
// with a tooltip that shows it.
void ShowAmountItem(QLineEdit& item, const QString& stored);

}  // namespace qvaccounting
