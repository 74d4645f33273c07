#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <chrono>
#include <mutex>

namespace orm {

// Slows down password guessing over the network. Failed logins are counted
// per peer address and per account name; after a few, each further failure
// makes that address and that account wait, twice as long each time up to a
// cap. While a wait runs, the server refuses the login at once (it holds no
// worker thread), without looking at the proof, so a right password guessed
// during a wait teaches nothing. A success clears both counts. Thread-safe;
// the tables are bounded, oldest entries going first.
class LoginThrottle {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int kFreeFailures = 3;
    static constexpr std::chrono::seconds kFirstWait{1};
    static constexpr std::chrono::seconds kLongestWait{30};

    // How long the address or the account must still wait; zero when a login may be tried.
    std::chrono::milliseconds waitFor(const QByteArray& address, const QString& account) const;
    void noteFailure(const QByteArray& address, const QString& account);
    void noteSuccess(const QByteArray& address, const QString& account);

    // For tests: pretend this much time has passed.
    void advanceClockForTesting(std::chrono::milliseconds by);

private:
    struct Entry {
        int failures = 0;
        Clock::time_point waitUntil;
        Clock::time_point lastFailure;
    };
    Clock::time_point now() const { return Clock::now() + skew_; }
    void fail(QHash<QByteArray, Entry>& table, const QByteArray& key, Clock::time_point t);
    static std::chrono::milliseconds remaining(const QHash<QByteArray, Entry>& table, const QByteArray& key,
                                               Clock::time_point t);

    mutable std::mutex mutex_;
    QHash<QByteArray, Entry> addresses_;
    QHash<QByteArray, Entry> accounts_;  // lower-cased names, known or not
    Clock::duration skew_{0};
};

}  // namespace orm
