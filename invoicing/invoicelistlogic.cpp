/*
 * Builds the invoice list's columns and rows from the database. LoadInvoiceRows runs two queries
 * that share one condition and one list of bound values: one reads the invoices and the other
 * reads all their recipients. It groups the recipients by invoice ID and formats the money and
 * date fields. InvoiceListRows then copies each row into the list's text slots, from which the
 * form reads the project ID back. InvoiceParameterNames supplies the five parameter titles that
 * the form lays over the headers.
 */
#include "invoicing/invoicelistlogic.h"

#include "data/dates.h"
#include "data/invoiceperiod.h"
#include "data/numbers.h"
#include "frame/listpage.h"
#include "platform/orm/restclient.h"
#include "platform/orm/resulttable.h"
#include "platform/orm/timestamp.h"

#include <QHash>

namespace qvinvoices {

namespace {

// These colours are passed to the money and parameter columns below.
const QColor kGreen(0x00, 0x80, 0x00);
const QColor kRed(0xFF, 0x00, 0x00);

// The invoices of one user in a range, chosen as the invoice summary counts
// them; both queries share the condition.
QString where() { return QStringLiteral(" WHERE InvoicesUsers.IDUser = ? AND ") + IssuedInPeriodCondition(); }

// The text is trimmed first so stray spaces never reach the formatter; every money value is shown
// with two decimals.
QString money(const QString& text) { return FormatDecimalText(text.trimmed(), 2); }

// The date as the list shows it, dd/MM/yyyy; the stored text marked as
// unreadable when it is no date, never another date or nothing. The
// stored form is sliced without a date-time in between, since a list of
// thousands of invoices spends a good share of its load on that round trip.
QString shownDate(const QString& iso)
{
    // Reads `count` decimal digits starting at `from`; any non-digit gives -1, which the validity
    // checks below always reject.
    const auto digits = [&iso](int from, int count) {
        int n = 0;
        for (int i = from; i < from + count; ++i) {
            const char16_t c = iso[i].unicode();
            if (c < u'0' || c > u'9')
                return -1;
            n = n * 10 + (c - u'0');
        }
        return n;
    };
    // The fast path takes only text of exactly the form yyyy-MM-ddTHH:mm:ss; fractions, zones or
    // other lengths go to the slower parse below.
    if (iso.size() == 19 && iso[4] == u'-' && iso[7] == u'-' && iso[10] == u'T' && iso[13] == u':'
        && iso[16] == u':') {
        const int year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
        const int hour = digits(11, 2), minute = digits(14, 2), second = digits(17, 2);
        // The time is checked too, so a stored value with a bad time is not shown as a good date,
        // even though only the date is printed.
        if (QDate::isValid(year, month, day) && QTime::isValid(hour, minute, second)) {
            QString shown(10, Qt::Uninitialized);
            QChar* out = shown.data();
            const QChar* in = iso.constData();
            // Gives the source index for each output character, with -1 for a slash. Outputs 0-1
            // take the day from 8-9, 3-4 take the month from 5-6, and 6-9 take the year from 0-3,
            // so yyyy-MM-ddTHH:mm:ss becomes dd/MM/yyyy.
            const int from[10] = {8, 9, -1, 5, 6, -1, 0, 1, 2, 3};
            for (int i = 0; i < 10; ++i)
                out[i] = from[i] < 0 ? QChar(u'/') : in[from[i]];
            return shown;
        }
    }
    // Every other form goes through the full parse. If that fails too, the raw text comes back
    // marked unreadable, and InvoiceListRows detects the mark to add a tip.
    const QDateTime date = orm::fromIsoText(iso);
    return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : UnreadableDateText(iso);
}

}  // namespace

QList<TListColumn> InvoiceListColumns()
{
    using K = TListColumnKind;
    // Ten fixed columns come first, then the five parameter columns, then the hidden project ID
    // column, sixteen in all.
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
    // These parameter titles are placeholders; the form replaces them with the database's names or
    // hides their columns.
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
    // Both queries end with where(), so one bound list (the user ID, then the period bounds)
    // serves each of them.
    const QVariantList values = QVariantList{userId} + IssuedPeriodBounds(from, to);
    // Sorting by date and then by ID keeps invoices of the same date in a fixed order from one
    // load to the next.
    const auto invoices = client.query(
        QStringLiteral("SELECT ProjectsInvoices.ID, ProjectsInvoices.TotalWithdrawals, ProjectsInvoices.TotalDeposits, "
                       "ProjectsInvoices.ParameterValue1, ProjectsInvoices.ParameterValue2, "
                       "ProjectsInvoices.ParameterValue3, ProjectsInvoices.ParameterValue4, "
                       "ProjectsInvoices.ParameterValue5, ProjectsInvoices.Fee, ProjectsInvoices.Date, "
                       "Projects.ID AS ProjectID, Projects.Title AS ProjectTitle, ProjectsInvoices.Number, "
                       "ProjectsInvoices.Kind, ProjectsInvoices.IDProject "
                       "FROM ") + IssuedInvoicesJoin() +
            QStringLiteral(" LEFT JOIN Projects ON Projects.ID = ProjectsInvoices.IDProject") + where() + QStringLiteral(" ORDER BY ProjectsInvoices.Date ASC, ProjectsInvoices.ID ASC"),
        values);
    // Every recipient of every listed invoice at once, in the order they were stored.
    const auto recipients = client.query(
        QStringLiteral("SELECT InvoicesCustomers.IDInvoice, Contacts.FullName FROM InvoicesCustomers "
                       "INNER JOIN Contacts ON Contacts.ID = InvoicesCustomers.IDCustomer "
                       "INNER JOIN InvoicesUsers ON InvoicesUsers.IDInvoice = InvoicesCustomers.IDInvoice "
                       "INNER JOIN ProjectsInvoices ON ProjectsInvoices.ID = InvoicesCustomers.IDInvoice") +
            where() + QStringLiteral(" ORDER BY InvoicesCustomers.IDInvoice, InvoicesCustomers.ID"),
        values);
    // If either query fails, the whole load fails and the form shows an empty grid.
    if (!invoices || !recipients)
        return std::nullopt;

    // The names joined as they come, a recipient without a name keeping its line.
    struct Joined {
        QString text;
        bool any = false;
    };
    QHash<qint64, Joined> names;
    // Reserved by the invoice count, since the recipients can only belong to those invoices.
    names.reserve(invoices->rowCount());
    for (int r = 0; r < recipients->rowCount(); ++r) {
        Joined& joined = names[recipients->int64(r, 0)];
        // Testing `any` instead of empty text puts the separator before every later name, so an
        // empty name keeps its own line: "A", "", "B" give "A\r\n\r\nB".
        if (joined.any)
            joined.text += QStringLiteral("\r\n");
        joined.text += recipients->text(r, 1);
        joined.any = true;
    }

    std::vector<TInvoiceListRow> rows;
    rows.reserve(size_t(invoices->rowCount()));
    for (int r = 0; r < invoices->rowCount(); ++r) {
        const auto& t = *invoices;
        TInvoiceListRow row;
        row.id = t.int64(r, 0);
        row.withdrawals = money(t.text(r, 1));
        row.deposits = money(t.text(r, 2));
        for (int p = 0; p < 5; ++p)
            row.parameters[p] = money(t.text(r, 3 + p));
        row.fee = money(t.text(r, 8));
        row.date = shownDate(t.text(r, 9));
        // The raw stored text is kept so the unreadable-date tip can show it.
        row.storedDate = t.text(r, 9);
        // The invoice names its project even when the project is gone.
        row.projectId = t.int64(r, 14);
        row.project = t.text(r, 11);
        row.number = t.text(r, 12);
        row.kind = t.text(r, 13);
        // An invoice without recipients gets the default empty text.
        row.clients = names.value(row.id).text;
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
        // A date shown as unreadable also gets a tip on slot 2, built from the stored text.
        if (IsUnreadableDateText(row.date))
            list.setTip(2, UnreadableDateTip(row.storedDate));
        t[3] = row.number;
        t[4] = row.kind;
        t[5] = row.withdrawals;
        t[6] = row.deposits;
        t[7] = row.fee;
        for (int p = 0; p < 5; ++p)
            t[8 + p] = row.parameters[p];
        // Written as text so that ProjectIdOfRow can parse it back from the hidden column.
        t[13] = QString::number(row.projectId);
    }
    return list;
}

QStringList InvoiceParameterNames(orm::RestClient& client)
{
    // Reads the single Version row with ID 1.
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
