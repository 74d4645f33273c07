#pragma once

// The Statistics page of the project editor: totals of the grids as they
// stand (unsaved edits included), per customer the stored flows, the
// project's length and its tasks' count and hours.

#include <QDateTime>
#include <QList>
#include <QString>

namespace orm {
class RestClient;
}

namespace qvprojects {

struct TCustomerSum {
    qint64 contactId = 0;
    QString name;
    QString value;  // "%.2f"
};

struct TStatisticsInput {
    qint64 projectId = -1;  // negative: nothing stored yet
    bool hiddenMode = false;
    QStringList flowValues;   // the cash-flow grid's amounts
    QStringList flowBValues;  // the B grid's amounts (counted in hidden mode only)
    QString dateFrom;         // stored form
    QString dateTo;
    QDateTime now;            // wall clock
    QList<double> taskHours;
};

struct TProjectStatistics {
    QString withdrawals;  // "%.2f" of the values above 0
    QString deposits;     // "%.2f" of the others
    QList<TCustomerSum> customers;
    QString length;       // "0", "1 giorno", "n giorni"
    bool ended = false;   // shown in red: the project's To has passed
    QString tasks;
    QString tasksLength;  // whole hours of each task summed, " ora/e"
};

// Computes the page; with a client the per-customer sums are read from the
// stored rows (a customer linked twice is listed twice), else none.
TProjectStatistics ComputeProjectStatistics(orm::RestClient* client, const TStatisticsInput& input);

// The length text and whether it is shown as ended.
QString ProjectLengthText(const QString& dateFrom, const QString& dateTo, const QDateTime& now, bool* ended);

}  // namespace qvprojects
