#pragma once

// The password vault without its windows: the stored form of a password,
// the rows of the tree grid, and the writes of folders and entries, each
// checked and, where it has several steps, in one transaction.

#include "records/treegrid.h"

#include <QString>
#include <QStringList>

class TSQLPassword;
class TRowGuard;

namespace orm {
class ResultTable;
class RestClient;
}  // namespace orm

namespace qvpasswords {

// Kind of a Password row.
enum : int { kFolder = 0, kEntry = 1 };
// PasswordTreeImageList: 0 root, 1 folder, 2 entry.
enum : int { imgRoot = 0, imgFolder = 1, imgEntry = 2 };

// A password as stored: Base64 (with "+", "/" and "=") of its code-page
// bytes; empty for an empty password.
QString EncodePassword(const QString& plain);
// The stored form read back; a text that is not strict Base64 (a length
// that is no multiple of 4, a character outside the alphabet, misplaced
// padding) gives the empty password.
QString DecodePassword(const QString& stored);

// The list query of slot 9 (the rows in the order of the table).
QString PasswordsSql();

// The text slots of a vault grid row (see TTreeRows).
enum : int { slotLetter, slotTitle, slotSite, slotUsername, slotPassword, slotCount };
// The rows of the vault grid: the root "Root" (ID -1, kind letter "N")
// first, then every row whose folders lead to it, each under its folder,
// siblings by ID. Folders carry their letter "N" and title; entries "E",
// title, site, user name and the plain password. A row of another kind
// shows its ID only.
TTreeRows BuildVaultRows(const orm::ResultTable& table);
// The texts of a folder's row and of an entry's (the plain password).
QStringList FolderTexts(const QString& title);
QStringList EntryTexts(const QString& title, const QString& site, const QString& username, const QString& password);

// A new folder under parent (-1: the top), in a transaction that first
// checks that the folder is still there; its ID, 0 when the folder is gone
// or the add failed (and nothing was kept).
qint64 AddFolder(orm::RestClient& client, qint64 parent, const QString& title);
// A folder's new title, written by ID; false when the folder is gone or the
// write failed.
bool RenameFolder(orm::RestClient& client, qint64 id, const QString& title);
// A folder with everything below it at any depth, in one transaction; a
// cycle below it ends the walk. False when a step failed (nothing deleted).
bool DeleteFolder(orm::RestClient& client, qint64 id);
bool DeleteEntry(orm::RestClient& client, qint64 id);

// An entry added under its Parent (id negative; the folder is checked in
// the same transaction) or updated by ID. An update never moves the entry
// and keeps the stored password unless keepPassword is false. One
// transaction; the row's ID, or 0 when a step failed or the row or its
// folder is gone. With a guard, an entry another user changed or deleted
// since it was read is not saved.
qint64 SaveEntry(orm::RestClient& client, TSQLPassword& entry, qint64 id, bool keepPassword,
                 TRowGuard* guard = nullptr);

}  // namespace qvpasswords
