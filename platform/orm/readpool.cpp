#include "platform/orm/readpool.h"

#include <sqlite3.h>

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

ReadPool::Lease ReadPool::acquire(bool inProcess, QString* error)
{
    std::unique_lock<std::mutex> l(mutex_);
    // Remote callers leave the last connection for in-process ones.
    const int reserve = inProcess || capacity_ < 2 ? 0 : 1;
    auto available = [&] { return paused_ == 0 && int(idle_.size()) + (capacity_ - opened_) > reserve; };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.busyTimeoutMs);
    ++waiting_;
    const bool came = changed_.wait_until(l, deadline, available);
    --waiting_;
    if (!came) {
        if (error)
            *error = paused_ ? QStringLiteral("the database is in maintenance; try again")
                             : QStringLiteral("every read connection is busy; try again");
        return {};
    }
    Lease lease;
    lease.pool_ = this;
    ++leased_;
    if (!idle_.empty()) {
        lease.c_ = std::move(idle_.back());
        idle_.pop_back();
        return lease;
    }
    ++opened_;
    const DatabaseOptions options = options_;
    l.unlock();
    auto c = std::make_unique<Connection>();
    QString why;
    if (!c->open(path_, options, Connection::Role::Reader, &why)) {
        l.lock();
        --opened_;
        --leased_;
        changed_.notify_all();
        lease.pool_ = nullptr;
        if (error)
            *error = why;
        return {};
    }
    lease.c_ = std::move(c);
    return lease;
}

void ReadPool::giveBack(std::unique_ptr<Connection> c)
{
    std::lock_guard<std::mutex> l(mutex_);
    --leased_;
    if (paused_) {
        // Closed now: the file may change or be replaced before the pool resumes.
        c.reset();
        --opened_;
    } else {
        idle_.push_back(std::move(c));
    }
    if (waiting_ > 0)
        changed_.notify_all();
}

void ReadPool::pause()
{
    std::unique_lock<std::mutex> l(mutex_);
    ++paused_;
    ++waiting_;
    changed_.wait(l, [&] { return leased_ == 0; });
    --waiting_;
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
    changed_.notify_all();
}

}  // namespace orm
