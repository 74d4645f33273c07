/*
 * Holds the query text and the loading behind the reports page: summaries per user, invoice
 * warnings per project, the hidden rows, and the buckets of the charts. Each Load function orders
 * its period, formats the bounds as ISO text and binds them to the placeholders of one statement.
 * It then maps result columns to row fields by position, so the select lists and the reading loops
 * must change together. The sums come back as text or numbers, which SumValue turns into exact
 * amounts. A failed query yields nothing rather than a partial list.
 */
#include "reports/reportslogic.h"

#include "data/dates.h"
#include "data/invoiceperiod.h"
#include "data/numbers.h"
#include "data/textcipher.h"
#include "platform/orm/restclient.h"
#include "platform/orm/resulttable.h"

#include <QLocale>

#include <algorithm>
#include <limits>

namespace qvreports {

namespace {

// Wall-clock values carried as UTC so that adding seconds never meets a
// daylight-saving change.
QDateTime wall(const QDateTime& at) { return QDateTime(at.date(), at.time(), Qt::UTC); }

// Reads a result cell the way SumValue does, so that every money column of a row is converted
// alike.
TExactAmount number(const orm::ResultTable& t, int row, int column) { return SumValue(t.value(row, column)); }

// A stored date as the warnings show it: "dd/MM/yyyy", or the stored text
// marked when it is no date.
QString gridDay(const QString& stored) { return GridDateText(stored); }

// The statement's first column becomes the user, and the second and third are deciphered as the
// date and the amount. A row is skipped when either cannot be deciphered or the date cannot be
// read, so the list can be shorter than the table.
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
        const std::optional<QDate> day = ReadTypedDate(date);
        if (!day)
            continue;
        // The amount text goes through TExactAmount::ReadOrZero.
        rows.append({table->int64(r, 0), *day, TExactAmount::ReadOrZero(amount)});
    }
    return rows;
}

}  // namespace

TPeriod OrderedPeriod(const QDateTime& from, const QDateTime& to)
{
    // Swaps the bounds when they come in reverse, so a range picked backwards covers the same
    // span.
    return from <= to ? TPeriod{from, to} : TPeriod{to, from};
}

TPeriod ReportPeriod(const QDate& from, const QDate& to)
{
    const QDate first = std::min(from, to);
    const QDate last = std::max(from, to);
    // The earlier day's first instant through the later day's last second, so that both end days
    // are included.
    return {DayFirstInstant(first), DayLastSecond(last)};
}

// The bound has no zone or fraction, matching the text form that the statements compare with
// COLLATE BINARY.
QString IsoBound(const QDateTime& at) { return at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")); }

QString SumText(const QString& expression) { return QStringLiteral("QvMoneySum(%1)").arg(expression); }

QString SumColumn(const QString& group, const QString& key, const QString& column)
{
    // A user with no group row gets '0'. A group whose sum is null gets 'NaN', which SumValue then
    // reads as text. The alias keeps the column name, so the outer select lists can refer to it.
    return QStringLiteral("CASE WHEN %1.%2 IS NULL THEN '0' ELSE COALESCE(%1.%3, 'NaN') END AS %3")
        .arg(group, key, column);
}

TExactAmount SumValue(const QVariant& value)
{
    // Integers are taken exactly and doubles through FromDouble. Null, and text that cannot be
    // read, become TooLarge.
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return TExactAmount::FromInteger(value.toLongLong());
    case QMetaType::Double:
        return TExactAmount::FromDouble(value.toDouble());
    default:
        break;
    }
    if (value.isNull())
        return TExactAmount::TooLarge();
    return TExactAmount::Read(value.toString()).value_or(TExactAmount::TooLarge());
}

QString MoneyText(const TExactAmount& value) { return value.text(2); }

int TrendImage(const TExactAmount& value)
{
    const int sign = value.sign();
    // A positive amount gives 0, zero gives 1 and a negative amount gives 2.
    return sign > 0 ? 0 : sign < 0 ? 2 : 1;
}

