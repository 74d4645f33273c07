#include "frame/sessionlog.h"

#include <QLocale>
#include <QTime>

void TSessionLog::AddLogLine(const QString& text)
{
    if (!LoggingEnabled)
        return;
    // The time as the user's locale writes it in full, like the desktop clock.
    const QString line = QLocale::system().toString(QTime::currentTime(), QLocale::LongFormat) + QLatin1Char(' ') + text;
    std::lock_guard<std::mutex> l(mutex_);
    lines_.append(line);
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
