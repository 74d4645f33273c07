// The backups of the open database.
#pragma once

// Backups of the open local database: a copy of the file as it lies on disk
// (written compacted when it has free pages, enciphered as it is) into the backup folder, named after
// the database and the time, and a rotation that keeps the newest copies of
// that database only. The main window runs them on its main thread (right
// after an open and at the interval); the clock is passed in.

#include <QDateTime>
#include <QString>
#include <QStringList>

class TSettingsFile;

namespace orm {
class Database;
}

namespace qvbackup {

// Section Backup of the settings file.
struct TBackupSettings {
    bool start = true;     // one right after each local open
    int interval = 25;     // minutes, 1 to 3600
    bool enabled = true;   // at the interval
    QString folder;        // empty: the database's own folder
    int copies = 3;        // kept; below 1 nothing is deleted
};
// The settings as the file holds them; the interval clamped to 1-3600.
TBackupSettings ReadBackupSettings(const TSettingsFile& file);

// The configured folder when it exists, else the database file's own.
QString BackupFolder(const QString& configured, const QString& databaseFile);
// "<base>-yyyy-MM-dd (hh.mm.ss).qvsnap": the database file's name without
// folder and extension, the local date and time.
QString BackupFileName(const QString& databaseFile, const QDateTime& now);
// The copies of that database in a folder (names of exactly that form and
// base), newest first by the time in their names.
QStringList BackupCopies(const QString& folder, const QString& databaseFile);

enum class TBackupResult {
    Done,
    NotCopied,   // the copy could not be made; nothing was rotated
    NotRotated,  // the copy was made, an old one could not be deleted
    Postponed,   // a transaction is open on the file; nothing was copied, ask again later
};

// Copies the database into the folder (a copy of the same second is
// replaced) and then deletes its oldest copies beyond `copies`. `error`
// says why when the result is not Done.
TBackupResult BackupDatabase(orm::Database& db, const TBackupSettings& settings, const QDateTime& now,
                             QString* error = nullptr);

}  // namespace qvbackup
