/*
 * Backs the invoice list page. It defines the columns, loads one user's invoices in a date range
 * and turns them into text rows for the list. Loading runs two queries with the same filter, one
 * for the invoices and one for all their recipients. It joins them in memory by invoice ID.
 * InvoiceListRows must fill text slots in the same order as the text and memo columns from
 * InvoiceListColumns. The five parameter captions are read from the Version row with ID 1.
 */
#include "projects/invoicelistlogic.h"

#include "data/numbers.h"
#include "frame/listpage.h"
#include "platform/orm/restclient.h"
#include "platform/orm/resulttable.h"
#include "platform/orm/timestamp.h"

#include <QHash>

namespace qvinvoices {

namespace {

// Withdrawals and Fee columns use green; Deposits and the five parameter columns use red.
const QColor kGreen(0x00, 0x80, 0x00);
const QColor kRed(0xFF, 0x00, 0x00);

// The invoices of one user in a range; both queries share the condition.
const QString kWhere = QStringLiteral(
    " WHERE InvoicesUsers.IDUser = ? AND ProjectsInvoices.Date >= ? AND ProjectsInvoices.Date <= ?");

// Amounts are trimmed and shown with 2 decimal places.
QString money(const QString& text) { return FormatDecimalText(text.trimmed(), 2); }

}  // namespace

QList<TListColumn> InvoiceListColumns()
{
    using K = TListColumnKind;
    // The ID column and the trailing IDProject column both have width -1 and false, unlike the
    // visible columns.
    QList<TListColumn> c = {
        {QStringLiteral("clmInvoicesListID"), QStringLiteral("ID"), K::Id, -1, false},
        {QStringLiteral("clmInvoicesListNumber"), QStringLiteral("#"), K::Number, 30, true},
        {QStringLiteral("clmInvoicesListProject"), QStringLiteral("Project"), K::Text, 160, true},
        {QStringLiteral("clmInvoicesListClients"), QStringLiteral("Clients"), K::Memo, 150, true},
        {QStringLiteral("clmInvoicesListDate"), QStringLiteral("Date"), K::Text, 80, true},
        {QStringLiteral("clmInvoicesListNum"), QStringLiteral("Number"), K::Text, 70, true},
        {QStringLiteral("clmInvoicesListKind"), QStringLiteral("Kind"), K::Text, 80, true},
        {QStringLiteral("clmInvoicesListWithdrawals"), QStringLiteral("Withdrawals"), K::Text, 80, true, true, kGreen},
        {QStringLiteral("clmInvoicesListDeposits"), QStringLiteral("Deposits"), K::Text, 80, true, true, kRed},
        {QStringLiteral("clmInvoicesListFee"), QStringLiteral("Fee"), K::Text, 80, true, true, kGreen},
    };
    // Five parameter columns, "Parameter 1" to "Parameter 5", matching the five ParameterValue
    // fields loaded per row.
    for (int p = 1; p <= 5; ++p)
        c.append({QStringLiteral("clmInvoicesListParameter%1").arg(p), QStringLiteral("Parameter %1").arg(p), K::Text,
                  80, true, true, kRed});
    // Hidden by the window: the row's own ID is the invoice's.
    c.append({QStringLiteral("clmInvoicesListIDProject"), QStringLiteral("IDProject"), K::Text, -1, false});
    return c;
}

std::optional<std::vector<TInvoiceListRow>> LoadInvoiceRows(orm::RestClient& client, qint64 userId,
                                                            const QDateTime& from, const QDateTime& to)
{
    // Bound in order to the three ? in kWhere: user, start and end of the range as ISO text.
    const QVariantList values = {userId, orm::toIsoText(from), orm::toIsoText(to)};
    const auto invoices = client.query(
        QStringLiteral("SELECT ProjectsInvoices.ID, ProjectsInvoices.TotalWithdrawals, ProjectsInvoices.TotalDeposits, "
                       "ProjectsInvoices.ParameterValue1, ProjectsInvoices.ParameterValue2, "
                       "ProjectsInvoices.ParameterValue3, ProjectsInvoices.ParameterValue4, "
                       "ProjectsInvoices.ParameterValue5, ProjectsInvoices.Fee, ProjectsInvoices.Date, "
                       "Projects.ID AS ProjectID, Projects.Title AS ProjectTitle, ProjectsInvoices.Number, "
                       "ProjectsInvoices.Kind, ProjectsInvoices.IDProject "
                       "FROM ProjectsInvoices INNER JOIN InvoicesUsers ON InvoicesUsers.IDInvoice = ProjectsInvoices.ID "
                       "LEFT JOIN Projects ON Projects.ID = ProjectsInvoices.IDProject") +
            kWhere + QStringLiteral(" ORDER BY ProjectsInvoices.Date ASC, ProjectsInvoices.ID ASC"),
        values);
    // Every recipient of every listed invoice at once, in the order they were stored.
    const auto recipients = client.query(
        QStringLiteral("SELECT InvoicesCustomers.IDInvoice, Contacts.FullName FROM InvoicesCustomers "
                       "INNER JOIN Contacts ON Contacts.ID = InvoicesCustomers.IDCustomer "
                       "INNER JOIN InvoicesUsers ON InvoicesUsers.IDInvoice = InvoicesCustomers.IDInvoice "
                       "INNER JOIN ProjectsInvoices ON ProjectsInvoices.ID = InvoicesCustomers.IDInvoice") +
            kWhere + QStringLiteral(" ORDER BY InvoicesCustomers.IDInvoice, InvoicesCustomers.ID"),
        values);
    // If either query fails there is no list at all, never invoices without names.
    if (!invoices || !recipients)
        return std::nullopt;

    QHash<qint64, QStringList> names;
    // Recipients are ordered by invoice, then by row ID, so each invoice's list keeps the stored
    // order.
    for (int r = 0; r < recipients->rowCount(); ++r)
        names[recipients->int64(r, 0)] << recipients->text(r, 1);

    std::vector<TInvoiceListRow> rows;
    rows.reserve(size_t(invoices->rowCount()));
    for (int r = 0; r < invoices->rowCount(); ++r) {
        const auto& t = *invoices;
        TInvoiceListRow row;
        // Column indexes follow the SELECT: 0 is the ID, 1 and 2 are the totals, 3 to 7 the
        // parameters, 8 the fee, 9 the date, 11 the title, 12 the number, 13 the kind and 14
        // IDProject.
        row.id = t.int64(r, 0);
        row.withdrawals = money(t.text(r, 1));
        row.deposits = money(t.text(r, 2));
        for (int p = 0; p < 5; ++p)
            row.parameters[p] = money(t.text(r, 3 + p));
        row.fee = money(t.text(r, 8));
        const QDateTime date = orm::fromIsoText(t.text(r, 9));
        // A date that fails to parse is shown empty.
        row.date = date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
        // The invoice names its project even when the project is gone.
        row.projectId = t.int64(r, 14);
        row.project = t.text(r, 11);
        row.number = t.text(r, 12);
        row.kind = t.text(r, 13);
        // An invoice without recipients gets an empty cell; names are joined with CRLF, one per
        // line in the memo column.
        row.clients = names.value(row.id).join(QStringLiteral("\r\n"));
        rows.push_back(std::move(row));
    }
    return rows;
}

TListRows InvoiceListRows(const std::vector<TInvoiceListRow>& rows)
{
    // Text slots follow the text and memo columns in order: project, clients,
    // date, number, kind, withdrawals, deposits, fee, five parameters, project ID.
    TListRows list(14);
    list.reserve(int(rows.size()));
    for (const TInvoiceListRow& row : rows) {
        QString* t = list.append(row.id);
        t[0] = row.project;
        t[1] = row.clients;
        t[2] = row.date;
        t[3] = row.number;
        t[4] = row.kind;
        t[5] = row.withdrawals;
        t[6] = row.deposits;
        t[7] = row.fee;
        for (int p = 0; p < 5; ++p)
            t[8 + p] = row.parameters[p];
        // Written as decimal text for the hidden IDProject column.
        t[13] = QString::number(row.projectId);
    }
    return list;
}

QStringList InvoiceParameterNames(orm::RestClient& client)
{
    // Reads the five captions from the Version row with ID 1.
    const auto version = client.query(
        QStringLiteral("SELECT InvoiceParameter1, InvoiceParameter2, InvoiceParameter3, InvoiceParameter4, "
                       "InvoiceParameter5 FROM Version WHERE ID = ?"),
        {1});
    QStringList names;
    for (int p = 0; p < 5; ++p)
        names << (version && version->rowCount() > 0 ? version->text(0, p) : QString());
    return names;
}

}  // namespace qvinvoices
