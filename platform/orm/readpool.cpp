#include "platform/orm/readpool.h"

#include <sqlite3.h>

#include <algorithm>

namespace orm {

ReadPool::Lease& ReadPool::Lease::operator=(Lease&& o) noexcept
{
    if (this != &o) {
        release();
        pool_ = o.pool_;
        c_ = std::move(o.c_);
        o.pool_ = nullptr;
    }
    return *this;
}

void ReadPool::Lease::release()
{
    if (pool_ && c_)
        pool_->giveBack(std::move(c_));
    pool_ = nullptr;
}

ReadPool::ReadPool(QString path, DatabaseOptions options)
    : path_(std::move(path)), options_(std::move(options)), capacity_(std::max(0, options_.readConnections)) {}

ReadPool::~ReadPool()
{
    std::lock_guard<std::mutex> l(mutex_);
    idle_.clear();
}

int ReadPool::freeFor(bool inProcess) const
{
    // Remote callers leave the last connection for in-process ones.
    const int reserve = inProcess || capacity_ < 2 ? 0 : 1;
    return paused_ ? 0 : int(idle_.size()) + (capacity_ - opened_) - reserve;
}

void ReadPool::dispatch()
{
    // How long a waiter lets newcomers go first.
    constexpr auto kPatience = std::chrono::milliseconds(2);
    const auto now = std::chrono::steady_clock::now();
    for (bool inProcess : {true, false}) {
        int free = freeFor(inProcess);
        for (auto it = waiters_.begin(); it != waiters_.end() && free > 0;) {
            Waiter* w = *it;
            if (w->inProcess != inProcess) {
                ++it;
                continue;
            }
            if (now - w->since < kPatience) {
                if (!w->woken) {
                    w->woken = true;
                    w->handed.notify_one();
                }
                --free;
                ++it;
                continue;
            }
            ++leased_;
            --free;
            if (!idle_.empty()) {
                w->given = takeIdle();
            } else {
                ++opened_;
                w->mayOpen = true;
            }
            it = waiters_.erase(it);
            w->handed.notify_one();
        }
    }
}

ReadPool::Lease ReadPool::acquire(bool inProcess, QString* error)
{
    std::unique_lock<std::mutex> l(mutex_);
    Lease lease;
    lease.pool_ = this;
    // Whatever is free was handed to the waiters that may take it: what is
    // left this caller may take at once.
    if (freeFor(inProcess) > 0) {
        ++leased_;
        if (!idle_.empty()) {
            lease.c_ = takeIdle();
            return lease;
        }
        ++opened_;
    } else {
        Waiter w(inProcess);
        waiters_.push_back(&w);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.busyTimeoutMs);
        const bool came = w.handed.wait_until(l, deadline, [&] {
            if (w.given || w.mayOpen)
                return true;
            if (w.woken && freeFor(inProcess) > 0)
                return true;
            w.woken = false;  // someone running came first
            return false;
        });
        if (!w.given && !w.mayOpen)
            waiters_.erase(std::find(waiters_.begin(), waiters_.end(), &w));
        if (!came) {
            if (error)
                *error = paused_ ? QStringLiteral("the database is in maintenance; try again")
                                 : QStringLiteral("every read connection is busy; try again");
            return {};
        }
        if (w.given) {
            lease.c_ = std::move(w.given);
            return lease;
        }
        if (!w.mayOpen) {
            // Woken to a free one: taken as a newcomer takes it.
            ++leased_;
            if (!idle_.empty()) {
                lease.c_ = takeIdle();
                return lease;
            }
            ++opened_;
        }
    }
    // Room for one more connection, counted as opened and leased.
    const DatabaseOptions options = options_;
    l.unlock();
    auto c = std::make_unique<Connection>();
    QString why;
    if (!c->open(path_, options, Connection::Role::Reader, &why)) {
        l.lock();
        --opened_;
        --leased_;
        drained_.notify_all();
        dispatch();
        lease.pool_ = nullptr;
        if (error)
            *error = why;
        return {};
    }
    lease.c_ = std::move(c);
    return lease;
}

int ReadPool::waiting() const
{
    std::lock_guard<std::mutex> l(mutex_);
    return int(waiters_.size());
}

std::unique_ptr<Connection> ReadPool::takeIdle()
{
    std::unique_ptr<Connection> c = std::move(idle_.back().c);
    idle_.pop_back();
    return c;
}

void ReadPool::giveBack(std::unique_ptr<Connection> c)
{
    // How many connections stay open however long they idle, and how long
    // the others may.
    constexpr size_t kKept = 6;
    constexpr auto kIdleLife = std::chrono::seconds(60);
    std::lock_guard<std::mutex> l(mutex_);
    --leased_;
    if (paused_) {
        // Closed now: the file may change or be replaced before the pool
        // resumes, as soon as pause() sees the last lease back.
        c.reset();
        --opened_;
        drained_.notify_all();
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    idle_.push_back({std::move(c), now});
    dispatch();
    // The connection used least lately is the first one; it is taken last.
    // Closed under the lock, so that pause() never returns before it is.
    if (idle_.size() > kKept && now - idle_.front().since > kIdleLife) {
        idle_.erase(idle_.begin());
        --opened_;
    }
}

void ReadPool::pause()
{
    std::unique_lock<std::mutex> l(mutex_);
    ++paused_;
    drained_.wait(l, [&] { return leased_ == 0; });
    opened_ -= int(idle_.size());
    idle_.clear();
}

void ReadPool::resume(const DatabaseOptions* options)
{
    std::lock_guard<std::mutex> l(mutex_);
    if (options)
        options_ = *options;
    if (paused_ > 0)
        --paused_;
    dispatch();
}

}  // namespace orm
