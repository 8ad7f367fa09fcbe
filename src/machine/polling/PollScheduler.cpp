/*
 * Gives each poll set its own timer thread and lets callers replace, remove or pause sets without
 * waiting for an exchange in progress. mutex_ guards the sets, while the steps run outside it on
 * the timers' threads. A timer no longer wanted is stopped and parked in retired_, and a later
 * call destroys it once its thread has finished.
 */
#include "machine/polling/PollScheduler.h"

#include <algorithm>

namespace velmora::machine {

PollScheduler::~PollScheduler() {
    std::vector<std::unique_ptr<PeriodicTimer>> timers;
    {
        const std::lock_guard lock(mutex_);
        for (auto& [owner, set] : sets_) {
            if (set.timer) {
                // Every timer is stopped before the first is joined, so their last steps finish
                // side by side. The joins wait until the lock is released, so a step that calls
                // the scheduler can still get mutex_.
                set.timer->Stop();
                timers.push_back(std::move(set.timer));
            }
        }
        sets_.clear();
        std::move(retired_.begin(), retired_.end(), std::back_inserter(timers));
        retired_.clear();
    }
    // Each timer joins its thread as it dies.
    timers.clear();
}

void PollScheduler::Start(PollSet& set) {
    set.timer = std::make_unique<PeriodicTimer>();
    // The tick may hold this raw pointer because the timer joins its thread before it is gone.
    PeriodicTimer* timer = set.timer.get();
    // The tick shares the step list, so it stays valid after the set is replaced or removed.
    set.timer->Start(set.period, [timer, steps = set.steps] {
        for (const Step& step : *steps) {
            if (timer->StopRequested()) {
                return;
            }
            step();
        }
    });
}

void PollScheduler::RetireLocked(PollSet& set) {
    if (set.timer) {
        set.timer->Stop();
        retired_.push_back(std::move(set.timer));
    }
}

// A step that removes its own set still counts as running here, so its timer is not destroyed from
// its own thread.
void PollScheduler::ReapLocked() {
    // A finished thread joins at once; one still in a tick is kept for a later call.
    std::erase_if(retired_,
                  [](const std::unique_ptr<PeriodicTimer>& timer) { return !timer->Running(); });
}

void PollScheduler::SetPollSet(const std::string& owner, std::chrono::milliseconds period,
                               std::vector<Step> steps) {
    // Decided before locking, because RemovePollSet takes mutex_ itself and the mutex is not
    // recursive.
    if (steps.empty() || period <= std::chrono::milliseconds::zero()) {
        RemovePollSet(owner);
        return;
    }
    const std::lock_guard lock(mutex_);
    ReapLocked();
    PollSet& set = sets_[owner];
    RetireLocked(set);
    set.period = period;
    set.steps = std::make_shared<const std::vector<Step>>(std::move(steps));
    Start(set);
}

void PollScheduler::RemovePollSet(const std::string& owner) {
    const std::lock_guard lock(mutex_);
    const auto found = sets_.find(owner);
    if (found != sets_.end()) {
        RetireLocked(found->second);
        sets_.erase(found);
    }
    ReapLocked();
}

bool PollScheduler::HasPollSet(const std::string& owner) const {
    const std::lock_guard lock(mutex_);
    return sets_.count(owner) != 0;
}

void PollScheduler::Pause() {
    const std::lock_guard lock(mutex_);
    paused_ = true;
    for (auto& [owner, set] : sets_) {
        RetireLocked(set);
    }
    ReapLocked();
}

void PollScheduler::Resume() {
    const std::lock_guard lock(mutex_);
    paused_ = false;
    ReapLocked();
    for (auto& [owner, set] : sets_) {
        // A set registered during the pause already has its timer and keeps ticking undisturbed.
        if (!set.timer) {
            Start(set);
        }
    }
}

bool PollScheduler::Paused() const {
    const std::lock_guard lock(mutex_);
    return paused_;
}

} // namespace velmora::machine
