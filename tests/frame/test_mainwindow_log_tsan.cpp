// The in-memory log written by many threads while the main thread reads and
// clears it, built with ThreadSanitizer: any unguarded access fails the run.

#include "network/sessionlog.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

#include <atomic>
#include <thread>
#include <vector>

TEST(SessionLogThreads, AppendsFromManyThreadsWithReadsAndClearsInBetween)
{
    TSessionLog log;
    constexpr int kThreads = 6;
    constexpr int kLines = 2000;
    std::atomic<bool> go{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < kLines; ++i)
                log.AddLogLine(QStringLiteral("worker %1 line %2").arg(t).arg(i));
        });
    }
    go = true;
    int reads = 0;
    for (int i = 0; i < 200; ++i) {
        const QStringList lines = log.lines();
        for (const QString& line : lines)
            EXPECT_TRUE(line.contains(QLatin1String(" worker ")) || line.contains(QLatin1String(" older lines were dropped")));
        reads += int(lines.size()) >= 0;
        if (i % 20 == 0)
            log.clear();
        (void)log.text();
        (void)log.count();
    }
    for (auto& w : writers)
        w.join();
    EXPECT_EQ(reads, 200);
    EXPECT_LE(log.count(), kThreads * kLines);

    // After a last clear only the lines written after it are left, each whole.
    log.clear();
    log.AddLogLine(QStringLiteral("after"));
    ASSERT_EQ(log.count(), 1);
    EXPECT_TRUE(log.text().endsWith(QLatin1String(" after")));
}

TEST(SessionLog, KeepsTheLastLinesAndSaysHowManyWereDropped)
{
    TSessionLog log;
    const auto fill = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            log.AddLogLine(QStringLiteral("line %1").arg(i));
    };
    fill(0, TSessionLog::kMaxLines);
    ASSERT_EQ(log.count(), TSessionLog::kMaxLines);
    EXPECT_TRUE(log.lines().first().endsWith(QLatin1String(" line 0"))) << "full, nothing dropped yet";

    fill(TSessionLog::kMaxLines, TSessionLog::kMaxLines + 5);
    QStringList lines = log.lines();
    ASSERT_EQ(lines.size(), TSessionLog::kMaxLines);
    EXPECT_EQ(log.count(), TSessionLog::kMaxLines);
    // The notice takes one place: the five new lines and one more went.
    EXPECT_TRUE(lines[0].contains(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d 6 older lines were dropped from the log\\.$"))))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QLatin1String(" line 6")));
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral(" line %1").arg(TSessionLog::kMaxLines + 4)));

    fill(TSessionLog::kMaxLines + 5, 3 * TSessionLog::kMaxLines);
    lines = log.lines();
    ASSERT_EQ(lines.size(), TSessionLog::kMaxLines);
    EXPECT_TRUE(lines[0].contains(QStringLiteral(" %1 older lines").arg(2 * TSessionLog::kMaxLines + 1)));

    log.clear();
    log.AddLogLine(QStringLiteral("fresh"));
    EXPECT_EQ(log.count(), 1);
    EXPECT_TRUE(log.text().endsWith(QLatin1String(" fresh")));
}

TEST(SessionLogThreads, NothingIsKeptWhileLoggingIsOff)
{
    TSessionLog log;
    log.LoggingEnabled = false;
    std::thread t([&] { log.AddLogLine(QStringLiteral("ignored")); });
    t.join();
    EXPECT_EQ(log.count(), 0);
    log.LoggingEnabled = true;
    log.AddLogLine(QStringLiteral("kept"));
    EXPECT_EQ(log.count(), 1);
}

// A server's log and a bus member's log, each under its own lock, stamp lines
// from their own threads at once: the local-time conversion they share must not
// race, whatever debugging symbols the C library has installed.
TEST(SessionLogThreads, TwoLogsStampFromTheirOwnThreadsAtOnce)
{
    TSessionLog server;
    TSessionLog member;
    std::atomic<bool> go{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        TSessionLog& log = (t % 2) ? member : server;
        writers.emplace_back([&go, &log, t] {
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < 500; ++i)
                log.AddLogLine(QStringLiteral("thread %1").arg(t));
        });
    }
    go = true;
    for (auto& w : writers)
        w.join();
    EXPECT_EQ(server.count(), 1000);
    EXPECT_EQ(member.count(), 1000);
    const QRegularExpression stamped(QStringLiteral("^([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9] thread [0-3]$"));
    for (const QString& line : server.lines() + member.lines())
        ASSERT_TRUE(stamped.match(line).hasMatch()) << line.toStdString();
}