QString ProjectsSummarySql()
{
    // Stored dates are compared with the bounds as text: a date stored
    // without its time sorts before the From day's midnight.
    return QStringLiteral(
               "SELECT Users.ID, Users.FullName, %1, %2, %3, %4 FROM Users "
               "LEFT JOIN (SELECT IDUser, %5 AS Withdrawals, %6 AS Deposits FROM ProjectsFlows "
               "WHERE Date COLLATE BINARY >= ? AND Date COLLATE BINARY <= ? GROUP BY IDUser) AS f "
               "ON f.IDUser = Users.ID "
               "LEFT JOIN (SELECT IDUserSender, %7 AS Movements FROM Movements "
               "WHERE Date COLLATE BINARY >= ? AND Date COLLATE BINARY <= ? GROUP BY IDUserSender) AS m "
               "ON m.IDUserSender = Users.ID "
               "LEFT JOIN (SELECT IDUser, %8 AS Common FROM CommonCashFlows "
               "WHERE Date COLLATE BINARY >= ? AND Date COLLATE BINARY <= ? GROUP BY IDUser) AS c "
               "ON c.IDUser = Users.ID "
               "ORDER BY Users.FullName, Users.ID")
        .arg(SumColumn(QStringLiteral("f"), QStringLiteral("IDUser"), QStringLiteral("Withdrawals")),
             SumColumn(QStringLiteral("f"), QStringLiteral("IDUser"), QStringLiteral("Deposits")),
             SumColumn(QStringLiteral("m"), QStringLiteral("IDUserSender"), QStringLiteral("Movements")),
             SumColumn(QStringLiteral("c"), QStringLiteral("IDUser"), QStringLiteral("Common")),
             SumText(QStringLiteral("CASE WHEN QvMoney(Value) > 0 THEN Value ELSE 0 END")),
             SumText(QStringLiteral("CASE WHEN QvMoney(Value) < 0 THEN Value ELSE 0 END")),
             SumText(QStringLiteral("Value")), SumText(QStringLiteral("Value")));
}

QString InvoicesSummarySql()
{
    QStringList sums, columns;
    // names and fields are parallel. Each field is summed under its name, and that name becomes
    // the outer column at the same position. LoadInvoicesSummary reads those columns as 3 to 10.
    const QStringList names = {"Withdrawals", "Deposits", "Fee", "P1", "P2", "P3", "P4", "P5"};
    const QStringList fields = {"TotalWithdrawals", "TotalDeposits", "Fee", "ParameterValue1", "ParameterValue2",
                                "ParameterValue3", "ParameterValue4", "ParameterValue5"};
    for (int i = 0; i < names.size(); ++i) {
        sums << SumText(QStringLiteral("ProjectsInvoices.%1").arg(fields[i])) + QStringLiteral(" AS ")
                    + names[i];
        columns << SumColumn(QStringLiteral("i"), QStringLiteral("IDUser"), names[i]);
    }
    // The placeholders come only from IssuedInPeriodCondition, and LoadInvoicesSummary binds
    // IssuedPeriodBounds to them.
    return QStringLiteral(
               "SELECT Users.ID, Users.FullName, COALESCE(i.Invoices, 0) AS Invoices, %1 FROM Users "
               "LEFT JOIN (SELECT InvoicesUsers.IDUser AS IDUser, COUNT(ProjectsInvoices.ID) AS Invoices, %2 "
               "FROM %3 WHERE %4 GROUP BY InvoicesUsers.IDUser) AS i ON i.IDUser = Users.ID "
               "ORDER BY Users.FullName, Users.ID")
        .arg(columns.join(QStringLiteral(", ")), sums.join(QStringLiteral(", ")), IssuedInvoicesJoin(),
             IssuedInPeriodCondition());
}

QString InvoiceWarningsSql()
{
    // Invoices are counted and flows summed in separate groups, so that the
    // join never multiplies one by the other.
    QStringList columns;
    for (const char* name : {"Withdrawals", "WithdrawalsIn", "Deposits", "DepositsIn"})
        columns << SumColumn(QStringLiteral("f"), QStringLiteral("IDProject"), QLatin1String(name));
    // Only projects whose DateFrom and DateTo both fall inside the period are listed. Invoices and
    // flows are counted over all time. The "In" sums keep only flows with an IDInvoice above zero.
    return QStringLiteral(
               "SELECT Projects.ID, Projects.Title, Projects.Status, Projects.DateFrom, Projects.DateTo, "
               "COALESCE(i.Invoices, 0) AS Invoices, %1 FROM Projects "
               "LEFT JOIN (SELECT IDProject, COUNT(*) AS Invoices FROM ProjectsInvoices GROUP BY IDProject) AS i "
               "ON i.IDProject = Projects.ID "
               "LEFT JOIN (SELECT IDProject, %2 AS Withdrawals, %3 AS WithdrawalsIn, %4 AS Deposits, "
               "%5 AS DepositsIn FROM ProjectsFlows GROUP BY IDProject) AS f ON f.IDProject = Projects.ID "
               "WHERE Projects.DateFrom COLLATE BINARY >= ? AND Projects.DateTo COLLATE BINARY <= ? "
               "ORDER BY Projects.ID")
        .arg(columns.join(QStringLiteral(", ")),
             SumText(QStringLiteral("CASE WHEN QvMoney(Value) > 0 THEN Value ELSE 0 END")),
             SumText(QStringLiteral("CASE WHEN QvMoney(Value) > 0 AND IDInvoice > 0 THEN Value ELSE 0 END")),
             SumText(QStringLiteral("CASE WHEN QvMoney(Value) < 0 THEN Value ELSE 0 END")),
             SumText(QStringLiteral("CASE WHEN QvMoney(Value) < 0 AND IDInvoice > 0 THEN Value ELSE 0 END")));
}

