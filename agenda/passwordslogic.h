#pragma once

// The password vault without its windows: the stored form of a password,
// the rows of the tree grid, and the writes of folders and entries, each
// checked and, where it has several steps, in one transaction.

#include <QChar>
#include <QList>
#include <QString>

class TSQLPassword;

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

// One row of the vault grid.
struct TVaultRow {
    qint64 id = -1;
    qint64 parent = -1;  // the parent row's ID; -1 under the root (and for the root)
    int depth = 0;
    QChar letter;  // "N" root and folders, "E" entries
    int image = imgRoot;
    QString title;
    QString site;
    QString username;
    QString password;  // plain
};
// The root "Root" first, then every row whose folders lead to it, each
// under its folder, siblings by ID.
QList<TVaultRow> BuildVaultRows(const orm::ResultTable& table);

// A new folder under parent (-1: the top), in a transaction; its ID, 0 when
// the add failed (and nothing was kept).
qint64 AddFolder(orm::RestClient& client, qint64 parent, const QString& title);
// A folder's new title, written by ID; false when the folder is gone or the
// write failed.
bool RenameFolder(orm::RestClient& client, qint64 id, const QString& title);
// A folder with everything below it at any depth, in one transaction; a
// cycle below it ends the walk. False when a step failed (nothing deleted).
bool DeleteFolder(orm::RestClient& client, qint64 id);
bool DeleteEntry(orm::RestClient& client, qint64 id);

// An entry added under its Parent (id negative) or updated by ID. An update
// never moves the entry and keeps the stored password unless keepPassword
// is false. One transaction; the row's ID, or 0 when a step failed or the
// row is gone.
qint64 SaveEntry(orm::RestClient& client, TSQLPassword& entry, qint64 id, bool keepPassword);

}  // namespace qvpasswords
