#pragma once

#include <QString>

// A database file name as the File menu completes it: ".qdb" appended unless
// the name already ends with it (in any case).
QString CompletedDatabaseName(const QString& fileName);

// Whether the file begins with SQLite's header text.
bool IsDatabaseFile(const QString& fileName);

// Whether the file is an enciphered database: at least 2048 bytes, SQLite's
// header, a second page that does not begin like a plain table page, and a
// schema that does not read plain. Safe on a file this process has open.
bool IsDatabaseFileEnciphered(const QString& fileName);

// Enciphers, deciphers or re-enciphers a closed database file (an empty
// password means plain). The file is never rewritten in place: the new file
// is written beside it, flushed, checked with the new password and then
// renamed over the old one, so a wrong old password, a crash or a full disk
// leaves the file as it was. Files whose pages are not 1024 bytes are refused.
// Answers false with the reason in `error`.
bool ChangeDatabasePassword(const QString& fileName, const QString& oldPassword, const QString& newPassword,
                            QString* error = nullptr);
