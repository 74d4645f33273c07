/*
 * Counts failed logins in two tables, one keyed by peer address and one by lower-cased account
 * name, both guarded by one mutex. noteFailure bumps both tables through fail, noteSuccess drops
 * both entries, and waitFor reports the longer of the two waits still running. Time comes from
 * now(), the steady clock plus a test skew, so advanceClockForTesting can move waits and
 * forgetting forward.
 */
#include "platform/orm/loginthrottle.h"

#include <algorithm>

namespace orm {

namespace {

// Beyond this many entries a table forgets what is old (a count is kept
// for a quarter of an hour after the last failure), then, if it must, all.
constexpr qsizetype kMaxEntries = 10000;
constexpr std::chrono::minutes kForgetAfter{15};

// Lower-casing makes "Admin" and "admin" share one count.
QByteArray accountKey(const QString& account) { return account.toLower().toUtf8(); }

}  // namespace

std::chrono::milliseconds LoginThrottle::remaining(const QHash<QByteArray, Entry>& table, const QByteArray& key,
                                                   Clock::time_point t)
{
    auto it = table.constFind(key);
    if (it == table.constEnd() || it->waitUntil <= t)
        return std::chrono::milliseconds(0);
    // Rounds up, so a wait with a fraction of a millisecond left is never reported as zero, which
    // would allow a login.
    return std::chrono::ceil<std::chrono::milliseconds>(it->waitUntil - t);
}

std::chrono::milliseconds LoginThrottle::waitFor(const QByteArray& address, const QString& account) const
{
    std::lock_guard<std::mutex> l(mutex_);
    const auto t = now();
    // Takes the longer wait, so a login waits if either the address or the account is blocked.
    return std::max(remaining(addresses_, address, t), remaining(accounts_, accountKey(account), t));
}

void LoginThrottle::fail(QHash<QByteArray, Entry>& table, const QByteArray& key, Clock::time_point t)
{
    // Pruning happens only when a new key would push the table past the limit. Entries idle for
    // more than kForgetAfter go first, and the whole table is cleared if that frees nothing.
    if (table.size() >= kMaxEntries && !table.contains(key)) {
        table.removeIf([&](const auto& e) { return t - e.value().lastFailure > kForgetAfter; });
        if (table.size() >= kMaxEntries)
            table.clear();
    }
    Entry& e = table[key];
    // A count whose last failure is older than kForgetAfter starts again from zero.
    if (e.failures > 0 && t - e.lastFailure > kForgetAfter)
        e = Entry();
    ++e.failures;
    e.lastFailure = t;
    const int beyond = e.failures - kFreeFailures;
    if (beyond > 0) {
        // With 3 free failures the 4th failure waits 1 s, the 5th 2 s and the 6th 4 s; the 9th
        // would be 32 s and is capped at 30 s. Capping the shift at 16 keeps the product bounded.
        const auto wait = std::min<std::chrono::seconds>(kLongestWait, kFirstWait * (1LL << std::min(beyond - 1, 16)));
        e.waitUntil = t + wait;
    }
}

void LoginThrottle::noteFailure(const QByteArray& address, const QString& account)
{
    std::lock_guard<std::mutex> l(mutex_);
    const auto t = now();
    fail(addresses_, address, t);
    fail(accounts_, accountKey(account), t);
}

void LoginThrottle::noteSuccess(const QByteArray& address, const QString& account)
{
    std::lock_guard<std::mutex> l(mutex_);
    addresses_.remove(address);
    accounts_.remove(accountKey(account));
}

void LoginThrottle::advanceClockForTesting(std::chrono::milliseconds by)
{
    std::lock_guard<std::mutex> l(mutex_);
    skew_ += by;
}

}  // namespace orm
