// The log: what the program, the bus and the server did, as the Log window shows it.
#include "network/sessionlog.h"

#include "platform/os/localclock.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

void TSessionLog::AddLogLine(const QString& text)
{
    if (!LoggingEnabled)
        return;
    // The stamp comes from the process-wide local clock, never from a call
    // that resets the C library's time-zone state: the logs of the server and
    // of the bus members stamp lines from their own threads at the same time.
    std::lock_guard<std::mutex> l(mutex_);
    const std::tm t = qvos::localTimeOf(std::time(nullptr));
    char stamp[10];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d ", t.tm_hour, t.tm_min, std::min(t.tm_sec, 59));
    lines_.append(QLatin1String(stamp) + text);
    // One place is kept for the line that tells of the dropped ones.
    if (lines_.size() > kMaxLines - (dropped_ > 0 ? 1 : 0)) {
        if (dropped_ == 0)
            droppedAt_ = QLatin1String(stamp, 8);
        const qsizetype excess = lines_.size() - (kMaxLines - 1);
        lines_.remove(0, excess);
        dropped_ += excess;
    }
}

QStringList TSessionLog::lines() const
{
    std::lock_guard<std::mutex> l(mutex_);
    if (dropped_ == 0)
        return lines_;
    QStringList all;
    all.reserve(lines_.size() + 1);
    all.append(droppedAt_ + QStringLiteral(" %1 older lines were dropped from the log.").arg(dropped_));
    all.append(lines_);
    return all;
}

QString TSessionLog::text() const { return lines().join(QLatin1Char('\n')); }

void TSessionLog::clear()
{
    std::lock_guard<std::mutex> l(mutex_);
    lines_.clear();
    dropped_ = 0;
    droppedAt_.clear();
}

int TSessionLog::count() const
{
    std::lock_guard<std::mutex> l(mutex_);
    return int(lines_.size()) + (dropped_ > 0 ? 1 : 0);
}
