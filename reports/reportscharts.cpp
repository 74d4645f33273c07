/*
 * Builds the report chart descriptions from sums the server computes per time bucket. BucketSums
 * sends one statement per series, with one numbered sub-select per bucket. addMember turns those
 * sums into a bars series and, in a single view, a running-total line. addHidden sums
 * already-loaded hidden rows in memory with the same bucket bounds. BuildProjectsChart and
 * BuildInvoicesChart pick the members a filter asks for and add them in a fixed order, and any
 * failed query discards the whole chart.
 */
#include "reports/reportscharts.h"

#include "data/messages.h"
#include "platform/orm/restclient.h"
#include "platform/orm/resulttable.h"

#include <QLocale>

#include <cmath>

namespace qvreports {

namespace {

const QColor kBlack(0, 0, 0);
const QColor kGrey(0x80, 0x80, 0x80);

const QString kFlows = QStringLiteral("ProjectsFlows");
const QString kFlowsDate = QStringLiteral("ProjectsFlows.Date");
const QString kFlowsUser = QStringLiteral("ProjectsFlows.IDUser");
const QString kInvoiceDate = QStringLiteral("ProjectsInvoices.Date");
const QString kInvoiceUser = QStringLiteral("InvoicesUsers.IDUser");

// With a user filter the invoice rows are joined to InvoicesUsers, so that kInvoiceUser names a
// column the statement has. Without one the plain table is enough, because BucketSums adds the
// user condition only when userId > 0.
QString invoiceTable(qint64 userId)
{
    return userId > 0 ? QStringLiteral("ProjectsInvoices LEFT JOIN InvoicesUsers ON InvoicesUsers.IDInvoice = "
                                       "ProjectsInvoices.ID")
                      : QStringLiteral("ProjectsInvoices");
}

struct TMember {
    QString caption;
    QColor colour;
    QString expression;
    QString table;
    QString dateColumn;
    QString userColumn;
};

// A point of a bucket (from 1), unless its sum is too large to draw.
void addPoint(TChartSeries& series, int bucket, double value, QStringList& leftOut)
{
    // A sum the server could not give as a number reaches here as infinite or NaN. It is recorded
    // in leftOut instead of being drawn. Once the running total has taken such a value it stays
    // non-finite, so every later line point is left out as well.
    if (std::isfinite(value))
        series.points.append({double(bucket), value});
    else
        leftOut << QStringLiteral("%1, bucket %2").arg(series.caption).arg(bucket);
}

// Adds the bars of one member and, for a single view, the running total:
// bars and line draw absolute values, a multiple view draws signed bars.
bool addMember(orm::RestClient& client, const QList<TBucket>& buckets, qint64 userId, const TMember& m,
               bool single, const QColor& total, TChartDescription& chart)
{
    // Any failed query makes the caller's whole chart fail. No series is appended before the sums
    // are known.
    const auto sums = BucketSums(client, buckets, m.expression, m.table, m.dateColumn, m.userColumn, userId);
    if (!sums)
        return false;
    TChartSeries bars{TChartSeries::Bars, m.caption, m.colour, {}};
    TChartSeries line{TChartSeries::Line, MSG_CHARTTOTAL, total, {}};
    double running = 0;
    for (int i = 0; i < sums->size(); ++i) {
        const double v = (*sums)[i];
        // Example for sums of -5 and 3 in a single view: the bars are 5 and 3 and the line is |-5|
        // = 5, then |-2| = 2. In a multiple view the bars stay -5 and 3 and no line is added.
        addPoint(bars, i + 1, single ? std::abs(v) : v, chart.leftOut);
        running += v;
        if (single)
            addPoint(line, i + 1, std::abs(running), chart.leftOut);
    }
    chart.series.append(bars);
    if (single)
        chart.series.append(line);
    return true;
}

// Filters and sums the rows in memory. Each bucket takes start <= date < end, except the last,
// which also takes its end day, as BucketSums does. A userId <= 0 keeps every user's rows. Only
// the dates are compared, so a bucket that ends during a day drops the rows of that day unless it
// is the last bucket.
void addHidden(const QList<THiddenAmount>& rows, const QList<TBucket>& buckets, qint64 userId,
               const QString& caption, const QColor& colour, TChartDescription& chart)
{
    TChartSeries bars{TChartSeries::Bars, caption, colour, {}};
    for (int i = 0; i < buckets.size(); ++i) {
        const QDate start = buckets[i].start.date();
        const QDate end = buckets[i].end.date();
        const bool last = i + 1 == buckets.size();
        TExactAmount sum;
        for (const THiddenAmount& r : rows)
            if ((userId <= 0 || r.userId == userId) && r.date >= start && (last ? r.date <= end : r.date < end))
                sum += r.amount;
        addPoint(bars, i + 1, sum.toDouble(), chart.leftOut);
    }
    chart.series.append(bars);
}

}  // namespace

QString TChartDescription::text() const
{
    QStringList lines;
    for (const TChartSeries& s : series) {
        // The x value goes through QString::arg, and the y value uses the C locale with 12
        // significant digits. The text therefore reads the same in every locale, for example "bars
        // Withdrawals #ff0000 1:12.5 2:0".
        QStringList parts{s.kind == TChartSeries::Bars ? QStringLiteral("bars") : QStringLiteral("line"),
                          s.caption, s.colour.name()};
        for (const QPointF& p : s.points)
            parts << QStringLiteral("%1:%2").arg(p.x()).arg(QLocale::c().toString(p.y(), 'g', 12));
        lines << parts.join(QLatin1Char(' '));
    }
    lines << (legend ? QStringLiteral("legend on") : QStringLiteral("legend off"));
    return lines.join(QLatin1Char('\n'));
}

std::optional<QList<double>> BucketSums(orm::RestClient& client, const QList<TBucket>& buckets,
                                        const QString& expression, const QString& table, const QString& dateColumn,
                                        const QString& userColumn, qint64 userId)
{
    // One sub-select per bucket, numbered so that the rows come back in
    // bucket order; each bucket is [start, end), the last [start, end].
    QStringList pieces;
    QVariantList values;
    for (int i = 0; i < buckets.size(); ++i) {
        const bool last = i + 1 == buckets.size();
        // The first arg fills %1 with the bucket number, and the multi-argument arg then fills %2
        // to %5. COLLATE BINARY compares the stored dates as text, which sorts ISO bounds
        // chronologically.
        QString piece = QStringLiteral("SELECT %1 AS Bucket, %2 AS Total FROM %3 WHERE %4 COLLATE BINARY >= ? "
                                       "AND %4 COLLATE BINARY %5 ?")
                            .arg(i)
                            .arg(SumText(expression), table, dateColumn,
                                 last ? QStringLiteral("<=") : QStringLiteral("<"));
        // Values are appended in the order of the placeholders, piece by piece: start, end and
        // then, when filtered, the user. For two buckets with a user this gives s0, e0, u, s1, e1,
        // u.
        values << IsoBound(buckets[i].start) << IsoBound(buckets[i].end);
        if (userId > 0) {
            piece += QStringLiteral(" AND %1 = ?").arg(userColumn);
            values << userId;
        }
        pieces << piece;
    }
    // A bucket with no returned row keeps 0. With no buckets, nothing is queried and an empty list
    // is returned.
    QList<double> sums(buckets.size(), 0.0);
    if (pieces.isEmpty())
        return sums;
    const auto t = client.query(
        QStringLiteral("SELECT Bucket, Total FROM (%1) ORDER BY Bucket").arg(pieces.join(QStringLiteral(" UNION ALL "))),
        values);
    if (!t)
        return std::nullopt;
    for (int r = 0; r < t->rowCount(); ++r) {
        const qint64 bucket = t->int64(r, 0);
        // Bucket numbers outside the list are ignored, so a stray row cannot write past the end.
        if (bucket >= 0 && bucket < sums.size())
            sums[bucket] = SumValue(t->value(r, 1)).toDouble();
    }
    return sums;
}

std::optional<TChartDescription> BuildProjectsChart(orm::RestClient& client, const TProjectsChartRequest& request)
{
    TChartDescription chart;
    chart.legend = request.legend;
    const QList<TBucket> buckets = ChartBuckets(request.from, request.to);
    const TProjectsChartColours& c = request.colours;
    const qint64 user = request.userId;
    // Withdrawals and deposits read the same flow rows, split by the sign that QvMoney gives each
    // value.
    const TMember withdrawals{MSG_CHARTWITHDRAWAL, c.withdrawals,
                              QStringLiteral("CASE WHEN QvMoney(ProjectsFlows.Value) > 0 THEN "
                                             "ProjectsFlows.Value ELSE 0 END"),
                              kFlows, kFlowsDate, kFlowsUser};
    const TMember deposits{MSG_CHARTDEPOSIT, c.deposits,
                           QStringLiteral("CASE WHEN QvMoney(ProjectsFlows.Value) < 0 THEN "
                                          "ProjectsFlows.Value ELSE 0 END"),
                           kFlows, kFlowsDate, kFlowsUser};
    const TMember movements{MSG_CHARTMOVEMENTS, c.movements, QStringLiteral("Movements.Value"),
                            QStringLiteral("Movements"), QStringLiteral("Movements.Date"),
                            QStringLiteral("Movements.IDUserSender")};
    const TMember common{MSG_CHARTCOMMON, c.common, QStringLiteral("CommonCashFlows.Value"),
                         QStringLiteral("CommonCashFlows"), QStringLiteral("CommonCashFlows.Date"),
                         QStringLiteral("CommonCashFlows.IDUser")};

    // The B rows are read and deciphered once for every bucket.
    const auto hiddenFlows = [&]() -> bool {
        // When hidden mode is off, the lambda adds nothing and reports success, so the && chains
        // below go on.
        if (!request.hiddenMode)
            return true;
        const auto rows = LoadHiddenFlows(client);
        if (rows)
            addHidden(*rows, buckets, user, QStringLiteral("Entrate B"), kBlack, chart);
        return bool(rows);
    };
    const auto hiddenMovements = [&]() -> bool {
        if (!request.hiddenMode)
            return true;
        const auto rows = LoadHiddenMovements(client);
        if (rows)
            addHidden(*rows, buckets, user, QStringLiteral("Movimenti B"), kGrey, chart);
        return bool(rows);
    };
    // Proceeds: project flows plus common cash flows, signed; movements are
    // not part of them.
    const auto proceeds = [&]() -> bool {
        const auto flows = BucketSums(client, buckets, QStringLiteral("ProjectsFlows.Value"), kFlows,
                                      kFlowsDate, kFlowsUser, user);
        const auto commons = BucketSums(client, buckets, common.expression, common.table, common.dateColumn,
                                        common.userColumn, user);
        if (!flows || !commons)
            return false;
        TChartSeries bars{TChartSeries::Bars, MSG_CHARTPROCEEDS, c.proceeds, {}};
        TChartSeries line{TChartSeries::Line, MSG_CHARTTOTAL, c.total, {}};
        double running = 0;
        for (int i = 0; i < buckets.size(); ++i) {
            // Unlike addMember, both the bars and the running total stay signed. Example: flows of
            // 10 and commons of -4 give a bar of 6. The total line then adds 6 to whatever came
            // before.
            const double v = (*flows)[i] + (*commons)[i];
            running += v;
            addPoint(bars, i + 1, v, chart.leftOut);
            addPoint(line, i + 1, running, chart.leftOut);
        }
        chart.series << bars << line;
        return true;
    };

    bool ok = true;
    // Filters 1 to 5 draw one member in a single view. Any other value, 0 included, draws the
    // multiple view. In that view movements are not drawn, and the series come in this order:
    // withdrawals, hidden flows, deposits, common, proceeds and total. The && chain stops at the
    // first failure.
    switch (request.filter) {
    case 1:
        ok = hiddenFlows() && addMember(client, buckets, user, withdrawals, true, c.total, chart);
        break;
    case 2:
        ok = addMember(client, buckets, user, deposits, true, c.total, chart);
        break;
    case 3:
        ok = hiddenMovements() && addMember(client, buckets, user, movements, true, c.total, chart);
        break;
    case 4:
        ok = addMember(client, buckets, user, common, true, c.total, chart);
        break;
    case 5:
        ok = proceeds();
        break;
    default:
        ok = addMember(client, buckets, user, withdrawals, false, c.total, chart) && hiddenFlows()
             && addMember(client, buckets, user, deposits, false, c.total, chart)
             && addMember(client, buckets, user, common, false, c.total, chart) && proceeds();
        break;
    }
    if (!ok)
        return std::nullopt;
    return chart;
}

std::optional<TChartDescription> BuildInvoicesChart(orm::RestClient& client, const TInvoicesChartRequest& request)
{
    TChartDescription chart;
    chart.legend = request.legend;
    const QList<TBucket> buckets = ChartBuckets(request.from, request.to);
    const qint64 user = request.userId;
    const QString table = invoiceTable(user);
    const auto member = [&](const QString& caption, const QColor& colour, const QString& column) {
        return TMember{caption, colour, QStringLiteral("ProjectsInvoices.%1").arg(column), table,
                       kInvoiceDate, kInvoiceUser};
    };
    const TMember withdrawals = member(MSG_CHARTWITHDRAWAL, request.withdrawals, QStringLiteral("TotalWithdrawals"));
    const TMember deposits = member(MSG_CHARTDEPOSIT, request.deposits, QStringLiteral("TotalDeposits"));
    const TMember fee = member(MSG_CHARTFEE, request.fee, QStringLiteral("Fee"));
    // k must lie between 0 and 4, because request.parameters has five entries. A missing name
    // gives an empty caption.
    const auto parameter = [&](int k) {
        return member(k < request.parameterNames.size() ? request.parameterNames[k] : QString(),
                      request.parameters[k], QStringLiteral("ParameterValue%1").arg(k + 1));
    };
    const auto add = [&](const TMember& m, bool single) {
        return addMember(client, buckets, user, m, single, request.total, chart);
    };

    bool ok = true;
    if (request.filter == 1)
        ok = add(withdrawals, true);
    else if (request.filter == 2)
        ok = add(deposits, true);
    else if (request.filter == 3)
        ok = add(fee, true);
    else if (request.filter >= 4 && request.filter <= 8)
        ok = add(parameter(request.filter - 4), true);
    else {
        // The fee keeps its single view with its Total even here.
        ok = add(withdrawals, false) && add(deposits, false) && add(fee, true);
        // Only parameters with a non-empty name are drawn here. The loop stops at the first failed
        // query.
        for (int k = 0; ok && k < 5; ++k)
            if (k < request.parameterNames.size() && !request.parameterNames[k].isEmpty())
                ok = add(parameter(k), false);
    }
    if (!ok)
        return std::nullopt;
    return chart;
}

QString PointerValueText(double value)
{
    // A value with two decimals has its trailing zeros and then a bare point removed. For example,
    // 12.50 becomes "12.5" and 3.00 becomes "3". A tiny negative value such as -0.001 becomes
    // "-0.00", then "-0", and is shown as "0".
    QString text = QLocale::c().toString(value, 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

}  // namespace qvreports
