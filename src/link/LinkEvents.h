#pragma once

// The events of the link context: stop (auto-reset), link-down (manual-reset, created
// signalled) and exited (auto-reset). One mutex and one condition variable serve all three, so
// the link thread can wait for "stop or link-down" in a single wait.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace velmora::link {

class LinkEvents {
public:
    enum class Woken { Stop, LinkDown, TimedOut };

    void SignalStop();
    void SignalLinkDown();
    void ResetLinkDown();
    bool IsLinkDown();
    void SignalExited();

    // Waits up to timeout for the stop event; true when it was signalled (and consumes it).
    bool WaitStop(std::chrono::milliseconds timeout);
    // Waits without limit for stop or link-down; stop wins when both are signalled.
    Woken WaitStopOrLinkDown();
    // Waits up to timeout for the exited event; true when it was signalled (and consumes it).
    bool WaitExited(std::chrono::milliseconds timeout);

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;
    bool linkDown_ = true;
    bool exited_ = false;
};

} // namespace velmora::link
