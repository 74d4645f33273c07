/*
 * Copies, compacts and checks a database file. A copy refuses a target that is the source itself
 * and writes through QSaveFile, so the target changes only once every byte is in. Compacting
 * pauses the readers and holds the database's lock while VACUUM runs. The integrity check returns
 * the problems found, and an empty list for a sound file.
 */
#include "frame/databasecommands.h"

#include "platform/orm/database.h"
#include "platform/orm/resulttable.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <mutex>

namespace qvdbcommands {

bool SameFile(const QString& a, const QString& b)
{
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    // Canonical paths resolve links but exist only for files that exist; otherwise the absolute
    // paths are compared.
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
    if (SameFile(from, to))
        return fail(QStringLiteral("%1 is the file itself").arg(to));
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Cannot read %1: %2").arg(from, in.errorString()));
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("Cannot write %1: %2").arg(to, out.errorString()));
    QByteArray chunk;
    // Reads 1 MiB at a time; read gives an empty array both at the end and on an error, which the
    // check after the loop tells apart.
    while (!(chunk = in.read(1 << 20)).isEmpty())
        if (out.write(chunk) != chunk.size())
            return fail(QStringLiteral("Cannot write %1: %2").arg(to, out.errorString()));
    if (in.error() != QFile::NoError)
        return fail(QStringLiteral("Cannot read %1: %2").arg(from, in.errorString()));
    if (!out.commit())
        return fail(QStringLiteral("Cannot write %1: %2").arg(to, out.errorString()));
    return true;
}

bool CompactDatabase(orm::Database& db, QString* error)
{
    // Readers are paused before the lock is taken and stay paused for the whole VACUUM.
    orm::Database::ReadPause pause(db);
    std::lock_guard<std::recursive_mutex> lock(db.lock());
    if (db.execute(QStringLiteral("VACUUM")))
        return true;
    if (error)
        *error = db.lastError();
    return false;
}

QStringList CheckDatabase(orm::Database& db, int limit)
{
    const auto rows = db.query(QStringLiteral("PRAGMA integrity_check"));
    if (!rows)
        return {db.lastError().isEmpty() ? QStringLiteral("The check could not run.") : db.lastError()};
    QStringList lines;
    // At most limit lines; a sound file answers the single line "ok", which becomes an empty list.
    for (int r = 0; r < rows->rowCount() && lines.size() < limit; ++r)
        lines << rows->text(r, 0);
    if (lines == QStringList{QStringLiteral("ok")})
        return {};
    return lines;
}

}  // namespace qvdbcommands
