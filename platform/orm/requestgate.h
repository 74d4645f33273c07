#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace orm {

// How many of this process's own threads run a request at the same moment:
// about one per core, the others waiting their turn.
//
// Without it every calling thread ran its request at once, and with more
// running threads than cores the scheduler sliced them: a request that lost
// its core mid-way waited a whole round of the others' slices, so with 32
// calling threads the slowest hundredth took eight times as long as with 8
// while the throughput stayed the same (bench/bench_server,
// get_by_id/inprocess). Waiting for a turn costs the same on average but is
// bounded: a caller that finds every place taken sleeps, and a caller that
// has waited `patience` is handed the next place that frees, before anyone
// who came later. Until then a place that frees goes to whoever asks first
// (a running thread beats one that must be woken, which keeps the cores
// busy) and the first sleeper is woken to try.
//
// A turn that runs past `patience` (a long statement, a write waiting for a
// transaction, a thread the scheduler stopped) stops counting and the next
// caller goes in beside it: a long request holds no other caller, and a
// request that waits for another one can never wait for its own place. A
// thread that holds a turn and asks again (a request made while serving
// one) goes straight in. Thread-safe.
class RequestGate {
public:
    using Clock = std::chrono::steady_clock;

    // `places` below 1 lets every caller in at once.
    RequestGate(int places, Clock::duration patience);
    ~RequestGate();  // no turn may be out
    RequestGate(const RequestGate&) = delete;
    RequestGate& operator=(const RequestGate&) = delete;

    // A caller's turn, from its construction (which waits for it) to its
    // destruction. A null gate gives a turn that waits for nothing.
    class Turn {
    public:
        explicit Turn(RequestGate* gate);
        ~Turn();
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

    private:
        friend class RequestGate;
        RequestGate* gate_ = nullptr;         // null: went straight in
        const RequestGate* outer_ = nullptr;  // the gate this thread held before
        Clock::time_point since_;
        bool counted_ = false;  // under the gate's lock
    };

    int capacity() const;
    // Takes effect for the callers that come after it.
    void setCapacity(int places);
    // Turns that count at this moment, and callers waiting for one.
    int running() const;
    int waiting() const;

private:
    struct Waiter {
        explicit Waiter(Turn* t) : turn(t), since(Clock::now()) {}
        Turn* const turn;
        const Clock::time_point since;
        std::condition_variable wake;
        bool handed = false;  // given a place
        bool woken = false;   // told that a place is free
    };
    // False: the gate lets every caller in at once, and `t` does not count.
    bool enter(Turn* t);
    void leave(Turn* t);
    // Stops counting the turns that ran past the patience and passes the
    // free places on; under the lock. Answers when the next turn runs past it.
    Clock::time_point expire(Clock::time_point now);
    // Hands free places to the waiters that waited past the patience, in
    // order, and wakes the first of the others to try for one; under the lock.
    void passOn(Clock::time_point now);
    void admit(Turn* t, Clock::time_point now);
    bool full() const { return int(counted_.size()) >= places_; }

    int places_;
    const Clock::duration patience_;
    mutable std::mutex mutex_;
    std::vector<Turn*> counted_;    // the turns that count, oldest first
    std::deque<Waiter*> waiters_;  // in order of arrival
};

}  // namespace orm
