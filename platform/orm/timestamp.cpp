#include "platform/orm/timestamp.h"

#include "platform/orm/collations.h"
#include "platform/os/localclock.h"

#include <ctime>

namespace orm {

qint64 packTimeLog(int year, int month, int day, int hour, int minute, int second)
{
    return qint64(second) | (qint64(minute) << 6) | (qint64(hour) << 12) | (qint64(day - 1) << 17)
         | (qint64(month - 1) << 22) | (qint64(year) << 26);
}

qint64 packTimeLog(const QDateTime& local)
{
    if (!local.isValid())
        return 0;
    const QDate d = local.date();
    const QTime t = local.time();
    return packTimeLog(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

QDateTime unpackTimeLog(qint64 stamp)
{
    if (stamp <= 0)
        return {};
    const QDate d(int(stamp >> 26), int((stamp >> 22) & 15) + 1, int((stamp >> 17) & 31) + 1);
    const QTime t(int((stamp >> 12) & 31), int((stamp >> 6) & 63), int(stamp & 63));
    if (!d.isValid() || !t.isValid())
        return {};
    return QDateTime(d, t);
}

qint64 nowTimeLog()
{
    // Stamps are set on every write; the local time of a given second is
    // worked out once.
    thread_local time_t lastSecond = 0;
    thread_local qint64 lastStamp = 0;
    const time_t now = time(nullptr);
    if (now != lastSecond) {
        const std::tm local = qvos::localTimeOf(now);
        lastStamp = packTimeLog(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                                std::min(local.tm_sec, 59));
        lastSecond = now;
    }
    return lastStamp;
}

QString toIsoText(const QDateTime& local)
{
    if (!local.isValid())
        return QString();
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

QDateTime fromIsoText(const QString& text) { return fromIsoUtf8(text.toUtf8()); }

QDateTime fromIsoUtf8(QByteArrayView utf8)
{
    const auto ms = parseIso8601(utf8);
    if (!ms)
        return {};
    // A time alone is a time on the day zero of the date type.
    const QDate base(1, 1, 1);
    const QDate d = base.addDays(*ms / 86400000);
    const qint64 rest = *ms % 86400000;
    // A naive wall-clock value: kept apart from the local time zone, where a
    // time in the hour skipped in spring would not exist.
    return QDateTime(d, QTime::fromMSecsSinceStartOfDay(int(rest)), Qt::UTC);
}

}  // namespace orm
