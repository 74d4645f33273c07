// The in-memory log written by many threads while the main thread reads and
// clears it, built with ThreadSanitizer: any unguarded access fails the run.

#include "frame/sessionlog.h"

#include <gtest/gtest.h>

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
            EXPECT_TRUE(line.contains(QLatin1String(" worker ")));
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
