#pragma once

// The waits of an upgrade (2000 ms before the first status read, 10 ms between polls) go
// through this, so that a test can run them on a simulated controller's stepped clock.

#include <chrono>

namespace velmora::firmware {

class UpgradeSleeper {
public:
    virtual ~UpgradeSleeper() = default;
    virtual void SleepFor(std::chrono::milliseconds duration) = 0;
};

// Sleeps the calling thread.
class ThreadSleeper final : public UpgradeSleeper {
public:
    void SleepFor(std::chrono::milliseconds duration) override;
};

} // namespace velmora::firmware
