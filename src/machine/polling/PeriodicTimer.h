#pragma once

// A thread that calls a function at a fixed rate: the deadlines lie on a steady clock, one period
// apart from Start, and the thread sleeps until each one. A tick that overruns delays the next
// tick (it runs at once) and deadlines that passed entirely during it are skipped and counted as
// missed; the lateness of every tick against its deadline is kept as jitter. Stop and Join may
// be called from any thread, the tick function included (Join is then a no-op); Start from any
// thread but the tick function's own. The lateness of the ticks is also kept as a histogram
// (10 µs steps up to 2 ms), so its percentiles can be read while the timer runs or after.
// A timer whose ticks must not wait behind other programs (the 1 ms recorders) can ask for a
// real-time priority; it gets it where the system allows (root, CAP_SYS_NICE or an RLIMIT_RTPRIO
// from the user's limits) and otherwise runs at the normal priority.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace velmora::machine {

enum class TimerPriority { Normal, RealTime };

class PeriodicTimer {
public:
    using Clock = std::chrono::steady_clock;
    using Tick = std::function<void()>;

    PeriodicTimer() = default;
    ~PeriodicTimer();
    PeriodicTimer(const PeriodicTimer&) = delete;
    PeriodicTimer& operator=(const PeriodicTimer&) = delete;

    // Starts ticking every period (the first tick one period from now). False when already
    // running or period is not positive. A timer that was stopped is joined first, so a restart
    // waits for a tick still in progress.
    bool Start(Clock::duration period, Tick tick, TimerPriority priority = TimerPriority::Normal);
    // Asks the thread to end: no tick starts after this call; a tick in progress finishes.
    void Stop();
    // Waits until the thread has ended.
    void Join();

    bool Running() const { return running_.load(); }
    bool StopRequested() const { return stopRequested_.load(); }
    // Whether the running (or last) thread got the real-time priority it asked for.
    bool RealTimeGranted() const { return realTimeGranted_.load(); }
    // Counts since the last Start.
    std::uint64_t Ticks() const { return ticks_.load(); }
    std::uint64_t MissedTicks() const { return missed_.load(); }
    Clock::duration MaxJitter() const { return Clock::duration(maxJitter_.load()); }
    // The lateness that fraction (0..1) of the ticks since the last Start did not exceed, to
    // the histogram's 10 µs step (rounded up); MaxJitter beyond its 2 ms; zero before a tick.
    Clock::duration JitterPercentile(double fraction) const;

    static constexpr std::chrono::microseconds kJitterStep{10};
    static constexpr std::size_t kJitterSteps = 200;

private:
    void Run(Clock::duration period, const Tick& tick, TimerPriority priority);
    // Sleeps until deadline; false when a stop was asked for.
    bool SleepUntil(Clock::time_point deadline);
    void JoinLocked();
    void CountLateness(Clock::duration late);

    std::mutex threadMutex_; // guards thread_ (start and join)
    std::thread thread_;
    std::mutex wakeMutex_;
    std::condition_variable wake_;
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> running_{false};
    std::atomic<bool> realTimeGranted_{false};
    std::atomic<std::uint64_t> ticks_{0};
    std::atomic<std::uint64_t> missed_{0};
    std::atomic<Clock::rep> maxJitter_{0};
    // Ticks by lateness: bucket i holds lateness up to (i + 1) steps, the last one the rest.
    std::array<std::atomic<std::uint64_t>, kJitterSteps + 1> lateness_{};
};

} // namespace velmora::machine
