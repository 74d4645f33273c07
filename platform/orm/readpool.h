#pragma once

#include "platform/orm/connection.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace orm {

// Read connections to one database file, opened on demand the same way as
// its writer. Each serves one thread at a time: a caller leases one, runs its
// statements and hands it back (the lease's end), so readers run side by side
// and see committed rows only; SQLite's file locks (a rollback journal:
// readers hold SHARED while a statement runs, a commit waits for them) keep a
// reader from ever seeing a half-written page.
//
// There is a connection for every caller reading at the same moment, up to
// the capacity: with fewer connections than reading threads, a thread that
// the scheduler stopped while it held a connection kept every other caller
// queued behind it (32 client threads on 6 connections answered half as many
// requests as 8 threads did). Connections beyond the first few that stay
// idle for a minute are closed, so a burst leaves no lasting memory behind.
//
// The last free connection is kept for in-process callers, so the program's
// own window never queues behind remote reads. Callers that must wait queue
// in order of arrival, in-process ones first, and a connection handed back
// goes straight to the first one that may take it: waking every waiter for
// one connection made them all queue on the lock to find it gone, a convoy
// that grew with the number of client threads. A connection handed back
// wakes one waiter per free connection, and whoever comes first takes it (a
// thread that is running beats one that must be woken); a waiter that has
// waited past a short patience gets the connection handed to it instead, so
// that no caller waits long behind newcomers. pause() drains the pool and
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
    // Callers waiting in acquire() at this moment.
    int waiting() const;

private:
    // A caller in acquire() waiting for a connection.
    struct Waiter {
        explicit Waiter(bool in) : inProcess(in), since(std::chrono::steady_clock::now()) {}
        const bool inProcess;
        const std::chrono::steady_clock::time_point since;
        std::condition_variable handed;
        std::unique_ptr<Connection> given;  // an idle connection handed over
        bool mayOpen = false;               // or room to open one, counted already
        bool woken = false;                 // told to look for a free one
    };
    void giveBack(std::unique_ptr<Connection> c);
    // Takes an idle connection (the one handed back last); one must be there.
    std::unique_ptr<Connection> takeIdle();
    // Connections free beyond what a caller of this kind must leave.
    int freeFor(bool inProcess) const;
    // Hands what is free to the waiters that may take it, oldest first.
    void dispatch();

    const QString path_;
    DatabaseOptions options_;
    const int capacity_;
    mutable std::mutex mutex_;
    std::condition_variable drained_;  // pause(): every lease back
    struct Idle {
        std::unique_ptr<Connection> c;
        std::chrono::steady_clock::time_point since;
    };
    std::vector<Idle> idle_;  // the one handed back last at the end
    std::deque<Waiter*> waiters_;  // in order of arrival
    int opened_ = 0;  // idle, leased or being opened
    int leased_ = 0;  // leased or being opened
    int paused_ = 0;
};

}  // namespace orm
