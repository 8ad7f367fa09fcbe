/*
 * Runs a thread that aborts the process once an armed deadline passes. Arm and Disarm change the
 * deadline under the mutex that Watch holds whenever it is not waiting, and the destructor sets
 * the stop flag, wakes the thread and joins it.
 */
#include "soak/HangWatchdog.h"

#include <cstdio>
#include <cstdlib>

namespace velmora::soak {

HangWatchdog::HangWatchdog(std::chrono::seconds limit)
    : limit_(limit), thread_([this] { Watch(); }) {}

HangWatchdog::~HangWatchdog() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void HangWatchdog::Arm(std::string scenario) {
    {
        const std::lock_guard lock(mutex_);
        scenario_ = std::move(scenario);
        deadline_ = std::chrono::steady_clock::now() + limit_;
    }
    wake_.notify_all();
}

void HangWatchdog::Disarm() {
    const std::lock_guard lock(mutex_);
    deadline_.reset();
}

void HangWatchdog::Watch() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (!deadline_) {
            wake_.wait(lock);
            continue;
        }
        // Kept to compare after the wait, when the mutex was free: a deadline that was cleared or
        // moved meanwhile is no hang, and the loop starts over.
        const auto deadline = *deadline_;
        if (wake_.wait_until(lock, deadline) == std::cv_status::timeout && deadline_ &&
            *deadline_ == deadline) {
            // Nothing else can end a thread that hangs: report and stop the process.
            std::fprintf(stderr, "SOAK HANG: no end after %lld s in %s\n",
                         static_cast<long long>(limit_.count()), scenario_.c_str());
            std::fflush(stderr);
            std::abort();
        }
    }
}

} // namespace velmora::soak
