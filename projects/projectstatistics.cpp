/*
 * Computes the project editor's Statistics values as display texts. Amount totals come from the
 * grid texts passed in. Per-customer sums instead read the stored flows through the client, and in
 * hidden mode also the deciphered B amounts. Dates become seconds by treating their wall-clock
 * fields as UTC, so every day counts 86400 seconds whatever the local zone does.
 */
#include "projects/projectstatistics.h"

#include "data/exactamount.h"
#include "data/textcipher.h"
#include "platform/orm/restclient.h"
#include "platform/orm/resulttable.h"

#include <QHash>
#include <QLocale>

#include <cmath>

namespace qvprojects {

namespace {

// A sum too large to hold shows as no number rather than a wrong one.
QString money(const TExactAmount& v) { return v.text(2); }

// Seconds of a naive wall-clock value, counted the same on every day.
std::optional<qint64> wallSeconds(const QDateTime& dt)
{
    if (!dt.isValid())
        return std::nullopt;
    // Rebuilding the date and time as UTC drops the value's own zone, so a daylight-saving jump
    // cannot add or remove an hour.
    return QDateTime(dt.date(), dt.time(), Qt::UTC).toSecsSinceEpoch();
}

std::optional<qint64> storedSeconds(const QString& stored)
{
    // Read as written, never as a local time, which the zone may skip.
    const QDate day = QDate::fromString(stored.left(10), Qt::ISODate);
    // The time is read only from a text of at least 19 characters with T at position 10;
    // otherwise, or if it does not parse, midnight is used. An unreadable day makes the QDateTime
    // invalid and so gives no value.
    const QTime time = stored.size() >= 19 && stored.at(10) == QLatin1Char('T')
                           ? QTime::fromString(stored.mid(11, 8), QStringLiteral("HH:mm:ss"))
                           : QTime();
    return wallSeconds(QDateTime(day, time.isValid() ? time : QTime(0, 0), Qt::UTC));
}

QList<TCustomerSum> customerSums(orm::RestClient& client, qint64 projectId, bool hiddenMode)
{
    QList<TCustomerSum> sums;
    const QVariantList project{projectId};
    const auto customers = client.query(
        QStringLiteral("SELECT Contacts.ID, Contacts.FullName FROM ProjectsCustomers "
                       "JOIN Contacts ON Contacts.ID = ProjectsCustomers.IDCustomer "
                       "WHERE ProjectsCustomers.IDProject = ? ORDER BY Contacts.FullName, ProjectsCustomers.ID"),
        project);
    const auto flows =
        client.query(QStringLiteral("SELECT IDCustomer, Value FROM ProjectsFlows WHERE IDProject = ?"), project);
    // If either query fails, no customer is listed at all.
    if (!customers || !flows)
        return sums;
    QHash<qint64, TExactAmount> byCustomer;
    // Flows are summed by IDCustomer, an unreadable amount counting 0; flows of a customer not
    // linked to the project are summed but never shown.
    for (int r = 0; r < flows->rowCount(); ++r)
        byCustomer[flows->int64(r, 0)] += TExactAmount::ReadOrZero(flows->text(r, 1));
    if (hiddenMode) {
        // Each B amount deciphered once; one that does not decipher counts 0.
        const TextFieldDecipherer cipher;
        if (const auto b = client.query(QStringLiteral("SELECT ccc, fff FROM ProjectsFlowsB WHERE aaa = ?"), project))
            for (int r = 0; r < b->rowCount(); ++r) {
                QString amount;
                if (cipher.decipher(b->value(r, 1), &amount))
                    byCustomer[b->int64(r, 0)] += TExactAmount::ReadOrZero(amount);
            }
    }
    // Customers come in the query's name order; one with no flows takes the amount a missing hash
    // key gives.
    for (int r = 0; r < customers->rowCount(); ++r) {
        const qint64 id = customers->int64(r, 0);
        sums.append({id, customers->text(r, 1), money(byCustomer.value(id))});
    }
    return sums;
}

}  // namespace

QString ProjectLengthText(const QString& dateFrom, const QString& dateTo, const QDateTime& now, bool* ended)
{
    *ended = false;
    const auto from = storedSeconds(dateFrom);
    const auto to = storedSeconds(dateTo);
    const auto at = wallSeconds(now);
    // An unreadable start or clock, or a clock not after the start, gives the text 0 with ended
    // false.
    if (!from || !at || *at <= *from)
        return QStringLiteral("0");
    // Whole days, cut down: a gap of 176400 seconds (2 days and 1 hour) gives 2. Ended needs a
    // readable To after From with the clock past it.
    const qint64 days = (*at - *from) / 86400;
    *ended = to && *to > *from && *at > *to;
    // Only a gap of exactly one whole day takes the singular word.
    return QString::number(days) + (days == 1 ? QStringLiteral(" giorno") : QStringLiteral(" giorni"));
}

TProjectStatistics ComputeProjectStatistics(orm::RestClient* client, const TStatisticsInput& input)
{
    TProjectStatistics s;
    TExactAmount withdrawals;
    TExactAmount deposits;
    const auto add = [&](const QStringList& values) {
        for (const QString& text : values) {
            // Amounts above 0 add to withdrawals; zero and negative amounts, unreadable texts read
            // as zero included, add to deposits.
            const TExactAmount v = TExactAmount::ReadOrZero(text);
            (v.sign() > 0 ? withdrawals : deposits) += v;
        }
    };
    add(input.flowValues);
    // B amounts count only in hidden mode, the same rule customerSums applies to the stored B
    // rows.
    if (input.hiddenMode)
        add(input.flowBValues);
    s.withdrawals = money(withdrawals);
    s.deposits = money(deposits);
    // With no client or a project not yet stored, the customer list stays empty.
    if (client && input.projectId >= 0)
        s.customers = customerSums(*client, input.projectId, input.hiddenMode);
    s.length = ProjectLengthText(input.dateFrom, input.dateTo, input.now, &s.ended);
    s.tasks = QString::number(input.taskHours.size());
    qint64 hours = 0;
    // Each task's hours are rounded before summing, under the current rounding mode (to nearest
    // even by default): 1.5 and 2.5 give 2 and 2, so 4.
    for (double h : input.taskHours)
        hours += qint64(std::nearbyint(h));
    s.tasksLength = QString::number(hours) + QStringLiteral(" ora/e");
    return s;
}

}  // namespace qvprojects
