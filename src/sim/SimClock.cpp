/*
 * Supplies machine time either from the steady clock plus an offset or from an atomic counter
 * moved by hand.
 */
#include "sim/SimClock.h"

namespace velmora::sim {

RealTimeClock::RealTimeClock(std::chrono::nanoseconds alreadyOn)
    : start_(std::chrono::steady_clock::now()), alreadyOn_(alreadyOn) {}

std::chrono::nanoseconds RealTimeClock::Now() const {
    return alreadyOn_ + std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now() - start_);
}

std::chrono::nanoseconds SteppedClock::Now() const {
    return std::chrono::nanoseconds(nowNs_.load());
}

void SteppedClock::Advance(std::chrono::nanoseconds step) {
    // Zero and negative steps are ignored, which keeps Now from ever going backwards.
    if (step.count() > 0) {
        nowNs_.fetch_add(step.count());
    }
}

} // namespace velmora::sim
