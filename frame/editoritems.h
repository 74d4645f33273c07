#pragma once

// What the editors of the list pages share: the context they take from
// outside, the list of users they offer with its drop-down, and a day as the
// editors store it.

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class QComboBox;

namespace orm {
class RestClient;
}

// What an editor of a list page takes from outside.
struct TEditorContext {
    // The database client; null when no database is open.
    orm::RestClient* client = nullptr;
    // The permission gate; every code is granted when it is not set.
    std::function<bool(int code)> checkAccess;
};

namespace qveditors {

// User full names with their Users IDs, in name order; the editors keep the
// ID of the chosen entry, so two users sharing a name stay two.
using TUserList = QList<QPair<QString, qint64>>;
TUserList LoadUsers(orm::RestClient& client);

// Fills a drop-down list with the users' full names, each with its ID; no
// entry is chosen.
void FillUserItem(QComboBox& item, const TUserList& users);
// Chooses the entry of a user by ID; none when the ID is not listed.
void SelectUserItem(QComboBox& item, qint64 userId);
// The ID of the chosen entry; 0 when none is chosen.
qint64 ChosenUserId(const QComboBox& item);

// A date as stored by the editors: at midnight, "yyyy-MM-ddT00:00:00".
QString StoredDayText(const QDate& date);
// The date of a stored date text; null when it is none.
QDate StoredDay(const QString& stored);

}  // namespace qveditors
