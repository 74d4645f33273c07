#include "platform/orm/requestgate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <thread>
#include <vector>

using orm::RequestGate;
using namespace std::chrono_literals;

namespace {

// Counts the turns inside at once.
struct Inside {
    std::atomic<int> now{0};
    std::atomic<int> most{0};
    void enter()
    {
        const int n = ++now;
        int seen = most.load();
        while (n > seen && !most.compare_exchange_weak(seen, n)) {}
    }
    void leave() { --now; }
};

}  // namespace

// Many short turns: never more inside than the places, and everyone gets in.
TEST(RequestGate, ShortTurnsRunNoMoreThanThePlacesAtOnce)
{
    RequestGate gate(2, 1s);
    Inside inside;
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                const RequestGate::Turn turn(&gate);
                inside.enter();
                std::this_thread::sleep_for(20us);
                inside.leave();
                ++done;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(done.load(), 6 * 200);
    EXPECT_LE(inside.most.load(), 2);
    EXPECT_EQ(gate.running(), 0);
    EXPECT_EQ(gate.waiting(), 0);
}

// What must never wait for a place: a turn that runs long does not hold the
// others, a thread inside asks again (a request made while serving one), a
// gate that was opened, and a caller with no gate.
TEST(RequestGate, WhatDoesNotWaitForAPlace)
{
    struct Case {
        const char* name;
        std::function<bool(RequestGate&)> run;  // whether the second caller got in while the first was inside
    };
    const auto secondGetsIn = [](RequestGate& gate, const std::function<void()>& beforeSecond,
                                 RequestGate* secondGate) {
        std::promise<void> firstIn;
        std::promise<void> release;
        auto first = std::async(std::launch::async, [&] {
            const RequestGate::Turn turn(&gate);
            firstIn.set_value();
            release.get_future().wait();
        });
        firstIn.get_future().wait();
        beforeSecond();
        auto second = std::async(std::launch::async, [&] { const RequestGate::Turn turn(secondGate); });
        const bool in = second.wait_for(5s) == std::future_status::ready;
        release.set_value();
        first.get();
        second.get();
        return in;
    };
    const Case cases[] = {
        {"long turn", [&](RequestGate& g) { return secondGetsIn(g, [] {}, &g); }},
        {"opened gate", [&](RequestGate& g) { return secondGetsIn(g, [&] { g.setCapacity(0); }, &g); }},
        {"no gate", [&](RequestGate& g) { return secondGetsIn(g, [] {}, nullptr); }},
        {"asks again", [](RequestGate& g) {
             const RequestGate::Turn outer(&g);
             const RequestGate::Turn inner(&g);
             return g.running() == 1;
         }},
    };
    for (const Case& c : cases) {
        RequestGate gate(1, 50ms);
        EXPECT_TRUE(c.run(gate)) << c.name;
        EXPECT_EQ(gate.running(), 0) << c.name;
        EXPECT_EQ(gate.waiting(), 0) << c.name;
    }
}

// A caller that finds the place taken waits, and is let in once it frees.
TEST(RequestGate, ACallerWaitsWhileTheOnlyPlaceIsTaken)
{
    RequestGate gate(1, 10s);
    std::optional<RequestGate::Turn> first;
    first.emplace(&gate);
    auto second = std::async(std::launch::async, [&] { const RequestGate::Turn turn(&gate); });
    EXPECT_EQ(second.wait_for(100ms), std::future_status::timeout);
    EXPECT_EQ(gate.waiting(), 1);
    first.reset();
    EXPECT_EQ(second.wait_for(5s), std::future_status::ready);
}

// Threads that come back for another turn at once, always running, never
// keep out a caller that had to sleep: once it waited the patience it is
// handed the next place that frees.
TEST(RequestGate, ACallerThatWaitedIsNotKeptOutByThreadsComingBack)
{
    RequestGate gate(1, 20ms);
    std::atomic<bool> stop{false};
    std::vector<std::thread> busy;
    for (int t = 0; t < 3; ++t)
        busy.emplace_back([&] {
            while (!stop) {
                const RequestGate::Turn turn(&gate);
                std::this_thread::sleep_for(200us);
            }
        });
    std::this_thread::sleep_for(5ms);
    auto late = std::async(std::launch::async, [&] { const RequestGate::Turn turn(&gate); });
    const bool in = late.wait_for(5s) == std::future_status::ready;
    stop = true;
    for (std::thread& t : busy)
        t.join();
    EXPECT_TRUE(in);
}
