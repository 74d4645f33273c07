/*
 * Loads the report pages' per-user summaries of project flows, movements, common cash flows and
 * invoices, and the per-project invoice warnings, through the client. Each loader first puts the
 * period's ends in order, then passes them as text bounds to the matching SQL. It returns nullopt
 * when the query fails, else one row per result row, read by column position in the SELECT's
 * order. In hidden mode the project summary also reads the enciphered B tables, deciphers each
 * row's date and amount, and sums them per user over the period's days. ChartBuckets cuts the same
 * period into at most ten day spans.
 */
#include "agenda/reportslogic.h"

#include "agenda/accountingpagelogic.h"
#include "data/numbers.h"
#include "data/textcipher.h"
#include "platform/orm/restclient.h"
#include "platform/orm/resulttable.h"

#include <QLocale>

namespace qvreports {

namespace {

// Wall-clock values carried as UTC so that adding seconds never meets a
// daylight-saving change.
QDateTime wall(const QDateTime& at) { return QDateTime(at.date(), at.time(), Qt::UTC); }

// Every money column is wrapped in COALESCE, so a user or project without rows reads as 0 here.
double number(const orm::ResultTable& t, int row, int column) { return t.value(row, column).toDouble(); }

QString gridDay(const QString& stored)
{
    // Only the first ten characters are parsed, so "2024-06-01T00:00:00" and "2024-06-01" both
    // become 01/06/2024.
    const QDate day = QDate::fromString(stored.left(10), Qt::ISODate);
    // A stored value that is not an ISO day shows as an empty cell, not as an error.
    return day.isValid() ? day.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// Columns are read as user ID, enciphered date, enciphered amount. Only a failed query fails the
// load. A row that does not decipher, or whose date ReadMovementBDate rejects, is dropped and the
// other rows are kept.
std::optional<QList<THiddenAmount>> loadHidden(orm::RestClient& client, const QString& sql)
{
    const auto table = client.query(sql);
    if (!table)
        return std::nullopt;
    QList<THiddenAmount> rows;
    rows.reserve(table->rowCount());
    const TextFieldDecipherer cipher;
    for (int r = 0; r < table->rowCount(); ++r) {
        QString date, amount;
        if (!cipher.decipher(table->value(r, 1), &date) || !cipher.decipher(table->value(r, 2), &amount))
            continue;
        const std::optional<QDate> day = qvaccounting::ReadMovementBDate(date);
        if (!day)
            continue;
        rows.append({table->int64(r, 0), *day, DecimalTextToFloat(amount)});
    }
    return rows;
}

}  // namespace

// Lets a user pick the ends in either order: the SQL tests Date >= first bound and <= second,
// which would match nothing with the ends reversed.
TPeriod OrderedPeriod(const QDateTime& from, const QDateTime& to)
{
    return from <= to ? TPeriod{from, to} : TPeriod{to, from};
}

// Seconds precision and no zone suffix, because the bounds are compared as text, byte by byte,
// with the stored Date values.
QString IsoBound(const QDateTime& at) { return at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")); }

// The C locale keeps the decimal point whatever the user's locale, e.g. 1234.5 gives "1234.50".
QString MoneyText(double value) { return QLocale::c().toString(value, 'f', 2); }

// Picks an image index by sign: positive 0, zero 1, negative 2; e.g. -3.2 gives 2.
int TrendImage(double value) { return value > 0 ? 0 : value < 0 ? 2 : 1; }

// Takes six bound values, a (from, to) pair for each of the three subqueries in turn. Withdrawals
// sum the positive flow values and Deposits the negative ones, so Deposits stays negative.
QString ProjectsSummarySql()
{
    // Stored dates are compared with the bounds as text: a date stored
    // without its time sorts before the From day's midnight.
    return QStringLiteral(
        "SELECT Users.ID, Users.FullName, COALESCE(f.Withdrawals, 0) AS Withdrawals, "
        "COALESCE(f.Deposits, 0) AS Deposits, COALESCE(m.Movements, 0) AS Movements, "
        "COALESCE(c.Common, 0) AS Common FROM Users "
        "LEFT JOIN (SELECT IDUser, SUM(CASE WHEN QvMoney(Value) > 0 THEN QvMoney(Value) ELSE 0 END) AS Withdrawals, "
        "SUM(CASE WHEN QvMoney(Value) < 0 THEN QvMoney(Value) ELSE 0 END) AS Deposits FROM ProjectsFlows "
        "WHERE Date COLLATE BINARY >= ? AND Date COLLATE BINARY <= ? GROUP BY IDUser) AS f ON f.IDUser = Users.ID "
        "LEFT JOIN (SELECT IDUserSender, SUM(QvMoney(Value)) AS Movements FROM Movements "
        "WHERE Date COLLATE BINARY >= ? AND Date COLLATE BINARY <= ? GROUP BY IDUserSender) AS m "
        "ON m.IDUserSender = Users.ID "
        "LEFT JOIN (SELECT IDUser, SUM(QvMoney(Value)) AS Common FROM CommonCashFlows "
        "WHERE Date COLLATE BINARY >= ? AND Date COLLATE BINARY <= ? GROUP BY IDUser) AS c ON c.IDUser = Users.ID "
        "ORDER BY Users.FullName, Users.ID");
}

QString InvoicesSummarySql()
{
    // Takes one (from, to) pair. Totals go to users through InvoicesUsers, so an invoice linked to
    // two users counts fully in both users' rows.
    return QStringLiteral(
        "SELECT Users.ID, Users.FullName, COALESCE(i.Invoices, 0) AS Invoices, "
        "COALESCE(i.Withdrawals, 0) AS Withdrawals, COALESCE(i.Deposits, 0) AS Deposits, COALESCE(i.Fee, 0) AS Fee, "
        "COALESCE(i.P1, 0) AS P1, COALESCE(i.P2, 0) AS P2, COALESCE(i.P3, 0) AS P3, COALESCE(i.P4, 0) AS P4, "
        "COALESCE(i.P5, 0) AS P5 FROM Users "
        "LEFT JOIN (SELECT InvoicesUsers.IDUser AS IDUser, COUNT(ProjectsInvoices.ID) AS Invoices, "
        "SUM(QvMoney(ProjectsInvoices.TotalWithdrawals)) AS Withdrawals, "
        "SUM(QvMoney(ProjectsInvoices.TotalDeposits)) AS Deposits, SUM(QvMoney(ProjectsInvoices.Fee)) AS Fee, "
        "SUM(QvMoney(ProjectsInvoices.ParameterValue1)) AS P1, SUM(QvMoney(ProjectsInvoices.ParameterValue2)) AS P2, "
        "SUM(QvMoney(ProjectsInvoices.ParameterValue3)) AS P3, SUM(QvMoney(ProjectsInvoices.ParameterValue4)) AS P4, "
        "SUM(QvMoney(ProjectsInvoices.ParameterValue5)) AS P5 "
        "FROM ProjectsInvoices JOIN InvoicesUsers ON InvoicesUsers.IDInvoice = ProjectsInvoices.ID "
        "WHERE ProjectsInvoices.Date COLLATE BINARY >= ? AND ProjectsInvoices.Date COLLATE BINARY <= ? "
        "GROUP BY InvoicesUsers.IDUser) AS i ON i.IDUser = Users.ID ORDER BY Users.FullName, Users.ID");
}

// Takes one (from, to) pair. It keeps only projects whose DateFrom and DateTo both lie inside it,
// while the invoice count and flow sums cover all of a project's rows. The "In" sums count only
// flows with IDInvoice > 0.
QString InvoiceWarningsSql()
{
    // Invoices are counted and flows summed in separate groups, so that the
    // join never multiplies one by the other.
    return QStringLiteral(
        "SELECT Projects.ID, Projects.Title, Projects.Status, Projects.DateFrom, Projects.DateTo, "
        "COALESCE(i.Invoices, 0) AS Invoices, COALESCE(f.Withdrawals, 0) AS Withdrawals, "
        "COALESCE(f.WithdrawalsIn, 0) AS WithdrawalsIn, COALESCE(f.Deposits, 0) AS Deposits, "
        "COALESCE(f.DepositsIn, 0) AS DepositsIn FROM Projects "
        "LEFT JOIN (SELECT IDProject, COUNT(*) AS Invoices FROM ProjectsInvoices GROUP BY IDProject) AS i "
        "ON i.IDProject = Projects.ID "
        "LEFT JOIN (SELECT IDProject, SUM(CASE WHEN QvMoney(Value) > 0 THEN QvMoney(Value) ELSE 0 END) AS Withdrawals, "
        "SUM(CASE WHEN QvMoney(Value) > 0 AND IDInvoice > 0 THEN QvMoney(Value) ELSE 0 END) AS WithdrawalsIn, "
        "SUM(CASE WHEN QvMoney(Value) < 0 THEN QvMoney(Value) ELSE 0 END) AS Deposits, "
        "SUM(CASE WHEN QvMoney(Value) < 0 AND IDInvoice > 0 THEN QvMoney(Value) ELSE 0 END) AS DepositsIn "
        "FROM ProjectsFlows GROUP BY IDProject) AS f ON f.IDProject = Projects.ID "
        "WHERE Projects.DateFrom COLLATE BINARY >= ? AND Projects.DateTo COLLATE BINARY <= ? ORDER BY Projects.ID");
}

std::optional<QList<TProjectsSummaryRow>> LoadProjectsSummary(orm::RestClient& client, const QDateTime& from,
                                                              const QDateTime& to, bool hiddenMode)
{
    const TPeriod p = OrderedPeriod(from, to);
    const QString a = IsoBound(p.from);
    const QString b = IsoBound(p.to);
    // The same two bounds three times, in the order the placeholders appear in ProjectsSummarySql.
    const auto t = client.query(ProjectsSummarySql(), {a, b, a, b, a, b});
    if (!t)
        return std::nullopt;
    QHash<qint64, double> flowsB, movementsB;
    // Both hidden tables must load: if either fails the whole summary fails rather than showing
    // partial hidden totals.
    if (hiddenMode) {
        const auto f = LoadHiddenFlows(client);
        const auto m = LoadHiddenMovements(client);
        if (!f || !m)
            return std::nullopt;
        // Hidden rows carry only a day, so the period is cut to its days here. Every row of the
        // From and To days counts, whatever the bounds' times.
        flowsB = SumByUser(*f, p.from.date(), p.to.date());
        movementsB = SumByUser(*m, p.from.date(), p.to.date());
    }
    QList<TProjectsSummaryRow> rows;
    for (int r = 0; r < t->rowCount(); ++r) {
        TProjectsSummaryRow row;
        row.userId = t->int64(r, 0);
        row.user = t->text(r, 1);
        row.withdrawals = number(*t, r, 2);
        row.deposits = number(*t, r, 3);
        row.movements = number(*t, r, 4);
        row.common = number(*t, r, 5);
        // A user with no hidden rows in the period gets 0 from the hash's default value.
        row.flowsB = flowsB.value(row.userId);
        row.movementsB = movementsB.value(row.userId);
        rows.append(row);
    }
    return rows;
}

std::optional<QList<TInvoicesSummaryRow>> LoadInvoicesSummary(orm::RestClient& client, const QDateTime& from,
                                                              const QDateTime& to)
{
    const TPeriod p = OrderedPeriod(from, to);
    const auto t = client.query(InvoicesSummarySql(), {IsoBound(p.from), IsoBound(p.to)});
    if (!t)
        return std::nullopt;
    QList<TInvoicesSummaryRow> rows;
    for (int r = 0; r < t->rowCount(); ++r) {
        TInvoicesSummaryRow row;
        row.userId = t->int64(r, 0);
        row.user = t->text(r, 1);
        row.count = t->int64(r, 2);
        row.withdrawals = number(*t, r, 3);
        row.deposits = number(*t, r, 4);
        row.fee = number(*t, r, 5);
        // P1 to P5 occupy columns 6 through 10.
        for (int k = 0; k < 5; ++k)
            row.parameters[k] = number(*t, r, 6 + k);
        rows.append(row);
    }
    return rows;
}

std::optional<QList<TWarningRow>> LoadInvoiceWarnings(orm::RestClient& client, const QDateTime& from,
                                                      const QDateTime& to)
{
    const TPeriod p = OrderedPeriod(from, to);
    const auto t = client.query(InvoiceWarningsSql(), {IsoBound(p.from), IsoBound(p.to)});
    if (!t)
        return std::nullopt;
    QList<TWarningRow> rows;
    for (int r = 0; r < t->rowCount(); ++r) {
        TWarningRow row;
        row.projectId = t->int64(r, 0);
        row.title = t->text(r, 1);
        row.status = int(t->int64(r, 2));
        // Project dates are shown as dd/MM/yyyy, empty when a stored value cannot be read.
        row.from = gridDay(t->text(r, 3));
        row.to = gridDay(t->text(r, 4));
        row.invoices = t->int64(r, 5);
        row.withdrawals = number(*t, r, 6);
        row.withdrawalsOnInvoice = number(*t, r, 7);
        row.deposits = number(*t, r, 8);
        row.depositsOnInvoice = number(*t, r, 9);
        rows.append(row);
    }
    return rows;
}

std::optional<QList<THiddenAmount>> LoadHiddenFlows(orm::RestClient& client)
{
    // The three columns are passed in the order loadHidden reads them: user, date, amount.
    return loadHidden(client, QStringLiteral("SELECT bbb, eee, fff FROM ProjectsFlowsB"));
}

std::optional<QList<THiddenAmount>> LoadHiddenMovements(orm::RestClient& client)
{
    return loadHidden(client, QStringLiteral("SELECT aaa, ddd, eee FROM MovementsB"));
}

// Both ends are inclusive. A user gets a key only when one of their rows falls in range, so
// callers read missing users with a default.
QHash<qint64, double> SumByUser(const QList<THiddenAmount>& rows, const QDate& from, const QDate& to)
{
    QHash<qint64, double> sums;
    for (const THiddenAmount& r : rows)
        if (r.date >= from && r.date <= to)
            sums[r.userId] += r.amount;
    return sums;
}

// Counts whole days between the wall-clock ends, dropping the leftover hours. Under one day gives
// no buckets, and under ten days gives one bucket per day. Ten or more gives ten buckets of
// days/10 days each, the last stretched to the end. E.g. 25 days gives length 2: buckets start at
// days 0, 2, …, 18, and the last one runs from day 18 to the end.
QList<TBucket> ChartBuckets(const QDateTime& from, const QDateTime& to)
{
    const TPeriod p = OrderedPeriod(from, to);
    const QDateTime start = wall(p.from);
    const QDateTime end = wall(p.to);
    const qint64 days = start.secsTo(end) / 86400;
    QList<TBucket> buckets;
    if (days <= 0)
        return buckets;
    const qint64 count = days < 10 ? days : 10;
    const qint64 length = days < 10 ? 1 : days / 10;
    for (qint64 i = 0; i < count; ++i) {
        const QDateTime a = start.addSecs(i * length * 86400);
        // Only in the ten-bucket case does the last bucket end at `end`, taking up the days left
        // over by the integer division.
        const QDateTime b = i + 1 == count && days >= 10 ? end : a.addSecs(length * 86400);
        buckets.append({a, b});
    }
    return buckets;
}

}  // namespace qvreports
