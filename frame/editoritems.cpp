/*
 * Loads the list of users from the database and moves it into and out of a drop-down by ID. It
 * also converts between dates and the stored midnight text.
 */
#include "frame/editoritems.h"

#include "platform/orm/restclient.h"
#include "platform/orm/resulttable.h"

#include <QComboBox>

namespace qveditors {

TUserList LoadUsers(orm::RestClient& client)
{
    TUserList users;
    const auto rows = client.query(QStringLiteral("SELECT ID, FullName FROM Users ORDER BY Users.FullName"));
    // A failed query gives an empty list rather than an error.
    if (!rows)
        return users;
    // Column 0 is the ID and column 1 the full name; each pair is stored with the name first.
    for (int r = 0; r < rows->rowCount(); ++r)
        users.append({rows->text(r, 1), rows->int64(r, 0)});
    return users;
}

void FillUserItem(QComboBox& item, const TUserList& users)
{
    item.clear();
    for (const auto& [name, id] : users)
        item.addItem(name, id);
    // Index -1 leaves no current entry, so ChosenUserId reads 0 until a user is picked.
    item.setCurrentIndex(-1);
}

// findData answers -1 for an unlisted ID, which clears the choice.
void SelectUserItem(QComboBox& item, qint64 userId) { item.setCurrentIndex(item.findData(userId)); }

qint64 ChosenUserId(const QComboBox& item)
{
    return item.currentIndex() < 0 ? 0 : item.currentData().toLongLong();
}

QString StoredDayText(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T00:00:00") : QString();
}

QDate StoredDay(const QString& stored)
{
    // Only the first ten characters are parsed as yyyy-MM-dd, so any time part is ignored; shorter
    // text gives a null date.
    return stored.size() >= 10 ? QDate::fromString(stored.left(10), QStringLiteral("yyyy-MM-dd")) : QDate();
}

}  // namespace qveditors
