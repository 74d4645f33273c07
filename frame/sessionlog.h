#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>

// The in-memory log: one line per event, the local time as "HH:mm:ss", a
// space and the text.
// Appended to from the main thread, the HTTP workers and the message bus's
// threads; reads and clears never interleave with an append.
class TSessionLog {
public:
    // Appends while LoggingEnabled is set (from the start of the program on).
    void AddLogLine(const QString& text);
    QStringList lines() const;
    QString text() const;  // the lines joined by line breaks
    void clear();
    int count() const;

    std::atomic<bool> LoggingEnabled{true};

private:
    mutable std::mutex mutex_;
    QStringList lines_;
};
