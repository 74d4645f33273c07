// The File menu's database commands: new, save as, check, compact, change the key.
#pragma once

// The File menu's work on a database file as a whole: the file New makes,
// the copy of Save As,
// the compaction and the integrity check of the open local file, and the
// change of a closed file's password. Each runs on the local file only (a
// client's SQL is read-only) and says why it failed.

#include "data/messages.h"

#include <QString>
#include <QStringList>

namespace orm {
class Database;
}

namespace qvdbcommands {

// Whether two names are one file (the second may not exist yet).
bool SameFile(const QString& a, const QString& b);

// Copies a closed database file to another name: written beside the target
// and renamed over it at the end, so a failure leaves both files as they were.
bool CopyDatabaseFile(const QString& from, const QString& to, QString* error = nullptr);

// Makes the file a new database will take: an empty file written beside it
// under a temporary name and renamed to it, so that a folder that refuses
// the file says so (in `error`) before the open database is closed.
bool ReserveNewDatabaseFile(const QString& fileName, QString* error = nullptr);

// Compacts the open database ("VACUUM") with its readers paused.
bool CompactDatabase(orm::Database& db, QString* error = nullptr);

// The integrity check, changing nothing: empty when the file is sound, else
// the first `limit` lines of the check's report (or why it could not run).
QStringList CheckDatabase(orm::Database& db, int limit = 20);
// What Repair tells of the check: the first when it found nothing, the
// second in front of the report's lines.
inline const QString& kRepairSound = MSG_REPAIRSOUND;
inline const QString& kRepairProblems = MSG_REPAIRPROBLEMS;

// Whether the passwords typed to encipher may be used: the new one typed
// twice alike and not empty (an empty one would leave the file plain), and,
// when the file is already enciphered, an old one that is neither empty nor
// the new one.
bool EncryptPasswordsAccepted(bool changing, const QString& password, const QString& retype,
                              const QString& oldPassword);

enum class TPasswordChange {
    Done,
    NotChanged,    // the file is byte for byte as it was (a wrong old password among the reasons)
    NoVersionRow,  // rewritten, but the new password does not read the Version row
};

// Gives a closed database file a new password (empty: plain) and then reads
// its Version row with it. `error` says why when the result is not Done.
TPasswordChange ChangeFilePassword(const QString& fileName, const QString& oldPassword, const QString& newPassword,
                                   QString* error = nullptr);

}  // namespace qvdbcommands
