/*
 * Keeps trigger settings and turns elapsed time, encoder index marks and probe touches into queued
 * trigger records. Write stores the settings and starts the pulse schedule, and Advance then works
 * through that schedule up to the time it is given. Pulses, index marks and probe touches all end
 * in Latch, which updates the newest record, the count and the queue that Take drains. Nothing
 * latches until settings have been applied.
 */
#include "sim/TriggerUnit.h"

#include <algorithm>

namespace velmora::sim {
namespace {
using records::SyncAction;
using records::TriggerMode;
// Sources a generated pulse is reported from: every enabled signal except the encoder indexes
// and the probe, which trigger only when they are seen (enable bits 3 and 4 name nothing).
constexpr std::uint32_t kSeenBits =
    (0x3FU << TriggerUnit::kLinearIndexBit) | (1U << TriggerUnit::kProbeEnableBit) | (0x3U << 3);
constexpr std::uint32_t kSourceBits = 0x03FFFFFFU;
// A continuous trigger runs at the unit's fastest rate.
constexpr std::int64_t kContinuousPeriodNs = 1'000'000;
// Catch-up after a long pause is bounded: older pulses are dropped, as the FIFO would.
constexpr std::int64_t kMaxPulsesPerAdvance = 100'000;
} // namespace

void TriggerUnit::Write(const records::SyncSettings& settings, std::int64_t nowNs) {
    switch (static_cast<SyncAction>(settings.action)) {
    case SyncAction::ClearCount:
        // Settings, pulse schedule and queued records stay as they are, so a running trigger goes
        // on counting from zero.
        count_ = 0;
        return;
    case SyncAction::Disable:
        settings_ = settings;
        applied_ = false;
        return;
    case SyncAction::Apply:
        break;
    default:
        return;
    }
    settings_ = settings;
    applied_ = true;
    // The first pulse is due at the moment of applying, not one period later. Applying again
    // restarts the schedule from the new time.
    nextPulseNs_ = nowNs;
    switch (static_cast<TriggerMode>(settings.triggerMode)) {
    case TriggerMode::OneShot:
        pulsesLeft_ = 1;
        break;
    case TriggerMode::PeriodicCounted:
        pulsesLeft_ = settings.triggerCount;
        break;
    default:
        pulsesLeft_ = 0;
        break;
    }
}

void TriggerUnit::Advance(std::int64_t nowNs, const std::array<std::int32_t, 3>& positions,
                          const std::array<std::int32_t, 3>& encoders) {
    if (!applied_) {
        return;
    }
    const auto mode = static_cast<TriggerMode>(settings_.triggerMode);
    std::int64_t period = 0;
    bool counted = false;
    switch (mode) {
    case TriggerMode::None:
        return;
    case TriggerMode::OneShot:
        counted = true;
        period = kContinuousPeriodNs;
        break;
    case TriggerMode::Periodic:
        // Widened to 64 bits before the multiplication. A triggerPeriod of 5 gives 50 ns: applied
        // at 1000, Advance(1100) latches pulses at 1000, 1050 and 1100 and leaves 1150 as the
        // next.
        period = std::int64_t{settings_.triggerPeriod} * 10;
        break;
    case TriggerMode::PeriodicCounted:
        counted = true;
        period = std::int64_t{settings_.triggerPeriod} * 10;
        break;
    case TriggerMode::Continuous:
        period = kContinuousPeriodNs;
        break;
    }
    // A zero period would never move nextPulseNs_ past nowNs, and an uncounted loop would not end.
    if (period <= 0) {
        return;
    }
    const std::uint32_t source = settings_.enableMask & kSourceBits & ~kSeenBits;
    std::int64_t emitted = 0;
    while (nextPulseNs_ <= nowNs && (!counted || pulsesLeft_ > 0)) {
        if (emitted++ < kMaxPulsesPerAdvance) {
            // Each record carries its scheduled time, but pulses caught up in one call share the
            // positions passed in.
            Latch(source, nextPulseNs_, positions, encoders);
        }
        nextPulseNs_ += period;
        if (counted) {
            --pulsesLeft_;
        }
    }
}

void TriggerUnit::IndexPassed(std::size_t axis, std::int64_t nowNs,
                              const std::array<std::int32_t, 3>& positions,
                              const std::array<std::int32_t, 3>& encoders) {
    // Axis 1 tests bit 10, and the same bit is reported as the record's source.
    const std::uint32_t bit = 1U << (kLinearIndexBit + axis);
    if (applied_ && (settings_.enableMask & bit) != 0) {
        Latch(bit, nowNs, positions, encoders);
    }
}

void TriggerUnit::ProbeTouched(std::int64_t nowNs, const std::array<std::int32_t, 3>& positions,
                               const std::array<std::int32_t, 3>& encoders) {
    if (applied_ && (settings_.enableMask & (1U << kProbeEnableBit)) != 0) {
        Latch(1U << kProbeSourceBit, nowNs, positions, encoders);
    }
}

void TriggerUnit::Latch(std::uint32_t sourceMask, std::int64_t timeNs,
                        const std::array<std::int32_t, 3>& positions,
                        const std::array<std::int32_t, 3>& encoders) {
    records::TriggerRecord r;
    r.time = static_cast<std::uint64_t>(timeNs);
    r.sourceMask = sourceMask;
    r.position = positions;
    r.encoder = encoders;
    last_ = r;
    // Counts latched records, including those later pushed out of the queue; the 4097th unread
    // record removes the first.
    ++count_;
    queue_.push_back(r);
    if (queue_.size() > kQueueLimit) {
        queue_.pop_front();
    }
}

std::vector<records::TriggerRecord> TriggerUnit::Take(std::size_t maxCount) {
    // Limiting n to the queue size keeps the iterators below in range; an empty queue gives an
    // empty vector.
    const std::size_t n = std::min(maxCount, queue_.size());
    std::vector<records::TriggerRecord> out(queue_.begin(),
                                            queue_.begin() + static_cast<std::ptrdiff_t>(n));
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
    return out;
}

} // namespace velmora::sim
