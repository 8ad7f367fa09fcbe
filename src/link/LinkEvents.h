#pragma once

// The events of the link context: stop (auto-reset), link-down (manual-reset, created
// signalled) and exited (auto-reset), and the count of connections the link thread completed.
// One mutex and one condition variable serve them all, so the link thread can wait for "stop or
// link-down" in a single wait.

#include <chrono>
#include <condition_variable>
#include <cstdint>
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
    // The link thread completed a connection: the handshake was accepted and the connection
    // value is in place.
    void CountConnection();
    std::uint64_t Connections();

    // Waits up to timeout for the stop event; true when it was signalled (and consumes it).
    bool WaitStop(std::chrono::milliseconds timeout);
    // Waits without limit for stop or link-down; stop wins when both are signalled.
    Woken WaitStopOrLinkDown();
    // Waits up to timeout for the exited event; true when it was signalled (and consumes it).
    bool WaitExited(std::chrono::milliseconds timeout);
    // Waits up to timeout for a connection after the first `seen` ones; true when there is one.
    bool WaitConnectionAfter(std::uint64_t seen, std::chrono::milliseconds timeout);

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;
    bool linkDown_ = true;
    bool exited_ = false;
    std::uint64_t connections_ = 0;
};

} // namespace velmora::link
