/*
 * Wraps each table write in a transaction on the client and ends it through FinishTransaction,
 * which commits only on success and otherwise rolls back. Deletes go either by bound IDs, in
 * chunks, or by a recursive walk down the Parent links. An add under a folder checks the folder
 * inside the same transaction.
 */
#include "frame/tablewrites.h"

#include "frame/boundids.h"
#include "platform/orm/model.h"
#include "platform/orm/record.h"
#include "platform/orm/restclient.h"
#include "platform/orm/resulttable.h"

namespace qvwrites {

bool FinishTransaction(orm::RestClient& client, const orm::TableInfo& table, bool ok)
{
    // A failed commit also falls through to the rollback, so the caller gets false either way.
    if (ok && client.commit(table))
        return true;
    client.rollback(table);
    return false;
}

bool DeleteRows(orm::RestClient& client, const orm::TableInfo& table, const QList<qint64>& ids)
{
    if (ids.isEmpty())
        return true;
    if (!client.transactionBegin(table))
        return false;
    bool ok = true;
    // The IDs go in chunks of kBoundIdChunk; a failed chunk stops the loop, and the whole
    // transaction is then rolled back.
    for (qsizetype from = 0; ok && from < ids.size(); from += kBoundIdChunk) {
        const QList<qint64> chunk = ids.mid(from, kBoundIdChunk);
        ok = client.recordsDelete(table.name(),
                                  QStringLiteral("ID IN (") + SqlPlaceholders(chunk.size()) + QLatin1Char(')'),
                                  BoundIds(chunk));
    }
    return FinishTransaction(client, table, ok);
}

bool FolderExists(orm::RestClient& client, const orm::TableInfo& table, qint64 parent)
{
    if (parent == -1)
        return true;
    // The table's name comes from the model; the ID and the kind are bound.
    const std::optional<orm::ResultTable> found = client.query(
        QStringLiteral("SELECT EXISTS(SELECT 1 FROM %1 WHERE ID = ? AND Kind = ?)").arg(table.name()),
        {parent, kFolderKind});
    // EXISTS gives one row holding 1 or 0; a failed query or any other shape counts as no folder.
    return found && found->rowCount() == 1 && found->int64(0, 0) == 1;
}

qint64 AddUnderFolder(orm::RestClient& client, orm::Record& row, qint64 parent)
{
    const orm::TableInfo& table = row.tableInfo();
    if (!client.transactionBegin(table))
        return 0;
    // Without the folder no row is added and id stays 0, which rolls the transaction back.
    const qint64 id = FolderExists(client, table, parent) ? client.add(row) : 0;
    return FinishTransaction(client, table, id > 0) ? id : 0;
}

bool DeleteSubtree(orm::RestClient& client, const orm::TableInfo& table, qint64 id)
{
    if (!client.transactionBegin(table))
        return false;
    // The table's name comes from the model, never from input; the ID is bound.
    // UNION (not UNION ALL) drops rows already met, so a cycle ends the walk.
    const QString& name = table.name();
    const bool ok = client.recordsDelete(
        name,
        QStringLiteral("ID IN (WITH RECURSIVE Below(ID) AS (SELECT ? UNION SELECT %1.ID FROM %1 JOIN Below ON "
                       "%1.Parent = Below.ID) SELECT ID FROM Below)")
            .arg(name),
        {id});
    return FinishTransaction(client, table, ok);
}

}  // namespace qvwrites
