#pragma once

#include "platform/orm/connection.h"

#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace orm {

// A few read connections to one database file, opened on demand the same way
// as its writer. Each serves one thread at a time: a caller leases one, runs
// its statements and hands it back (the lease's end), so readers run side by
// side and see committed rows only; SQLite's file locks (a rollback journal:
// readers hold SHARED while a statement runs, a commit waits for them) keep a
// reader from ever seeing a half-written page.
//
// The last free connection is kept for in-process callers, so the program's
// own window never queues behind remote reads. pause() drains the pool and
// closes its connections, for work that needs the file to itself (a backup,
// a re-encipher, anything that reopens or replaces the file); resume() lets
// readers in again on connections opened afresh. Thread-safe.
class ReadPool {
public:
    class Lease {
    public:
        Lease() = default;
        ~Lease() { release(); }
        Lease(Lease&& o) noexcept : pool_(o.pool_), c_(std::move(o.c_)) { o.pool_ = nullptr; }
        Lease& operator=(Lease&& o) noexcept;
        explicit operator bool() const { return c_ != nullptr; }
        Connection& operator*() const { return *c_; }
        Connection* operator->() const { return c_.get(); }
        Connection* get() const { return c_.get(); }

    private:
        friend class ReadPool;
        void release();
        ReadPool* pool_ = nullptr;
        std::unique_ptr<Connection> c_;
    };

    ReadPool(QString path, DatabaseOptions options);
    ~ReadPool();  // no lease may be out
    ReadPool(const ReadPool&) = delete;
    ReadPool& operator=(const ReadPool&) = delete;

    int capacity() const { return capacity_; }
    // Waits, up to the options' busy timeout, for a free connection; an empty
    // lease with the reason in `error` when none came (paused too long, or the
    // file does not open).
    Lease acquire(bool inProcess, QString* error);
    // Pauses nest; each pause() is matched by one resume(). pause() returns
    // once every lease is back and every connection is closed. The caller
    // must hold no lease. resume() may hand new options (a new key) for the
    // connections opened after it.
    void pause();
    void resume(const DatabaseOptions* options = nullptr);

private:
    void giveBack(std::unique_ptr<Connection> c);

    const QString path_;
    DatabaseOptions options_;
    const int capacity_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::unique_ptr<Connection>> idle_;
    int opened_ = 0;  // idle, leased or being opened
    int leased_ = 0;  // leased or being opened
    int paused_ = 0;
    int waiting_ = 0;  // in acquire() or pause()
};

}  // namespace orm
