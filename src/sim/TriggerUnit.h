#pragma once

// The synchronization and trigger unit: holds the settings record, and while the settings are
// applied latches a trigger record (time and positions) for every generated pulse (one shot,
// periodic at the set frequency, counted, continuous), for every encoder index the enabled
// encoder signals see and for every probe touch. Records queue for 13/10; the newest one and
// the count go into the status.
//
// The enable mask and a record's source mask share their bits but for the probe: SYNC (PROBE)
// is enable bit 2 and source bit 4 (PROBE_SYNC; source bits 2 and 3 are the white-light and
// laser sync inputs, which are enabled through the channels). A generated pulse names every
// enabled signal but the encoder indexes and the probe, which latch only when they fire.

#include "link/records/SyncSettings.h"
#include "link/records/TriggerRecord.h"

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

namespace velmora::sim {

class TriggerUnit {
public:
    // Unread records beyond this are dropped, oldest first, as the controller's FIFO does.
    static constexpr std::size_t kQueueLimit = 4096;
    // Enable and source bit of the linear encoder index of axis 0 (X); Y and Z follow.
    static constexpr unsigned kLinearIndexBit = 9;
    // Enable bit of SYNC (PROBE) and source bit of the records it latches (PROBE_SYNC).
    static constexpr unsigned kProbeEnableBit = 2;
    static constexpr unsigned kProbeSourceBit = 4;

    const records::SyncSettings& Settings() const { return settings_; }
    // Acts on the record's action word: apply, disable or clear the count.
    void Write(const records::SyncSettings& settings, std::int64_t nowNs);

    // Generates the pulses due up to nowNs, latching positions.
    void Advance(std::int64_t nowNs, const std::array<std::int32_t, 3>& positions,
                 const std::array<std::int32_t, 3>& encoders);
    // An encoder index mark crossed on axis.
    void IndexPassed(std::size_t axis, std::int64_t nowNs,
                     const std::array<std::int32_t, 3>& positions,
                     const std::array<std::int32_t, 3>& encoders);

    // The touch probe tripped.
    void ProbeTouched(std::int64_t nowNs, const std::array<std::int32_t, 3>& positions,
                      const std::array<std::int32_t, 3>& encoders);

    // Up to maxCount queued records, oldest first, removed from the queue.
    std::vector<records::TriggerRecord> Take(std::size_t maxCount);
    const records::TriggerRecord& Last() const { return last_; }
    std::uint32_t Count() const { return count_; }
    bool Applied() const { return applied_; }

private:
    void Latch(std::uint32_t sourceMask, std::int64_t timeNs,
               const std::array<std::int32_t, 3>& positions,
               const std::array<std::int32_t, 3>& encoders);

    records::SyncSettings settings_;
    bool applied_ = false;
    std::int64_t nextPulseNs_ = 0;
    std::uint32_t pulsesLeft_ = 0; // for counted and one-shot modes
    std::deque<records::TriggerRecord> queue_;
    records::TriggerRecord last_;
    std::uint32_t count_ = 0;
};

} // namespace velmora::sim
