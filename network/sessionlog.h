// The log: what the program, the bus and the server did, as the Log window shows it.
#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>

// The in-memory log: one line per event, the local time as "HH:mm:ss", a
// space and the text. It keeps the last kMaxLines lines: once older ones
// are dropped, the first line says how many.
// Appended to from the main thread, the HTTP workers and the message bus's
// threads; reads and clears never interleave with an append.
class TSessionLog {
public:
    static constexpr int kMaxLines = 10000;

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
    // How many lines were dropped, and the time of the first drop.
    qint64 dropped_ = 0;
    QString droppedAt_;
};
