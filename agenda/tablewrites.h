#pragma once

// Writes through the client that the agenda's tables share. Each one runs in
// a transaction that commits only when every step succeeded; on failure the
// table is as it was. The folder tables (notes and passwords) name a row's
// folder by ID in Parent.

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

// Adds the row in a transaction of its own; answers its new ID, 0 on failure.
qint64 AddRow(orm::RestClient& client, orm::Record& row);

// Deletes the row and every row below it, at any depth, in one transaction.
// A cycle of Parent values ends the walk instead of looping. Answers false,
// with nothing deleted, when any step fails.
bool DeleteSubtree(orm::RestClient& client, const orm::TableInfo& table, qint64 id);

}  // namespace qvwrites
