#pragma once

// The time the simulated machine runs on. The application gives it real time; tests give it a
// clock they step themselves, so a move that takes two seconds of machine time is checked in
// microseconds of test time and the same steps always give the same machine.

#include <atomic>
#include <chrono>

namespace velmora::sim {

class SimClock {
public:
    virtual ~SimClock() = default;
    // Machine time since the clock was created; never goes backwards.
    virtual std::chrono::nanoseconds Now() const = 0;
};

// Real time (steady clock) since construction, plus the time the machine had already been on.
class RealTimeClock final : public SimClock {
public:
    explicit RealTimeClock(std::chrono::nanoseconds alreadyOn = std::chrono::nanoseconds(0));
    std::chrono::nanoseconds Now() const override;

private:
    std::chrono::steady_clock::time_point start_;
    std::chrono::nanoseconds alreadyOn_;
};

// Time that moves only when Advance is called; safe to read and advance from any thread.
class SteppedClock final : public SimClock {
public:
    std::chrono::nanoseconds Now() const override;
    void Advance(std::chrono::nanoseconds step);

private:
    std::atomic<std::int64_t> nowNs_{0};
};

} // namespace velmora::sim
