#include "machine/polling/PeriodicTimer.h"

#include <algorithm>
#include <cmath>
#include <pthread.h>
#include <sched.h>

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace velmora::machine {

PeriodicTimer::~PeriodicTimer() {
    Stop();
    Join();
}

bool PeriodicTimer::Start(Clock::duration period, Tick tick, TimerPriority priority) {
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
    for (auto& bucket : lateness_) {
        bucket.store(0);
    }
    realTimeGranted_.store(false);
    running_.store(true);
    thread_ = std::thread(
        [this, period, tick = std::move(tick), priority] { Run(period, tick, priority); });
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

void PeriodicTimer::Run(Clock::duration period, const Tick& tick, TimerPriority priority) {
#ifdef __linux__
    // The kernel may otherwise defer each wake-up by up to 50 µs to batch timers, a fifth of
    // the lateness a 1 ms tick can afford. Applies to this thread only.
    prctl(PR_SET_TIMERSLACK, 1UL);
#endif
    if (priority == TimerPriority::RealTime) {
        // The lowest real-time level is enough to run before every normal thread; the kernel's
        // real-time throttling still leaves the others their share.
        sched_param param{};
        param.sched_priority = sched_get_priority_min(SCHED_FIFO);
        realTimeGranted_.store(pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0);
    }
    Clock::time_point deadline = Clock::now() + period;
    while (SleepUntil(deadline)) {
        CountLateness(Clock::now() - deadline);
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

void PeriodicTimer::CountLateness(Clock::duration late) {
    Clock::rep seen = maxJitter_.load();
    while (late.count() > seen && !maxJitter_.compare_exchange_weak(seen, late.count())) {
    }
    const auto steps =
        late <= Clock::duration::zero() ? 0 : (late - Clock::duration(1)) / kJitterStep;
    lateness_[static_cast<std::size_t>(std::min<Clock::rep>(steps, kJitterSteps))].fetch_add(1);
}

PeriodicTimer::Clock::duration PeriodicTimer::JitterPercentile(double fraction) const {
    std::array<std::uint64_t, kJitterSteps + 1> counts{};
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        counts[i] = lateness_[i].load();
        total += counts[i];
    }
    if (total == 0) {
        return Clock::duration::zero();
    }
    const auto wanted = static_cast<std::uint64_t>(
        std::ceil(std::clamp(fraction, 0.0, 1.0) * static_cast<double>(total)));
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i < kJitterSteps; ++i) {
        seen += counts[i];
        if (seen >= std::max<std::uint64_t>(wanted, 1)) {
            return kJitterStep * static_cast<Clock::rep>(i + 1);
        }
    }
    return MaxJitter();
}

} // namespace velmora::machine
