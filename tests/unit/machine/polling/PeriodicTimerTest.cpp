// The periodic timer on its real thread: it ticks, counts the deadlines an overrunning tick
// swallows, stops and joins from any thread (its own tick included) and starts again.

#include "machine/polling/PeriodicTimer.h"

#include "PollingTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <thread>

namespace velmora::machine {
namespace {

using namespace std::chrono_literals;
using test::WaitUntil;

TEST(PeriodicTimerTest, TicksUntilStoppedAndNotAfterJoin) {
    PeriodicTimer timer;
    std::atomic<int> ticks{0};
    ASSERT_TRUE(timer.Start(1ms, [&] { ++ticks; }));
    EXPECT_TRUE(timer.Running());
    EXPECT_FALSE(timer.Start(1ms, [] {})) << "already running";
    ASSERT_TRUE(WaitUntil([&] { return ticks.load() >= 5; }));
    timer.Stop();
    timer.Join();
    EXPECT_FALSE(timer.Running());
    const int seen = ticks.load();
    EXPECT_EQ(timer.Ticks(), static_cast<std::uint64_t>(seen));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(ticks.load(), seen);
}

// Whether this process may give a thread the lowest real-time priority, asked of a thread of its
// own.
bool SystemAllowsRealTime() {
    bool allowed = false;
    std::thread probe([&allowed] {
        sched_param param{};
        param.sched_priority = sched_get_priority_min(SCHED_FIFO);
        allowed = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
    });
    probe.join();
    return allowed;
}

TEST(PeriodicTimerTest, ARealTimeTimerTicksWhetherOrNotTheSystemGrantsThePriority) {
    PeriodicTimer timer;
    std::atomic<int> ticks{0};
    std::atomic<int> policy{-1};
    ASSERT_TRUE(timer.Start(
        1ms,
        [&] {
            sched_param param{};
            int current = 0;
            pthread_getschedparam(pthread_self(), &current, &param);
            policy.store(current);
            ++ticks;
        },
        TimerPriority::RealTime));
    ASSERT_TRUE(WaitUntil([&] { return ticks.load() >= 3; }));
    timer.Stop();
    timer.Join();
    const bool allowed = SystemAllowsRealTime();
    EXPECT_EQ(timer.RealTimeGranted(), allowed);
    EXPECT_EQ(policy.load(), allowed ? SCHED_FIFO : SCHED_OTHER);

    // A normal timer afterwards is normal again.
    ASSERT_TRUE(timer.Start(1ms, [&] { ++ticks; }));
    timer.Stop();
    timer.Join();
    EXPECT_FALSE(timer.RealTimeGranted());
}

TEST(PeriodicTimerTest, RefusesAPeriodThatIsNotPositiveOrNoTick) {
    PeriodicTimer timer;
    EXPECT_FALSE(timer.Start(0ms, [] {}));
    EXPECT_FALSE(timer.Start(-1ms, [] {}));
    EXPECT_FALSE(timer.Start(1ms, {}));
    EXPECT_FALSE(timer.Running());
}

TEST(PeriodicTimerTest, AnOverrunningTickCountsTheDeadlinesItSwallowed) {
    PeriodicTimer timer;
    std::atomic<int> ticks{0};
    // Each tick outlasts several periods: the deadlines that pass meanwhile get no tick.
    ASSERT_TRUE(timer.Start(2ms, [&] {
        std::this_thread::sleep_for(15ms);
        ++ticks;
    }));
    ASSERT_TRUE(WaitUntil([&] { return ticks.load() >= 3; }));
    timer.Stop();
    timer.Join();
    EXPECT_GE(timer.MissedTicks(), 2U * (timer.Ticks() - 1));
    EXPECT_GT(timer.MaxJitter().count(), 0);
    // The histogram's percentiles rise with the fraction and the whole of it covers the worst.
    const auto median = timer.JitterPercentile(0.5);
    const auto all = timer.JitterPercentile(1.0);
    EXPECT_GT(median.count(), 0);
    EXPECT_LE(median, all);
    EXPECT_GE(all, timer.MaxJitter());
}

TEST(PeriodicTimerTest, NoLatenessBeforeTheFirstTick) {
    PeriodicTimer timer;
    ASSERT_TRUE(timer.Start(std::chrono::hours(1), [] {}));
    EXPECT_EQ(timer.JitterPercentile(0.99), PeriodicTimer::Clock::duration::zero());
    timer.Stop();
    timer.Join();
}

TEST(PeriodicTimerTest, StopAndJoinFromOtherThreadsWhileATickRuns) {
    PeriodicTimer timer;
    test::Gate gate;
    ASSERT_TRUE(timer.Start(1ms, [&] { gate.Arrive(); }));
    ASSERT_TRUE(gate.WaitArrived(1));
    std::atomic<bool> stopAsked{false};
    std::thread stopper([&] {
        timer.Stop();
        stopAsked.store(true);
        timer.Join();
    });
    std::thread joiner([&] { timer.Join(); });
    // The tick is let go only once Stop was asked: otherwise a second tick could rightly start.
    const bool asked = WaitUntil([&] { return stopAsked.load(); });
    gate.Open();
    EXPECT_TRUE(asked);
    stopper.join();
    joiner.join();
    timer.Join();
    EXPECT_FALSE(timer.Running());
    EXPECT_EQ(timer.Ticks(), 1U) << "no tick starts after Stop";
}

TEST(PeriodicTimerTest, TheTickMayStopItsOwnTimer) {
    PeriodicTimer timer;
    std::atomic<int> ticks{0};
    ASSERT_TRUE(timer.Start(1ms, [&] {
        ++ticks;
        timer.Stop();
        timer.Join(); // its own thread: returns at once
    }));
    ASSERT_TRUE(WaitUntil([&] { return !timer.Running(); }));
    timer.Join();
    EXPECT_EQ(ticks.load(), 1);
}

TEST(PeriodicTimerTest, StartsAgainAfterAStopWithFreshCounts) {
    PeriodicTimer timer;
    std::atomic<int> first{0};
    std::atomic<int> second{0};
    ASSERT_TRUE(timer.Start(1ms, [&] { ++first; }));
    ASSERT_TRUE(WaitUntil([&] { return first.load() >= 3; }));
    timer.Stop();
    // Restarting right after Stop waits for the old thread, then ticks the new function.
    ASSERT_TRUE(timer.Start(1ms, [&] { ++second; }));
    const int firstTotal = first.load();
    ASSERT_TRUE(WaitUntil([&] { return second.load() >= 3; }));
    EXPECT_EQ(first.load(), firstTotal);
    EXPECT_LE(timer.Ticks(), static_cast<std::uint64_t>(second.load()));
    timer.Stop();
    timer.Join();
}

} // namespace
} // namespace velmora::machine
