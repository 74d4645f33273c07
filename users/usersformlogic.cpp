// The users manager's list and saves without the window.
#include "users/usersformlogic.h"

#include "data/passworddigest.h"
#include "data/records.h"
#include "data/rowguard.h"
#include "platform/orm/restclient.h"
#include "platform/orm/resulttable.h"

#include <QDir>
#include <QSet>

namespace qvusers {

namespace {

// The columns that name a user; a user named in any of them is in use.
struct TUserLink {
    // Each entry names a table and the column in it that holds a Users ID.
    const char* table;
    const char* column;
};
// Both UsersInUseSql (the grid's in-use image) and deletableCondition (the delete guard) read this
// list, so a link added here changes both at once.
constexpr TUserLink kLinks[] = {
    {"AgendaUsers", "IDUser"},      {"CommonCashFlows", "IDUser"},   {"Documents", "IDUser"},
    {"Movements", "IDUserRecipient"}, {"Movements", "IDUserSender"}, {"ProjectsTasks", "IDUser"},
    {"ProjectsDocuments", "IDUser"}, {"InvoicesUsers", "IDUser"},    {"ProjectsFlows", "IDUser"},
    {"ProjectsUsers", "IDUser"},
};

// Each row pairs a label with the read and write right columns of one area; UserRightRows hands
// them out in this order.
constexpr TUserRightRow kRights[] = {
    {"Progetti", "AccessReadProject", "AccessWriteProject"},
    {"Contatti", "AccessReadContacts", "AccessWriteContacts"},
    {"Agenda", "AccessReadAgenda", "AccessWriteAgenda"},
    {"Reports", "AccessReadReports", "AccessWriteReports"},
    {"Contabilità", "AccessReadAccouting", "AccessWriteAccouting"},
    {"Modulistica", "AccessReadDocuments", "AccessWriteDocuments"},
    {"Password", "AccessReadPassword", "AccessWritePassword"},
    {"Note", "AccessReadNotes", "AccessWriteNotes"},
    {"Impostazioni", "AccessReadSettings", "AccessWriteSettings"},
};

using K = TUserItemKind;
// Each entry ties a Users column to the control that shows it and to the kind of item; the page
// comments group them, and UserItems keeps this order.
constexpr TUserItem kItems[] = {
    // "General"
    {"FirstName", "insItemFirstName", K::Line},
    {"LastName", "insItemLastName", K::Line},
    {"FiscalCode", "insItemFiscalCode", K::Line},
    {"VATID", "insItemVATID", K::Line},
    {"BirthDate", "insItemBirthDate", K::Date},
    {"BirthCity", "insItemBirthCity", K::Line},
    {"BirthCountry", "insItemBirthCountry", K::Country},
    {"Address", "insItemAddress", K::Line},
    {"City", "insItemCity", K::Line},
    {"PostalCode", "insItemPostalCode", K::Line},
    {"Province", "insItemProvince", K::Line},
    {"Country", "insItemCountry", K::Country},
    {"Mobile", "insItemMobile", K::Line},
    {"Telephone", "insItemTelephone", K::Line},
    {"Fax", "insItemFax", K::Line},
    {"Website", "insItemWebsite", K::Line},
    {"EMail", "insItemEMail", K::Line},
    // "Document"
    {"DocumentExpiry", "insItemDocumentExpiry", K::Date},
    // "Settings"
    {"FullName", "insItemFullName", K::Line},
    {"Variable1", "insItemVariable1", K::Line},
    {"Variable2", "insItemVariable2", K::Line},
    {"Variable3", "insItemVariable3", K::Line},
};

// The rights that an administrator loses when another takes the role, and
// every right the new one gets, in the order the services receive them.
const char* const kRevoked[] = {"AsAdministrator",      "AccessWriteProject",   "AccessWriteContacts",
                                "AccessWriteAgenda",    "AccessWriteAccouting", "AccessWriteDocuments",
                                "AccessWritePassword",  "AccessWriteNotes",     "AccessWriteSettings",
                                "InvoiceUse",           "AccessWriteReports"};
// The granted list holds every read and write right of kRights plus AsAdministrator and
// InvoiceUse, twenty columns all set to 1; the revoked list clears the nine write rights,
// AsAdministrator and InvoiceUse but leaves every read right.
const char* const kGranted[] = {
    "AsAdministrator",      "AccessReadProject",   "AccessReadContacts",   "AccessReadAgenda",
    "AccessReadAccouting",  "AccessReadDocuments", "AccessReadPassword",   "AccessReadNotes",
    "AccessReadSettings",   "InvoiceUse",          "AccessWriteContacts",  "AccessWriteAgenda",
    "AccessWriteAccouting", "AccessWriteDocuments", "AccessWritePassword", "AccessWriteNotes",
    "AccessWriteSettings",  "AccessReadReports",   "AccessWriteProject",   "AccessWriteReports"};

// The GroupRights values written to AuthUser: 1 for the administrator's account, 2 for every other
// account that SaveUser or SelectAdministrator writes.
constexpr qint32 kAdministratorsGroup = 1;
constexpr qint32 kSupervisorsGroup = 2;

// Copies a fixed list of Latin-1 column names into QStrings, as recordsUpdate takes them.
template <std::size_t N>
QStringList names(const char* const (&list)[N])
{
    QStringList out;
    for (const char* n : list)
        out << QString::fromLatin1(n);
    return out;
}

// The condition that keeps a user that is named somewhere or is an administrator.
QString deletableCondition()
{
    // Starts from the row's ID and excludes administrators; each link then appends a NOT EXISTS
    // clause, e.g. " AND NOT EXISTS (SELECT 1 FROM AgendaUsers WHERE AgendaUsers.IDUser =
    // Users.ID)", so the delete matches no row when the user is named in any linked table.
    QString c = QStringLiteral("ID = ? AND AsAdministrator <> 1");
    for (const TUserLink& l : kLinks)
        c += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM %1 WHERE %1.%2 = Users.ID)")
                 .arg(QLatin1String(l.table), QLatin1String(l.column));
    return c;
}

// Runs the steps in a transaction on Users; commits only when every step
// succeeded, else rolls back.
template <class Steps>
bool inTransaction(orm::RestClient& client, Steps steps)
{
    // Every write is bracketed by the Users table's transaction, also the steps that change
    // AuthUser.
    const orm::TableInfo& table = TSQLUsers::info();
    if (!client.transactionBegin(table))
        return false;
    // The commit is tried only when the steps returned true; a failed step or a failed commit both
    // end in the rollback below.
    if (steps() && client.commit(table))
        return true;
    client.rollback(table);
    return false;
}

}  // namespace

