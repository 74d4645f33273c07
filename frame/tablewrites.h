#pragma once

// Writes through the client that the tables of several areas share. Each
// one runs in a transaction that commits only when every step succeeded; on
// failure the table is as it was. The folder tables (notes and passwords)
// name a row's folder by ID in Parent.

#include <QList>
#include <QtGlobal>

namespace orm {
class Record;
class RestClient;
class TableInfo;
}  // namespace orm

namespace qvwrites {

// Ends a transaction begun on the table: commits when ok, else (or when the
// commit fails) rolls back. Answers whether the commit went through.
bool FinishTransaction(orm::RestClient& client, const orm::TableInfo& table, bool ok);

// Deletes the rows of the table with these IDs, in one transaction on it,
// the IDs bound; false when a step failed (nothing is deleted then). No IDs
// is no write and true.
bool DeleteRows(orm::RestClient& client, const orm::TableInfo& table, const QList<qint64>& ids);

// Kind of a folder row in the folder tables.
inline constexpr int kFolderKind = 0;

// Whether `parent` names a folder of the table: -1 (the top) always does,
// any other value only while a row with that ID and the folder kind is
// there. Asked inside the caller's transaction, the answer holds until its
// end: the transaction keeps other writers of the table out meanwhile.
bool FolderExists(orm::RestClient& client, const orm::TableInfo& table, qint64 parent);

// Adds a row that goes into the folder `parent`, in a transaction of its
// own that first checks the folder: a folder deleted elsewhere gets no row
// under it. Answers the new ID, 0 when the folder is gone or a step failed
// (nothing kept).
qint64 AddUnderFolder(orm::RestClient& client, orm::Record& row, qint64 parent);

// Deletes the row and every row below it, at any depth, in one transaction.
// A cycle of Parent values ends the walk instead of looping. Answers false,
// with nothing deleted, when any step fails.
bool DeleteSubtree(orm::RestClient& client, const orm::TableInfo& table, qint64 id);

}  // namespace qvwrites
