/*
 * Stores passwords as Base64 of their code-page bytes and reads them back only when the text is
 * strict Base64. Builds the vault grid's rows from the list query's result by way of a qvtree
 * tree, which puts each row under its folder with the root first. Folder and entry writes go
 * through the REST client; AddFolder and DeleteFolder leave their transaction to qvwrites, while
 * SaveEntry runs its own. Inside it, SaveEntry checks the guard, checks the folder or the stored
 * row, writes, and then seals the guard before FinishTransaction decides the outcome.
 */
#include "records/passwordslogic.h"

#include "frame/tablewrites.h"
#include "records/treebuilder.h"
#include "data/codepage.h"
#include "data/records.h"
#include "data/rowguard.h"
#include "platform/orm/restclient.h"
#include "platform/orm/resulttable.h"

namespace qvpasswords {

namespace {

// The Base64 alphabet without padding; "=" is handled apart by DecodePassword.
bool base64Alphabet(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

QString EncodePassword(const QString& plain)
{
    // An empty password is stored as an empty text, not as the Base64 of zero bytes.
    if (plain.isEmpty())
        return QString();
    return QString::fromLatin1(toCodePageBytes(plain).toBase64());
}

QString DecodePassword(const QString& stored)
{
    const QByteArray text = stored.toLatin1();
    // Example: "abc" fails the length rule; "YWJj" has four characters and passes on.
    if (text.isEmpty() || text.size() % 4 != 0 || stored.size() != text.size())
        return QString();
    // Padding only at the end, at most two.
    qsizetype padding = 0;
    // At most two trailing "=" count as padding: "YQ==" gives padding 2 and only "YQ" is checked
    // below, while an "=" elsewhere, as in "Y=Q=", fails the alphabet check.
    while (padding < 2 && text[text.size() - 1 - padding] == '=')
        ++padding;
    for (qsizetype i = 0; i < text.size() - padding; ++i)
        if (!base64Alphabet(text[i]))
            return QString();
    // Decoding aborts on any remaining error, and a failed result tests false, which gives the
    // empty password.
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return QString();
    // The bytes go back through the same code page that EncodePassword used.
    return fromCodePageBytes(*decoded);
}

QString PasswordsSql()
{
    // The column order must match the enum in BuildVaultRows.
    return QStringLiteral(
        "SELECT Password.ID, Password.Parent, Password.Kind, Password.Title, Password.Site, Password.Username, "
        "Password.Password FROM Password");
}

TTreeRows BuildVaultRows(const orm::ResultTable& table)
{
    // Positions of the columns in PasswordsSql's select list; cCount is the number of columns
    // needed.
    enum { cID, cParent, cKind, cTitle, cSite, cUsername, cPassword, cCount };
    TTreeRows rows(slotCount);
    const QString folderLetter = QStringLiteral("N");
    const QString entryLetter = QStringLiteral("E");
    // A table with too few columns, such as the empty ResultTable the page starts with, builds the
    // tree from no rows.
    const bool readable = table.columnCount() >= cCount;
    // The tree's nodes come in shown order with their parent's position
    // among them, which is the position among the grid's rows.
    const qvtree::TTree tree =
        readable ? qvtree::TTree::FromColumns(table, cID, cParent) : qvtree::TTree::Build({}, {});
    rows.reserve(tree.size());
    for (const qvtree::TTreeNode& node : tree.nodes()) {
        // The root has no source row: it gets kRootId and parent -1 and is not an entry.
        if (node.source < 0) {
            QString* t = rows.append(qvtree::kRootId, -1, false, imgRoot);
            t[slotLetter] = folderLetter;
            t[slotTitle] = QStringLiteral("Root");
            continue;
        }
        const int r = node.source;
        // The Kind column decides the icon, the letter and whether the row counts as an entry,
        // which is the third argument.
        switch (table.column(cKind).int64(r)) {
        case kFolder: {
            QString* t = rows.append(node.id, node.parent, false, imgFolder);
            t[slotLetter] = folderLetter;
            t[slotTitle] = table.column(cTitle).text(r);
            break;
        }
        case kEntry: {
            QString* t = rows.append(node.id, node.parent, true, imgEntry);
            t[slotLetter] = entryLetter;
            t[slotTitle] = table.column(cTitle).text(r);
            t[slotSite] = table.column(cSite).text(r);
            t[slotUsername] = table.column(cUsername).text(r);
            // Decoded for display; a stored value that is not strict Base64 shows empty.
            t[slotPassword] = DecodePassword(table.column(cPassword).text(r));
            break;
        }
        default:
            // An unknown kind gets no picture (-1), and its text slots stay empty.
            rows.append(node.id, node.parent, false, -1);  // its ID only
            break;
        }
    }
    return rows;
}

QStringList FolderTexts(const QString& title)
{
    // slotCount empty texts; the slots a folder does not use stay empty.
    QStringList texts(slotCount);
    texts[slotLetter] = QStringLiteral("N");
    texts[slotTitle] = title;
    return texts;
}

QStringList EntryTexts(const QString& title, const QString& site, const QString& username, const QString& password)
{
    QStringList texts(slotCount);
    texts[slotLetter] = QStringLiteral("E");
    texts[slotTitle] = title;
    texts[slotSite] = site;
    texts[slotUsername] = username;
    texts[slotPassword] = password;
    return texts;
}

qint64 AddFolder(orm::RestClient& client, qint64 parent, const QString& title)
{
    TSQLPassword folder;
    folder.Parent = qint32(parent);
    folder.Kind = kFolder;
    folder.Title = title;
    // AddUnderFolder does the folder check and the add in one transaction and returns 0 when the
    // folder is gone.
    return qvwrites::AddUnderFolder(client, folder, parent);
}

bool RenameFolder(orm::RestClient& client, qint64 id, const QString& title)
{
    TSQLPassword folder;
    // Reading first makes a folder that has gone return false; only the Title field is then
    // written.
    if (!client.retrieve(id, folder))
        return false;
    folder.Title = title;
    return client.update(folder, {QStringLiteral("Title")});
}

bool DeleteFolder(orm::RestClient& client, qint64 id)
{
    // The walk below id covers any depth and runs in one transaction.
    return qvwrites::DeleteSubtree(client, TSQLPassword::info(), id);
}

bool DeleteEntry(orm::RestClient& client, qint64 id) { return client.remove(TSQLPassword::info(), id); }

qint64 SaveEntry(orm::RestClient& client, TSQLPassword& entry, qint64 id, bool keepPassword, TRowGuard* guard)
{
    const orm::TableInfo& table = TSQLPassword::info();
    // The kind is forced to entry, whatever the caller set.
    entry.Kind = kEntry;
    // When the transaction cannot begin, 0 is returned and entry.ID is left as the caller set it.
    if (!client.transactionBegin(table))
        return 0;
    qint64 saved = 0;
    // The guard is checked inside the transaction: an entry changed or deleted since it was read
    // leaves saved at 0, so nothing is kept.
    if (guard && !guard->Check(client)) {
        saved = 0;
    } else if (id < 0) {
        // ID 0 makes add create a new row; the folder must still exist in the same transaction,
        // otherwise saved stays 0.
        entry.ID = 0;
        if (qvwrites::FolderExists(client, table, entry.Parent))
            saved = client.add(entry);
    } else {
        TSQLPassword stored;
        // Parent is not in the list, so an update never moves the entry; Password is added only
        // when the stored one is not kept.
        QStringList fields = {QStringLiteral("Kind"), QStringLiteral("Title"), QStringLiteral("Site"),
                              QStringLiteral("Username"), QStringLiteral("Note")};
        if (!keepPassword)
            fields << QStringLiteral("Password");
        entry.ID = id;
        // The retrieve only confirms that the row still exists; what it reads into stored is not
        // used.
        if (client.retrieve(id, stored) && client.update(entry, fields))
            saved = id;
    }
    // The write counts only when a row was saved and, with a guard, the guard sealed the saved
    // row; otherwise FinishTransaction gets false and 0 is returned.
    if (qvwrites::FinishTransaction(client, table, saved > 0 && (!guard || guard->Seal(client, saved)))) {
        if (guard)
            guard->Committed();
        entry.ID = saved;
        return saved;
    }
    // A failed add leaves entry.ID at 0; a failed update keeps the ID it was given.
    if (id < 0)
        entry.ID = 0;
    return 0;
}

}  // namespace qvpasswords
