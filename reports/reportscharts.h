#pragma once

// The charts of the reports page without their view: which series a filter
// asks for, the sums per time bucket read by one statement per series, and
// the B series from the hidden rows read once. The result is a description
// (legend, series with kind, caption, colour and points, x from 1) that the
// view draws and the tests read as text.

#include "reports/reportslogic.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

namespace orm {
class RestClient;
}

namespace qvreports {

struct TChartSeries {
    enum Kind { Bars, Line };
    Kind kind = Bars;
    QString caption;
    QColor colour;
    QList<QPointF> points;
};

struct TChartDescription {
    bool legend = true;
    QList<TChartSeries> series;
    // The sums too large to draw ("Withdrawals, bucket 3"): their points, and
    // those of a running total from there on, are left out.
    QStringList leftOut;
    // One line per series: "bars Caption #rrggbb 1:12.5 2:0", then "legend on".
    QString text() const;
};

// The colours of the projects chart's items, in the inspector's order.
struct TProjectsChartColours {
    QColor withdrawals, deposits, movements, common, proceeds, total;
};
// Filter: 0 all, 1 withdrawals, 2 deposits, 3 movements, 4 common cash
// flows, 5 proceeds. userId 0 is every user.
struct TProjectsChartRequest {
    int filter = 0;
    qint64 userId = 0;
    QDateTime from;
    QDateTime to;
    bool hiddenMode = false;
    bool legend = true;
    TProjectsChartColours colours;
};

// Filter: 0 all, 1 withdrawals, 2 deposits, 3 fee, 4 + k parameter k + 1
// (the parameter number the filter entry carries, not its position).
struct TInvoicesChartRequest {
    int filter = 0;
    qint64 userId = 0;
    QDateTime from;
    QDateTime to;
    bool legend = true;
    QColor withdrawals, deposits, fee, total;
    QColor parameters[5];
    // The parameters' names; an unnamed parameter is not drawn under "None".
    QStringList parameterNames;
};

// Nothing when a query failed.
std::optional<TChartDescription> BuildProjectsChart(orm::RestClient& client, const TProjectsChartRequest& request);
std::optional<TChartDescription> BuildInvoicesChart(orm::RestClient& client, const TInvoicesChartRequest& request);

// The sums per bucket of one money expression, in bucket order.
std::optional<QList<double>> BucketSums(orm::RestClient& client, const QList<TBucket>& buckets,
                                        const QString& expression, const QString& table, const QString& dateColumn,
                                        const QString& userColumn, qint64 userId);

// The value under the pointer as the "Value" item shows it ("0.##").
QString PointerValueText(double value);

}  // namespace qvreports
