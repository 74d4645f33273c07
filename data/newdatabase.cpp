/*
 * Fills a freshly made main database with the program's starting rows, in one transaction under
 * the database's lock. Any failed step passes the database's last error to the caller, rolls back
 * and answers false, so the file keeps none of the rows.
 */
#include "data/newdatabase.h"

#include "data/passworddigest.h"
#include "data/records.h"
#include "platform/orm/database.h"
#include "platform/orm/timestamp.h"

#include <QDateTime>

bool AddProgramRowsToNewDatabase(orm::Database& db, QString* error)
{
    // The recursive lock is held from begin to commit or rollback, so other holders of the same
    // lock wait for the whole transaction.
    std::lock_guard<std::recursive_mutex> lock(db.lock());
    auto fail = [&] {
        if (error)
            *error = db.lastError();
        db.rollback();
        return false;
    };
    if (!db.beginTransaction())
        return fail();

    TSQLVersion version;
    version.ID = 1;
    version.Number = 2;
    version.CreationDate = orm::toIsoText(QDateTime::currentDateTime());
    if (!db.add(version))
        return fail();

    const QString builtIn = PasswordDigest(QString::fromLatin1(kBuiltInPassword));
    // 1440 minutes is one day. Where rows 1-3 are absent, these UPDATEs change nothing and still
    // succeed.
    if (!db.execute(QStringLiteral("UPDATE AuthUser SET PasswordHashHexa=? WHERE ID IN (1,2,3)"), {builtIn})
        || !db.execute(QStringLiteral("UPDATE AuthGroup SET SessionTimeout=? WHERE ID IN (1,2,3)"), {1440}))
        return fail();

    TSQLAuthUser admin;
    admin.LogonName = QStringLiteral("administrator");
    admin.DisplayName = QStringLiteral("Administrator");
    admin.PasswordHashHexa = PasswordDigest(QString::fromLatin1(kAdministratorPassword));
    admin.GroupRights = 1;
    if (!db.add(admin))
        return fail();

    TSQLUsers user;
    // The Users row points at the new account through admin.ID, so it must be added after the
    // account.
    user.AuthUserID = qint32(admin.ID);
    user.AsAdministrator = 1;
    user.FullName = QStringLiteral("Administrator");
    user.FirstName = QStringLiteral("Firstname");
    user.LastName = QStringLiteral("Lastname");
    if (!db.add(user))
        return fail();

    if (!db.commit())
        return fail();
    return true;
}