std::optional<QList<TProjectsSummaryRow>> LoadProjectsSummary(orm::RestClient& client, const QDateTime& from,
                                                              const QDateTime& to, bool hiddenMode)
{
    const TPeriod p = OrderedPeriod(from, to);
    const QString a = IsoBound(p.from);
    const QString b = IsoBound(p.to);
    // The six values follow the three bounded sub-selects: flows, movements, then common.
    const auto t = client.query(ProjectsSummarySql(), {a, b, a, b, a, b});
    if (!t)
        return std::nullopt;
    QHash<qint64, TExactAmount> flowsB, movementsB;
    // The hidden rows are loaded only in hidden mode. A failure in either load fails the whole
    // summary. The sums are taken over whole days, both ends included.
    if (hiddenMode) {
        const auto f = LoadHiddenFlows(client);
        const auto m = LoadHiddenMovements(client);
        if (!f || !m)
            return std::nullopt;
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
        // A user with no hidden rows gets a default-constructed amount from QHash::value.
        row.flowsB = flowsB.value(row.userId);
        row.movementsB = movementsB.value(row.userId);
        rows.append(row);
    }
    return rows;
}

std::optional<QList<TInvoicesSummaryRow>> LoadInvoicesSummary(orm::RestClient& client, const QDateTime& from,
                                                              const QDateTime& to)
{
    const auto t = client.query(InvoicesSummarySql(), IssuedPeriodBounds(from, to));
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
        row.from = gridDay(t->text(r, 3));
        row.to = gridDay(t->text(r, 4));
        row.invoices = t->int64(r, 5);
        // Columns 6 to 9 follow the loop that builds them: Withdrawals, WithdrawalsIn, Deposits,
        // DepositsIn.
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
    return loadHidden(client, QStringLiteral("SELECT bbb, eee, fff FROM ProjectsFlowsB"));
}

std::optional<QList<THiddenAmount>> LoadHiddenMovements(orm::RestClient& client)
{
    return loadHidden(client, QStringLiteral("SELECT aaa, ddd, eee FROM MovementsB"));
}

QHash<qint64, TExactAmount> SumByUser(const QList<THiddenAmount>& rows, const QDate& from, const QDate& to)
{
    QHash<qint64, TExactAmount> sums;
    for (const THiddenAmount& r : rows)
        if (r.date >= from && r.date <= to)
            sums[r.userId] += r.amount;
    return sums;
}

QList<TBucket> ChartBuckets(const QDateTime& from, const QDateTime& to)
{
    const TPeriod p = OrderedPeriod(from, to);
    const QDateTime start = wall(p.from);
    const QDateTime end = wall(p.to);
    const qint64 days = p.from.date().daysTo(p.to.date());
    // A period shorter than a day gives one bucket. Up to nine days gives one bucket per day.
    // Longer periods give ten buckets of days / 10 days each, and the last bucket runs to the
    // period's end. Example: 24 days gives length 2, so the tenth bucket starts on day 19 and runs
    // to the end.
    const qint64 count = days < 1 ? 1 : days < 10 ? days : 10;
    const qint64 length = days < 10 ? 1 : days / 10;
    QList<TBucket> buckets;
    // A bucket after the first starts at its first day's first instant, as
    // the period itself does: on a day whose midnight the zone skips, a
    // start found by adding seconds would be an hour off.
    QDateTime a = start;
    for (qint64 i = 0; i < count; ++i) {
        // Each bucket ends where the next one starts, so the buckets cover the period without gaps
        // or overlaps.
        const QDateTime b = i + 1 == count ? end : DayFirstInstant(p.from.date().addDays((i + 1) * length));
        buckets.append({a, b});
        a = b;
    }
    return buckets;
}

}  // namespace qvreports
