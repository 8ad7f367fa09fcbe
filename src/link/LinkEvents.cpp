/*
 * Keeps the link's flags and connection count under one mutex and wakes waiters through one
 * condition variable. Signals change the state under the lock and notify after releasing it; waits
 * test their own condition, so a signal given before the wait starts is not lost.
 */
#include "link/LinkEvents.h"

namespace velmora::link {

void LinkEvents::SignalStop() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    // Waiters with different conditions share changed_, so all are woken; waking just one could
    // pick a thread waiting for something else.
    changed_.notify_all();
}

void LinkEvents::SignalLinkDown() {
    {
        const std::lock_guard lock(mutex_);
        linkDown_ = true;
    }
    changed_.notify_all();
}

void LinkEvents::ResetLinkDown() {
    const std::lock_guard lock(mutex_);
    linkDown_ = false;
}

bool LinkEvents::IsLinkDown() {
    const std::lock_guard lock(mutex_);
    return linkDown_;
}

void LinkEvents::SignalExited() {
    {
        const std::lock_guard lock(mutex_);
        exited_ = true;
    }
    changed_.notify_all();
}

void LinkEvents::CountConnection() {
    {
        const std::lock_guard lock(mutex_);
        ++connections_;
    }
    changed_.notify_all();
}

std::uint64_t LinkEvents::Connections() {
    const std::lock_guard lock(mutex_);
    return connections_;
}

bool LinkEvents::WaitStop(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, timeout, [this] { return stop_; })) {
        return false;
    }
    // Consumed under the same lock, so one signal releases one waiter.
    stop_ = false;
    return true;
}

LinkEvents::Woken LinkEvents::WaitStopOrLinkDown() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return stop_ || linkDown_; });
    if (stop_) {
        stop_ = false;
        return Woken::Stop;
    }
    // linkDown_ stays set until ResetLinkDown, so a repeated wait returns at once.
    return Woken::LinkDown;
}

bool LinkEvents::WaitExited(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, timeout, [this] { return exited_; })) {
        return false;
    }
    exited_ = false;
    return true;
}

bool LinkEvents::WaitConnectionAfter(std::uint64_t seen, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this, seen] { return connections_ > seen; });
}

} // namespace velmora::link
