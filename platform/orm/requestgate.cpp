#include "platform/orm/requestgate.h"

#include <algorithm>

namespace orm {

namespace {

// The gate whose turn this thread holds, if any.
thread_local const RequestGate* tHeld = nullptr;

}  // namespace

RequestGate::RequestGate(int places, Clock::duration patience) : places_(places), patience_(patience) {}

RequestGate::~RequestGate() = default;

RequestGate::Turn::Turn(RequestGate* gate)
{
    if (!gate || tHeld == gate || !gate->enter(this))
        return;
    gate_ = gate;
    outer_ = tHeld;
    tHeld = gate;
}

RequestGate::Turn::~Turn()
{
    if (!gate_)
        return;
    tHeld = outer_;
    gate_->leave(this);
}

void RequestGate::admit(Turn* t, Clock::time_point now)
{
    t->since_ = now;
    t->counted_ = true;
    counted_.push_back(t);
}

RequestGate::Clock::time_point RequestGate::expire(Clock::time_point now)
{
    // Admitted in order, so the oldest turns are the first ones.
    auto late = counted_.begin();
    while (late != counted_.end() && now - (*late)->since_ >= patience_) {
        (*late)->counted_ = false;
        ++late;
    }
    counted_.erase(counted_.begin(), late);
    passOn(now);
    return counted_.empty() ? Clock::time_point::max() : counted_.front()->since_ + patience_;
}

void RequestGate::passOn(Clock::time_point now)
{
    while (!full() && !waiters_.empty()) {
        Waiter* w = waiters_.front();
        if (now - w->since < patience_) {
            if (!w->woken) {
                w->woken = true;
                w->wake.notify_one();
            }
            return;
        }
        waiters_.pop_front();
        admit(w->turn, now);
        w->handed = true;
        // Under the lock: the waiter's record lives on its stack and is
        // gone as soon as it sees `handed`.
        w->wake.notify_one();
    }
}

bool RequestGate::enter(Turn* t)
{
    std::unique_lock<std::mutex> l(mutex_);
    if (places_ < 1)
        return false;
    expire(Clock::now());
    if (!full()) {
        admit(t, Clock::now());
        return true;
    }
    Waiter w(t);
    waiters_.push_back(&w);
    for (;;) {
        if (w.handed)
            return true;
        if (!full()) {
            waiters_.erase(std::find(waiters_.begin(), waiters_.end(), &w));
            admit(t, Clock::now());
            return true;
        }
        w.woken = false;  // someone running came first
        const Clock::time_point due = w.since + patience_;
        if (Clock::now() < due) {
            w.wake.wait_until(l, due);
            continue;
        }
        // Past the patience: handed the next place that frees. The turns
        // that run see a late one as they come and go; a waiter looks for
        // itself only when nobody does (every turn is a long one), a
        // patience later, so that the waiters do not all wake at once.
        const Clock::time_point next = expire(Clock::now());
        if (w.handed)
            return true;
        if (next == Clock::time_point::max())
            w.wake.wait(l);
        else
            w.wake.wait_until(l, next + patience_);
    }
}

void RequestGate::leave(Turn* t)
{
    std::lock_guard<std::mutex> l(mutex_);
    if (t->counted_) {
        counted_.erase(std::find(counted_.begin(), counted_.end(), t));
        t->counted_ = false;
    }
    expire(Clock::now());
}

int RequestGate::capacity() const
{
    std::lock_guard<std::mutex> l(mutex_);
    return places_;
}

void RequestGate::setCapacity(int places)
{
    std::lock_guard<std::mutex> l(mutex_);
    places_ = places;
    // An opened gate lets in at once whoever waits; they count until they leave.
    while (places_ < 1 && !waiters_.empty()) {
        Waiter* w = waiters_.front();
        waiters_.pop_front();
        admit(w->turn, Clock::now());
        w->handed = true;
        w->wake.notify_one();
    }
    expire(Clock::now());
}

int RequestGate::running() const
{
    std::lock_guard<std::mutex> l(mutex_);
    return int(counted_.size());
}

int RequestGate::waiting() const
{
    std::lock_guard<std::mutex> l(mutex_);
    return int(waiters_.size());
}

}  // namespace orm
