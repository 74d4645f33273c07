#pragma once

// The invoices of a project in its editor: the rows of the invoices grid
// and the delete of a stored invoice that the editor's save runs for each
// invoice removed in the window. Invoices are made and changed by the
// invoice builder, never here.

#include <QList>
#include <QString>

namespace orm {
class RestClient;
}

namespace qvprojects {

struct TInvoiceRow {
    qint64 id = 0;  // ProjectsInvoices.ID
    QString title;
    QString user;       // the issuer's full name; empty when gone
    QString customers;  // the recipients' full names, one per line (CR LF)
    QString date;       // stored form
    QString withdrawals;  // TotalWithdrawals as stored
    QString deposits;     // TotalDeposits as stored
};

// The project's invoices by date, with their issuer and recipients, leaving
// out those in `skipped` (removed in the window, not yet deleted). False
// when a query failed (no rows).
bool LoadProjectInvoices(orm::RestClient& client, qint64 projectId, const QList<qint64>& skipped,
                         QList<TInvoiceRow>* rows);

// Deletes a stored invoice of the project as the invoice builder does: its
// flows become unbilled, its issuer and recipient rows go, then the invoice.
// Each step only after the one before succeeded; false when one was refused.
bool DeleteProjectInvoice(orm::RestClient& client, qint64 invoiceId, qint64 projectId);

}  // namespace qvprojects
