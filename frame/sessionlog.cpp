#include "frame/sessionlog.h"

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
}

QStringList TSessionLog::lines() const
{
    std::lock_guard<std::mutex> l(mutex_);
    return lines_;
}

QString TSessionLog::text() const { return lines().join(QLatin1Char('\n')); }

void TSessionLog::clear()
{
    std::lock_guard<std::mutex> l(mutex_);
    lines_.clear();
}

int TSessionLog::count() const
{
    std::lock_guard<std::mutex> l(mutex_);
    return int(lines_.size());
}
