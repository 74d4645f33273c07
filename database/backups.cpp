// The backups of the open database.
#include "database/backups.h"

#include "users/settingsfile.h"
#include "data/messages.h"
#include "platform/orm/database.h"
#include "platform/os/showntexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace qvbackup {

namespace {

// The settings file's section holding the backup keys, and the file ending shared by backup naming
// and rotation.
const QString kSection = QStringLiteral("Backup");
const QString kExtension = QStringLiteral(".qvsnap");

// completeBaseName drops only the last suffix, so "a.b.db" gives "a.b" for both naming and
// matching.
QString baseName(const QString& databaseFile) { return QFileInfo(databaseFile).completeBaseName(); }

}  // namespace

TBackupSettings ReadBackupSettings(const TSettingsFile& file)
{
    TBackupSettings s;
    s.start = file.ReadBool(kSection, QStringLiteral("Start"), true);
    // Interval is held to 1 to 3600; copies are not bounded here, and below 1 they turn rotation
    // off.
    s.interval = std::clamp(file.ReadInteger(kSection, QStringLiteral("Interval"), 25), 1, 3600);
    s.enabled = file.ReadBool(kSection, QStringLiteral("Enabled"), true);
    s.folder = file.ReadString(kSection, QStringLiteral("Folder"), QString());
    s.copies = file.ReadInteger(kSection, QStringLiteral("Copy"), 3);
    return s;
}

QString BackupFolder(const QString& configured, const QString& databaseFile)
{
    // A configured folder that is not an existing directory falls back to the database file's own
    // folder.
    if (!configured.isEmpty() && QFileInfo(configured).isDir())
        return QDir(configured).absolutePath();
    return QFileInfo(databaseFile).absolutePath();
}

QString BackupFileName(const QString& databaseFile, const QDateTime& now)
{
    return baseName(databaseFile) + QLatin1Char('-') + now.toString(QStringLiteral("yyyy-MM-dd (hh.mm.ss)"))
         + kExtension;
}

QStringList BackupCopies(const QString& folder, const QString& databaseFile)
{
    // Only names exactly as BackupFileName builds them, with this base name, count; other files
    // with the extension are never removed.
    const QRegularExpression pattern(QStringLiteral("^%1-(\\d{4}-\\d{2}-\\d{2} \\(\\d{2}\\.\\d{2}\\.\\d{2}\\))%2$")
                                         .arg(QRegularExpression::escape(baseName(databaseFile)),
                                              QRegularExpression::escape(kExtension)));
    QStringList copies;
    for (const QFileInfo& fi : QDir(folder).entryInfoList({QStringLiteral("*") + kExtension},
                                                          QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        if (pattern.match(fi.fileName()).hasMatch())
            copies << fi.fileName();
    // The names hold the time as text that sorts as the time does.
    std::sort(copies.begin(), copies.end(), [](const QString& a, const QString& b) { return a > b; });
    // Newest first, so index n and beyond are the oldest.
    return copies;
}

TBackupResult BackupDatabase(orm::Database& db, const TBackupSettings& settings, const QDateTime& now,
                             QString* error)
{
    const QString folder = BackupFolder(settings.folder, db.fileName());
    const QString target = QDir(folder).filePath(BackupFileName(db.fileName(), now));
    // A transaction open on the file (a session's, between its requests)
    // is waited out, not reported: the caller asks again later.
    if (db.inTransaction())
        return TBackupResult::Postponed;
    // When the copy fails and a transaction is open by then, the attempt counts as postponed.
    if (!db.backupTo(target, error))
        return db.inTransaction() ? TBackupResult::Postponed
                                  : TBackupResult::NotCopied;  // a short copy must not cost a good one
    // Copies below 1 keep every backup.
    if (settings.copies < 1)
        return TBackupResult::Done;
    const QStringList copies = BackupCopies(folder, db.fileName());
    bool deleted = true;
    // Example: copies 3 with five matching files removes the two oldest, at indices 3 and 4.
    for (int i = settings.copies; i < copies.size(); ++i) {
        QFile old(QDir(folder).filePath(copies[i]));
        if (!old.remove()) {
            deleted = false;
            // Each failed removal overwrites the message, so it names the last file that could not
            // be removed; the loop still tries the rest.
            if (error)
                *error = MSG_FILECANNOTDELETE.arg(old.fileName(), qvos::FileReason(old));
        }
    }
    return deleted ? TBackupResult::Done : TBackupResult::NotRotated;
}

}  // namespace qvbackup
