#pragma once

// The reports page without its window: the three summary grids computed by
// one grouped statement each, with named columns joined to the users (or
// projects) by ID, money read by QvMoney inside SQL (data/moneysql.h), the
// hidden B sums from the B rows read once and deciphered once, and the time
// buckets of the charts.

#include "data/exactamount.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace orm {
class RestClient;
}

namespace qvreports {

// A period as the inspectors give it; From after To is taken as To..From.
struct TPeriod {
    QDateTime from;
    QDateTime to;
};
TPeriod OrderedPeriod(const QDateTime& from, const QDateTime& to);
// The one period of every grid and chart of the page: the two days put in
// order first, then the first day's first instant (its 00:00:00, or where
// the local zone skips that midnight the moment its clock jumps to) to the
// last day's 23:59:59, both included (DayFirstInstant and DayLastSecond of
// data/dates.h). A row stored on the last day counts, at any time and with a
// date alone; a row of the next day's midnight does not.
TPeriod ReportPeriod(const QDate& from, const QDate& to);
// The 19-character ISO text the period bounds are compared as (as text).
QString IsoBound(const QDateTime& at);

// A sum made by SQL exactly (QvMoneySum of data/moneysql.h: "0" over no
// rows, NULL when too large to hold), so that no cent is lost to a double.
// The expression gives the stored amounts themselves, not their QvMoney.
QString SumText(const QString& expression);
// The outer column of such a sum from a grouped sub-select `group` joined by
// `key`: "0" when the group has no row, "NaN" for a sum that could not be
// made, else the sum's text.
QString SumColumn(const QString& group, const QString& key, const QString& column);
// The amount of such a column: too large for "NaN", NULL or a text that is
// no amount.
TExactAmount SumValue(const QVariant& value);

// Two decimals with ".", rounded half away from zero; the empty text for a
// sum too large to hold.
QString MoneyText(const TExactAmount& value);
// The trend picture of a sum: 0 above 0, 1 for 0 (and too large), 2 below.
int TrendImage(const TExactAmount& value);

struct TProjectsSummaryRow {
    qint64 userId = 0;
    QString user;
    TExactAmount withdrawals;
    TExactAmount flowsB;  // hidden mode only
    TExactAmount deposits;
    TExactAmount movements;
    TExactAmount movementsB;  // hidden mode only
    TExactAmount common;
    TExactAmount proceeds() const { return withdrawals + deposits + movements + common; }
};

struct TInvoicesSummaryRow {
    qint64 userId = 0;
    QString user;
    qint64 count = 0;
    TExactAmount withdrawals;
    TExactAmount deposits;
    TExactAmount fee;
    TExactAmount parameters[5];
};

struct TWarningRow {
    qint64 projectId = 0;
    QString title;
    int status = 0;
    qint64 invoices = 0;
    TExactAmount withdrawals;
    TExactAmount withdrawalsOnInvoice;
    TExactAmount deposits;
    TExactAmount depositsOnInvoice;
    QString from;  // "dd/MM/yyyy"; a stored text that is no date, marked (GridDateText)
    QString to;
    // The pairs that differ are shown in red.
    bool withdrawalsDiffer() const { return MoneyText(withdrawals) != MoneyText(withdrawalsOnInvoice); }
    bool depositsDiffer() const { return MoneyText(deposits) != MoneyText(depositsOnInvoice); }
};

// The statements, each with its bound values in order.
QString ProjectsSummarySql();
QString InvoicesSummarySql();
QString InvoiceWarningsSql();

// One row per user in full-name order; nothing when the query failed.
std::optional<QList<TProjectsSummaryRow>> LoadProjectsSummary(orm::RestClient& client, const QDateTime& from,
                                                              const QDateTime& to, bool hiddenMode);
std::optional<QList<TInvoicesSummaryRow>> LoadInvoicesSummary(orm::RestClient& client, const QDateTime& from,
                                                              const QDateTime& to);
// One row per project that starts on or after From and ends on or before To.
std::optional<QList<TWarningRow>> LoadInvoiceWarnings(orm::RestClient& client, const QDateTime& from,
                                                      const QDateTime& to);

// A hidden row deciphered: its user, its date (as the B editors write it,
// ReadTypedDate of data/dates.h) and its amount. Rows whose fields do not
// decipher or whose date cannot be read are left out.
struct THiddenAmount {
    qint64 userId = 0;
    QDate date;
    TExactAmount amount;
};
// The project B flows (user bbb) or the B movements (sender aaa), read once.
std::optional<QList<THiddenAmount>> LoadHiddenFlows(orm::RestClient& client);
std::optional<QList<THiddenAmount>> LoadHiddenMovements(orm::RestClient& client);
// Sums per user of the amounts dated From to To, both days included.
QHash<qint64, TExactAmount> SumByUser(const QList<THiddenAmount>& rows, const QDate& from, const QDate& to);

// The chart's time buckets over the closed period From..To (ordered), n being
// the whole days between the two days: one bucket for n of 0; n one-day
// buckets for 1 to 9; 10 of n div 10 days for 10 or more. The last bucket
// ends at To. Each bucket is [start, end), the last [start, end], so the
// buckets together cover the period exactly as the grids do.
struct TBucket {
    QDateTime start;
    QDateTime end;
};
QList<TBucket> ChartBuckets(const QDateTime& from, const QDateTime& to);

}  // namespace qvreports
