// The File menu's database commands: new, save as, check, compact, change the key.
#include "database/databasecommands.h"

#include "data/databasefile.h"
#include "data/pagecipher.h"
#include "platform/orm/database.h"
#include "platform/orm/model.h"
#include "platform/orm/resulttable.h"
#include "platform/os/showntexts.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <mutex>

namespace qvdbcommands {

// Canonical paths resolve links and relative parts, but Qt gives an empty canonical path for a
// file that does not exist, so they are compared only when both files exist; otherwise the
// absolute paths are compared as written.
bool SameFile(const QString& a, const QString& b)
{
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return fa.absoluteFilePath() == fb.absoluteFilePath();
}

bool CopyDatabaseFile(const QString& from, const QString& to, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // A copy onto its own file is refused before either file is opened.
    if (SameFile(from, to))
        return fail(QStringLiteral("%1 is the file itself").arg(to));
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Cannot read %1: %2").arg(from, in.errorString()));
    // QSaveFile writes to a temporary file and puts it in place of the target only on commit();
    // every early return below drops that temporary file and leaves the target untouched.
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("Cannot write %1: %2").arg(to, out.errorString()));
    QByteArray chunk;
    // Reads 1 MiB (1 << 20 = 1048576 bytes) at a time. An empty read ends the loop both at the end
    // of the file and on a read error, so the next check tells the two apart.
    while (!(chunk = in.read(1 << 20)).isEmpty())
        if (out.write(chunk) != chunk.size())
            return fail(QStringLiteral("Cannot write %1: %2").arg(to, out.errorString()));
    if (in.error() != QFile::NoError)
        return fail(QStringLiteral("Cannot read %1: %2").arg(from, in.errorString()));
    if (!out.commit())
        return fail(QStringLiteral("Cannot write %1: %2").arg(to, out.errorString()));
    return true;
}

bool ReserveNewDatabaseFile(const QString& fileName, QString* error)
{
    // Committing a QSaveFile with nothing written leaves an empty file under the name, in place of
    // any file that was there.
    QSaveFile file(fileName);
    if (file.open(QIODevice::WriteOnly) && file.commit())
        return true;
    if (error)
        *error = MSG_FILECANNOTCREATE.arg(fileName, qvos::FileReason(file));
    return false;
}

bool CompactDatabase(orm::Database& db, QString* error)
{
    // Readers are paused first and the database lock is taken second; on return they are released
    // in the reverse order, the lock before the pause.
    orm::Database::ReadPause pause(db);
    std::lock_guard<std::recursive_mutex> lock(db.lock());
    if (db.execute(QStringLiteral("VACUUM")))
        return true;
    if (error)
        *error = db.lastFailureReason();
    return false;
}

QStringList CheckDatabase(orm::Database& db, int limit)
{
    std::lock_guard<std::recursive_mutex> lock(db.lock());
    const auto rows = db.query(QStringLiteral("PRAGMA integrity_check"));
    // A check that cannot run gives a non-empty list, so it never reads as a sound file; the
    // failure reason is added only when there is one.
    if (!rows) {
        const QString reason = db.lastFailureReason();
        return reason.isEmpty() ? QStringList{MSG_REPAIRNOCHECK} : QStringList{MSG_REPAIRNOCHECK, reason};
    }
    QStringList lines;
    // Reading stops after `limit` rows. With a limit of 0 or less nothing is read and the result
    // is empty, the same answer as for a sound file.
    for (int r = 0; r < rows->rowCount() && lines.size() < limit; ++r)
        lines << rows->text(r, 0);
    // SQLite's integrity check reports a sound file as exactly one row, "ok".
    if (lines == QStringList{QStringLiteral("ok")})
        return {};
    return lines;
}

bool EncryptPasswordsAccepted(bool changing, const QString& password, const QString& retype,
                              const QString& oldPassword)
{
    if (password != retype || password.isEmpty())
        return false;
    // For example, changing with new "b", retype "b" and old "a" is accepted; old "b" or old empty
    // is refused. When not changing, the old password is not looked at.
    return !changing || (!oldPassword.isEmpty() && oldPassword != password);
}

TPasswordChange ChangeFilePassword(const QString& fileName, const QString& oldPassword, const QString& newPassword,
                                   QString* error)
{
    if (!ChangeDatabasePassword(fileName, oldPassword, newPassword, error))
        return TPasswordChange::NotChanged;
    // The file is reopened with an empty model, read-only and without create, so this check
    // neither adds tables nor makes a missing file. A failed open reports its own reason; a failed
    // query or a missing row reports the database's last error.
    const orm::Model noTables(QStringLiteral("root"), {});
    orm::Database::Options options = DatabaseOptionsForPassword(newPassword);
    options.readOnly = true;
    options.create = false;
    QString why;
    std::unique_ptr<orm::Database> check = orm::Database::open(fileName, noTables, options, &why);
    const auto rows = check ? check->query(QStringLiteral("SELECT ID FROM Version WHERE ID=?"), {1})
                            : std::optional<orm::ResultTable>();
    if (rows && rows->rowCount() == 1)
        return TPasswordChange::Done;
    if (error)
        *error = check ? QStringLiteral("%1 has no Version row: %2").arg(fileName, check->lastError()) : why;
    return TPasswordChange::NoVersionRow;
}

}  // namespace qvdbcommands
