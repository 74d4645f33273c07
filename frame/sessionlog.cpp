#include "frame/sessionlog.h"

#include <QTime>

void TSessionLog::AddLogLine(const QString& text)
{
    if (!LoggingEnabled)
        return;
    std::lock_guard<std::mutex> l(mutex_);
    // The local time is read under the log's lock: the C library guards its
    // time-zone data with a lock of its own that no thread checker sees, so
    // the first conversions of several threads would look like a race on it.
    lines_.append(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(' ') + text);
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
