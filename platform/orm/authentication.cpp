/*
 * Finds an account with its group's settings in one query and accepts a logon when the given
 * secret matches the stored password digest, either as that digest or through the model's digest
 * of it.
 */
#include "platform/orm/authentication.h"

#include "platform/orm/database.h"

namespace orm {

std::optional<AuthAccount> findAccount(Database& db, const QString& logonName)
{
    // LEFT JOIN keeps users without a group; with repeated names the lowest ID wins.
    const auto rows = db.query(QStringLiteral(
        "SELECT u.ID, u.LogonName, u.DisplayName, u.PasswordHashHexa, u.GroupRights, g.Ident, "
        "g.SessionTimeout, g.AccessRights FROM AuthUser u LEFT JOIN AuthGroup g ON g.ID = u.GroupRights "
        "WHERE u.LogonName = ? ORDER BY u.ID LIMIT 1"), {logonName});
    if (!rows || rows->rowCount() == 0)
        return std::nullopt;
    AuthAccount a;
    a.userId = rows->int64(0, 0);
    a.logonName = rows->text(0, 1);
    a.displayName = rows->text(0, 2);
    a.passwordDigest = rows->text(0, 3);
    a.groupId = rows->int64(0, 4);
    a.groupIdent = rows->text(0, 5);
    a.sessionTimeoutMinutes = int(rows->int64(0, 6));
    // An empty rights text parses to no rights at all.
    a.rights = AccessRights::fromText(rows->text(0, 7), db.model().tableCount());
    return a;
}

std::optional<AuthAccount> checkLogin(Database& db, const QString& logonName, const QString& secret)
{
    auto a = findAccount(db, logonName);
    // An account with no stored digest never logs on.
    if (!a || a->passwordDigest.isEmpty())
        return std::nullopt;
    const QString stored = a->passwordDigest.toLower();
    // Both sides are lower-cased, so a hex digest matches in either case.
    if (secret.toLower() == stored || db.model().passwordDigest(secret).toLower() == stored)
        return a;
    return std::nullopt;
}

}  // namespace orm
