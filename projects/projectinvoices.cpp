/*
 * Builds the rows of a project's invoices grid and deletes one stored invoice together with the
 * rows that hang on it. Loading runs three queries on the same project ID and then joins them in
 * memory by invoice ID through two hashes: one issuer name and a list of recipient names per
 * invoice. Deleting chains four writes with &&, so the first refused write stops the ones after
 * it.
 */
#include "projects/projectinvoices.h"

#include "platform/orm/restclient.h"
#include "platform/orm/resulttable.h"

#include <QHash>

namespace qvprojects {

bool LoadProjectInvoices(orm::RestClient& client, qint64 projectId, const QList<qint64>& skipped,
                         QList<TInvoiceRow>* rows)
{
    // The list is emptied first, so a failed load returns false with no rows rather than old ones.
    rows->clear();
    const QVariantList project{projectId};
    const auto invoices = client.query(QStringLiteral("SELECT ID, Title, Date, TotalWithdrawals, TotalDeposits "
                                                      "FROM ProjectsInvoices WHERE IDProject = ? ORDER BY Date, ID"),
                                       project);
    // The first issuer row of each invoice, and every recipient in the
    // order of its rows; people who are gone leave their names out.
    const auto issuers = client.query(
        QStringLiteral("SELECT InvoicesUsers.IDInvoice, Users.FullName FROM InvoicesUsers "
                       "JOIN ProjectsInvoices ON ProjectsInvoices.ID = InvoicesUsers.IDInvoice "
                       "LEFT JOIN Users ON Users.ID = InvoicesUsers.IDUser "
                       "WHERE ProjectsInvoices.IDProject = ? ORDER BY InvoicesUsers.ID DESC"),
        project);
    const auto recipients = client.query(
        QStringLiteral("SELECT InvoicesCustomers.IDInvoice, Contacts.FullName FROM InvoicesCustomers "
                       "JOIN ProjectsInvoices ON ProjectsInvoices.ID = InvoicesCustomers.IDInvoice "
                       "JOIN Contacts ON Contacts.ID = InvoicesCustomers.IDCustomer "
                       "WHERE ProjectsInvoices.IDProject = ? ORDER BY InvoicesCustomers.ID"),
        project);
    // All three queries run before any result is checked. A failure in any one gives false with
    // nothing appended.
    if (!invoices || !issuers || !recipients)
        return false;
    // Issuer rows arrive by InvoicesUsers.ID descending, and insert replaces an existing key. For
    // invoice 7 with issuer rows 9 and 3, row 9 is read first and row 3 then replaces it.
    QHash<qint64, QString> issuer;
    for (int r = 0; r < issuers->rowCount(); ++r)
        issuer.insert(issuers->int64(r, 0), issuers->text(r, 1));  // the first row read last wins
    // operator[] creates the list on first use, so recipients append in InvoicesCustomers.ID
    // order.
    QHash<qint64, QStringList> names;
    for (int r = 0; r < recipients->rowCount(); ++r)
        names[recipients->int64(r, 0)] << recipients->text(r, 1);
    for (int r = 0; r < invoices->rowCount(); ++r) {
        const qint64 id = invoices->int64(r, 0);
        // IDs of 0 or less are dropped along with the ones removed in the window.
        if (id <= 0 || skipped.contains(id))
            continue;
        // An invoice with no issuer or no recipients gets empty strings from value(). The
        // recipients are joined one per CR LF line.
        rows->append({id, invoices->text(r, 1), issuer.value(id), names.value(id).join(QStringLiteral("\r\n")),
                      invoices->text(r, 2), invoices->text(r, 3), invoices->text(r, 4)});
    }
    return true;
}

bool DeleteProjectInvoice(orm::RestClient& client, qint64 invoiceId, qint64 projectId)
{
    const QVariantList invoice{invoiceId};
    // The flows are detached by setting their IDInvoice to 0 before any delete, and the child rows
    // go before the invoice. Only the last delete also checks the project ID; the first three
    // match on the invoice ID alone.
    return client.recordsUpdate(QStringLiteral("ProjectsFlows"), QStringLiteral("IDInvoice = ?"), invoice,
                                {QStringLiteral("IDInvoice")}, {QStringLiteral("0")})
           && client.recordsDelete(QStringLiteral("InvoicesUsers"), QStringLiteral("IDInvoice = ?"), invoice)
           && client.recordsDelete(QStringLiteral("InvoicesCustomers"), QStringLiteral("IDInvoice = ?"), invoice)
           && client.recordsDelete(QStringLiteral("ProjectsInvoices"), QStringLiteral("ID = ? AND IDProject = ?"),
                                   {invoiceId, projectId});
}

}  // namespace qvprojects
