#include "machine/polling/PeriodicTimer.h"

namespace velmora::machine {

PeriodicTimer::~PeriodicTimer() {
    Stop();
    Join();
}

bool PeriodicTimer::Start(Clock::duration period, Tick tick) {
    if (period <= Clock::duration::zero() || !tick) {
        return false;
    }
    const std::lock_guard lock(threadMutex_);
    if (running_.load() && !stopRequested_.load()) {
        return false;
    }
    JoinLocked();
    {
        const std::lock_guard wakeLock(wakeMutex_);
        stopRequested_.store(false);
    }
    ticks_.store(0);
    missed_.store(0);
    maxJitter_.store(0);
    running_.store(true);
    thread_ = std::thread([this, period, tick = std::move(tick)] { Run(period, tick); });
    return true;
}

void PeriodicTimer::Stop() {
    {
        // Under the wake lock, so the thread cannot miss the notification between its check of
        // the flag and its wait.
        const std::lock_guard lock(wakeMutex_);
        stopRequested_.store(true);
    }
    wake_.notify_all();
}

void PeriodicTimer::Join() {
    const std::lock_guard lock(threadMutex_);
    JoinLocked();
}

void PeriodicTimer::JoinLocked() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
        thread_.join();
    }
}

bool PeriodicTimer::SleepUntil(Clock::time_point deadline) {
    std::unique_lock lock(wakeMutex_);
    return !wake_.wait_until(lock, deadline, [this] { return stopRequested_.load(); });
}

void PeriodicTimer::Run(Clock::duration period, const Tick& tick) {
    Clock::time_point deadline = Clock::now() + period;
    while (SleepUntil(deadline)) {
        const Clock::duration late = Clock::now() - deadline;
        Clock::rep seen = maxJitter_.load();
        while (late.count() > seen && !maxJitter_.compare_exchange_weak(seen, late.count())) {
        }
        tick();
        ticks_.fetch_add(1);
        deadline += period;
        const Clock::time_point now = Clock::now();
        if (now > deadline) {
            // The tick overran: the next one runs at once, the deadlines wholly passed meanwhile
            // get none.
            const auto skipped = (now - deadline) / period;
            missed_.fetch_add(static_cast<std::uint64_t>(skipped));
            deadline += skipped * period;
        }
    }
    running_.store(false);
}

} // namespace velmora::machine