// The in-use image sits right after the plain one of each kind: an administrator in use gets
// uiAdministrator + 1, an unused user uiUser.
int UserImage(bool administrator, bool inUse)
{
    return (administrator ? uiAdministrator : uiUser) + (inUse ? 1 : 0);
}

// Each link becomes "SELECT table.column FROM table"; UNION merges them into one column of the IDs
// named anywhere, without duplicates.
QString UsersInUseSql()
{
    QStringList parts;
    for (const TUserLink& l : kLinks)
        parts << QStringLiteral("SELECT %1.%2 FROM %1").arg(QLatin1String(l.table), QLatin1String(l.column));
    return parts.join(QStringLiteral(" UNION "));
}

// Two queries; if either fails the result is nullopt, so a caller never gets a list with wrong
// in-use images. Rows come sorted by FullName.
std::optional<QList<TUserListRow>> LoadUserList(orm::RestClient& client)
{
    const auto users =
        client.query(QStringLiteral("SELECT ID, FullName, AsAdministrator FROM Users ORDER BY Users.FullName"));
    const auto inUse = client.query(UsersInUseSql());
    if (!users || !inUse)
        return std::nullopt;
    QSet<qint64> named;
    for (int r = 0; r < inUse->rowCount(); ++r)
        named.insert(inUse->int64(r, 0));
    QList<TUserListRow> rows;
    rows.reserve(users->rowCount());
    for (int r = 0; r < users->rowCount(); ++r) {
        const qint64 id = users->int64(r, 0);
        // A user counts as administrator only when AsAdministrator is exactly 1.
        rows.append({id, users->text(r, 1), UserImage(users->int64(r, 2) == 1, named.contains(id))});
    }
    return rows;
}

