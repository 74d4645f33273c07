// The users manager's list and saves without the window.
#pragma once

// The users manager without its window: the users list with the in-use
// test, the invoice templates, which item holds which column, and the
// reads and writes of a user with its account through the database client.
//
// Every write is one transaction (begun on Users, which covers AuthUser as
// well): a step that fails rolls every step back and the database stays as
// it was. The account's password digest is written only when a password
// was typed, since over the network the stored digest never arrives: a
// write of the "kept" digest would wipe it.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>

class TSQLUsers;
class TRowGuard;

namespace orm {
class RestClient;
}

namespace qvusers {

// The pictures of the users grid, by index.
enum TUserImage : int {
    uiUser = 0,               // "Verde"
    uiUserInUse = 1,          // "Verde_b"
    uiAdministrator = 2,      // "Rosso"
    uiAdministratorInUse = 3  // "Rosso_b"
};
int UserImage(bool administrator, bool inUse);
inline bool IsAdministratorImage(int image) { return image == uiAdministrator || image == uiAdministratorInUse; }
inline bool IsInUseImage(int image) { return image == uiUserInUse || image == uiAdministratorInUse; }

// One row of the users grid.
struct TUserListRow {
    qint64 id = 0;
    QString fullName;
    int image = uiUser;
};

// Every user in full-name order, each flagged administrator and in use (its
// ID stands in one of the ten columns that name users); nothing when a
// query fails.
std::optional<QList<TUserListRow>> LoadUserList(orm::RestClient& client);
// The query of the IDs of the users in use.
QString UsersInUseSql();

// The invoice templates: the names of the files "*.frf" in the folder
// "templates" of the program folder, hidden ones included, no folders,
// sorted by name.
QStringList InvoiceTemplates(const QString& programFolder);

// The rights grid: per row its fixed Italian caption and the Users columns
// of its "Read" and "Write" cells.
struct TUserRightRow {
    const char* caption;
    const char* readColumn;
    const char* writeColumn;
};
std::span<const TUserRightRow> UserRightRows();

// How an item of the pages shows its column.
enum class TUserItemKind { Line, Country, Date };

// One item of the pages: its Users column and its control's name. The
// picture, the invoice choice and template, the five parameters and the
// rights are handled apart.
struct TUserItem {
    const char* column;
    const char* control;
    TUserItemKind kind;
};
std::span<const TUserItem> UserItems();

// The invoice variables of a new user: keys User1 to User3 of the section
// Variables of the settings file.
QString UserVariableKey(int n);

// A user's account as the window shows it.
struct TUserAccount {
    qint64 id = 0;  // 0: the user has no account
    QString logonName;
};

// Reads a user's row, its Document picture and its account's logon name;
// false when the row cannot be read (the record and account are then empty).
// An AuthUserID whose account is gone reads as no account.
bool LoadUser(orm::RestClient& client, qint64 id, TSQLUsers* user, TUserAccount* account);

// Adds a user "New User" (first name "User", last name "New") with the
// given invoice variables, no rights and no account; its ID, 0 when it
// could not be added.
qint64 AddUser(orm::RestClient& client, const QStringList& variables);

// What Save writes.
struct TUserSave {
    // The row as the pages hold it, Document included; its ID names the row.
    // AuthUserID and AsAdministrator are set by the save; the columns the
    // window does not show (Role, LoginUsername, LoginPassword) are written
    // as the row holds them.
    TSQLUsers* user = nullptr;
    bool administrator = false;  // the grid's picture says so
    QString logonName;           // Username
    QString password;            // as typed; empty keeps the stored digest
    qint64 accountId = 0;        // the account shown; 0 for none
    // The Users row as read: a row another user changed or deleted since is
    // not saved (Failed, the guard says why).
    TRowGuard* guard = nullptr;
};

enum class TUserSaveResult {
    Saved,
    LogonNameInUse,  // another account signs in with that name (case aside)
    LogonNameEmpty,  // no Username, yet a password was typed or an account exists
    Failed,          // a write failed; nothing was changed
};

// Writes the account (added when there is none and a Username was typed;
// named columns only) and the whole row with its picture, in one
// transaction. On success save.accountId holds the account's ID.
TUserSaveResult SaveUser(orm::RestClient& client, TUserSave& save);

enum class TUserDeleteResult {
    Deleted,
    Gone,           // another administrator deleted it first; nothing written
    InUse,          // named somewhere (maybe since the grid was filled)
    Administrator,  // an administrator
    Failed,         // a request failed; nothing was changed
};

// Deletes a user that is neither in use nor an administrator, both tests
// inside the delete's own condition, and its account, so that the account
// no longer signs in; one transaction.
TUserDeleteResult DeleteUser(orm::RestClient& client, qint64 id);

enum class TAdministratorResult {
    Done,
    NoAccount,  // the user could not sign in as administrator: refused
    Gone,       // another administrator deleted the user; nothing written
    Failed,     // a request failed; nothing was changed
};

// Makes a user the administrator in one transaction: every present
// administrator loses the write and invoicing rights and its account the
// administrators' group (to 2); the user gets all twenty rights and its
// account group 1.
TAdministratorResult SelectAdministrator(orm::RestClient& client, qint64 id, TRowGuard* guard = nullptr);

}  // namespace qvusers
