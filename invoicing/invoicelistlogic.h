#pragma once

// The invoice list without its window: the invoices one user issued in a
// date range, with their project, recipients, totals, fee and parameter
// values, read through the database client in two queries.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct TListColumn;
class TListRows;

namespace orm {
class RestClient;
}

namespace qvinvoices {

// The grid's columns, by position.
enum TInvoiceListColumn {
    clmInvoicesListID,
    clmInvoicesListNumber,
    clmInvoicesListProject,
    clmInvoicesListClients,
    clmInvoicesListDate,
    clmInvoicesListNum,
    clmInvoicesListKind,
    clmInvoicesListWithdrawals,
    clmInvoicesListDeposits,
    clmInvoicesListFee,
    clmInvoicesListParameter1,
    clmInvoicesListParameter5 = clmInvoicesListParameter1 + 4,
    clmInvoicesListIDProject,
    clmInvoicesListCount
};

QList<TListColumn> InvoiceListColumns();

struct TInvoiceListRow {
    qint64 id = 0;
    qint64 projectId = 0;
    QString project;   // empty when the project is gone
    QString clients;   // full names, CR LF between them
    QString date;      // dd/MM/yyyy, or the stored text marked as unreadable
    QString storedDate;
    QString number;
    QString kind;
    QString withdrawals, deposits, fee;  // two decimals
    QString parameters[5];               // two decimals
};

// The user's invoices dated from `from` to `to` (both included), oldest
// first; nothing when a query fails.
std::optional<std::vector<TInvoiceListRow>> LoadInvoiceRows(orm::RestClient& client, qint64 userId,
                                                            const QDateTime& from, const QDateTime& to);
// The rows as the grid holds them.
TListRows InvoiceListRows(const std::vector<TInvoiceListRow>& rows);
// The five parameter names of the database (the Version row 1); empty names
// for a parameter without one, or all five when the row cannot be read.
QStringList InvoiceParameterNames(orm::RestClient& client);

}  // namespace qvinvoices