QStringList InvoiceTemplates(const QString& programFolder)
{
    // Looks in the "templates" subfolder for *.frf files, hidden and system ones included, sorted
    // by name; only the file names come back, and a missing folder gives an empty list.
    QDir folder(QDir(programFolder).filePath(QStringLiteral("templates")));
    return folder.entryList({QStringLiteral("*.frf")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

std::span<const TUserRightRow> UserRightRows() { return kRights; }
std::span<const TUserItem> UserItems() { return kItems; }

// For n = 2 the key is "User2".
QString UserVariableKey(int n) { return QStringLiteral("User%1").arg(n); }

// Both outputs are reset first, so a failed load leaves default records; an ID of 0 or less fails
// without a query.
bool LoadUser(orm::RestClient& client, qint64 id, TSQLUsers* user, TUserAccount* account)
{
    *user = TSQLUsers();
    *account = TUserAccount();
    TSQLUsers u;
    if (id <= 0 || !client.retrieve(id, u))
        return false;
    QByteArray picture;
    // The picture is read apart from the row; if that read fails, Document keeps what the row
    // retrieval gave.
    if (client.retrieveBlob(TSQLUsers::info(), u.ID, QStringLiteral("Document"), &picture))
        u.Document = picture;
    // A missing or unreadable account does not fail the load: account stays empty, with id 0.
    if (u.AuthUserID > 0) {
        TSQLAuthUser a;
        if (client.retrieve(u.AuthUserID, a)) {
            account->id = a.ID;
            account->logonName = a.LogonName;
        }
    }
    *user = std::move(u);
    return true;
}

qint64 AddUser(orm::RestClient& client, const QStringList& variables)
{
    TSQLUsers u;
    u.FirstName = QStringLiteral("User");
    u.LastName = QStringLiteral("New");
    u.FullName = QStringLiteral("New User");
    // QStringList::value gives an empty string for a missing index, so fewer than three variables
    // leave the rest blank.
    u.Variable1 = variables.value(0);
    u.Variable2 = variables.value(1);
    u.Variable3 = variables.value(2);
    qint64 id = 0;
    inTransaction(client, [&] {
        id = client.add(u);
        return id > 0;
    });
    return id > 0 ? id : 0;
}

TUserSaveResult SaveUser(orm::RestClient& client, TUserSave& save)
{
    TSQLUsers& user = *save.user;
    const bool hasName = !save.logonName.trimmed().isEmpty();
    // A blank logon name is accepted only when no password was typed and the user has no account;
    // otherwise the save is refused before any write.
    if (!hasName && (!save.password.isEmpty() || save.accountId > 0))
        return TUserSaveResult::LogonNameEmpty;
    if (hasName) {
        // The column's own collation compares, as the sign-in does.
        const auto taken = client.query(QStringLiteral("SELECT ID FROM AuthUser WHERE LogonName = ? AND ID <> ?"),
                                        {save.logonName, save.accountId});
        if (!taken)
            return TUserSaveResult::Failed;
        if (taken->rowCount() > 0)
            return TUserSaveResult::LogonNameInUse;
    }

    // A blank logon name clears the user's AuthUserID below; the AuthUser row itself is left in
    // place.
    qint64 accountId = hasName ? save.accountId : 0;
    const bool saved = inTransaction(client, [&] {
        // The guard is checked inside the transaction, so a change by another user since the load
        // rolls back the whole save.
        if (save.guard && !save.guard->Check(client))
            return false;
        if (hasName) {
            TSQLAuthUser account;
            account.LogonName = save.logonName;
            account.DisplayName = user.FullName;
            account.GroupRights = save.administrator ? kAdministratorsGroup : kSupervisorsGroup;
            QStringList fields{QStringLiteral("LogonName"), QStringLiteral("DisplayName"), QStringLiteral("GroupRights")};
            // With a blank password, PasswordHashHexa stays out of the updated fields, so the
            // stored digest is kept.
            if (!save.password.isEmpty()) {
                account.PasswordHashHexa = PasswordDigest(save.password);
                fields << QStringLiteral("PasswordHashHexa");
            }
            if (accountId <= 0) {
                // A new account without a password has an empty digest, which no login matches.
                accountId = client.add(account);
                if (accountId <= 0)
                    return false;
            } else {
                account.ID = accountId;
                if (!client.update(account, fields))
                    return false;
            }
        }
        user.AuthUserID = qint32(accountId);
        user.AsAdministrator = save.administrator ? 1 : 0;
        // User row, picture and guard seal are all written in the same transaction; if any fails,
        // the account change above is rolled back too.
        return client.update(user)
            && client.updateBlob(TSQLUsers::info(), user.ID, QStringLiteral("Document"), user.Document)
            && (!save.guard || save.guard->Seal(client, user.ID));
    });
    if (!saved)
        return TUserSaveResult::Failed;
    // The guard learns of the new row state only after the commit succeeded.
    if (save.guard)
        save.guard->Committed();
    // The account ID is handed back, so the next save of a user that just got an account updates
    // it instead of adding another.
    save.accountId = accountId;
    return TUserSaveResult::Saved;
}

// Result stays Failed unless a step sets it; a missing row gives Gone through an otherwise empty
// committed transaction.
TUserDeleteResult DeleteUser(orm::RestClient& client, qint64 id)
{
    TUserDeleteResult result = TUserDeleteResult::Failed;
    inTransaction(client, [&] {
        const auto row = client.query(QStringLiteral("SELECT AuthUserID, AsAdministrator FROM Users WHERE ID = ?"), {id});
        if (!row)
            return false;
        if (row->rowCount() == 0) {
            result = TUserDeleteResult::Gone;
            return true;
        }
        const qint64 accountId = row->int64(0, 0);
        // The delete is conditional: an administrator, or a user named in a linked table, keeps
        // its row, and the count below finds out which case happened.
        if (!client.recordsDelete(QStringLiteral("Users"), deletableCondition(), {id}))
            return false;
        const auto left = client.query(QStringLiteral("SELECT count(*) FROM Users WHERE ID = ?"), {id});
        if (!left)
            return false;
        // E.g. a user named in Documents still counts 1; the transaction is rolled back, and
        // AsAdministrator, read before the delete, chooses between Administrator and InUse.
        if (left->int64(0, 0) > 0) {
            result = row->int64(0, 1) == 1 ? TUserDeleteResult::Administrator : TUserDeleteResult::InUse;
            return false;
        }
        // The account is removed only when it still exists, so an account already deleted does not
        // fail the delete.
        if (accountId > 0) {
            const auto account = client.query(QStringLiteral("SELECT count(*) FROM AuthUser WHERE ID = ?"), {accountId});
            if (!account || (account->int64(0, 0) > 0 && !client.remove(TSQLAuthUser::info(), accountId)))
                return false;
        }
        result = TUserDeleteResult::Deleted;
        return true;
    });
    return result;
}

TAdministratorResult SelectAdministrator(orm::RestClient& client, qint64 id, TRowGuard* guard)
{
    // The join gives no row for a user without an account; the count below then tells a deleted
    // user (Gone) from one that has no account (NoAccount).
    const auto row = client.query(
        QStringLiteral("SELECT Users.AuthUserID FROM Users JOIN AuthUser ON AuthUser.ID = Users.AuthUserID "
                       "WHERE Users.ID = ?"),
        {id});
    if (!row)
        return TAdministratorResult::Failed;
    if (row->rowCount() == 0) {
        const auto user = client.query(QStringLiteral("SELECT count(*) FROM Users WHERE ID = ?"), {id});
        if (!user)
            return TAdministratorResult::Failed;
        return user->int64(0, 0) == 0 ? TAdministratorResult::Gone : TAdministratorResult::NoAccount;
    }
    const qint64 accountId = row->int64(0, 0);
    const QStringList revoked = names(kRevoked);
    const QStringList granted = names(kGranted);
    // Order matters: revoking hits every user with AsAdministrator = 1, the chosen one too if it
    // already was administrator, so the grant must follow it; the other administrators' accounts
    // are demoted to group 2 before their flag is cleared, while the subquery can still find them.
    const bool done = inTransaction(client, [&] {
        return (!guard || guard->Check(client))
            && client.recordsUpdate(
                   QStringLiteral("AuthUser"),
                   QStringLiteral("ID IN (SELECT AuthUserID FROM Users WHERE AsAdministrator = 1 AND ID <> ?)"), {id},
                   {QStringLiteral("GroupRights")}, {QString::number(kSupervisorsGroup)})
            && client.recordsUpdate(QStringLiteral("Users"), QStringLiteral("AsAdministrator = ?"), {1}, revoked,
                                    QStringList(revoked.size(), QStringLiteral("0")))
            && client.recordsUpdate(QStringLiteral("Users"), QStringLiteral("ID = ?"), {id}, granted,
                                    QStringList(granted.size(), QStringLiteral("1")))
            && client.recordsUpdate(QStringLiteral("AuthUser"), QStringLiteral("ID = ?"), {accountId},
                                    {QStringLiteral("GroupRights")}, {QString::number(kAdministratorsGroup)})
            && (!guard || guard->Seal(client, id));
    });
    // The guard is told only after a commit; a failed choice leaves it as it was.
    if (done && guard)
        guard->Committed();
    return done ? TAdministratorResult::Done : TAdministratorResult::Failed;
}

}  // namespace qvusers
