#pragma once

#include <array>
#include <cstdint>

namespace velmora::machine {

enum class TripMode : std::uint8_t;

inline constexpr std::size_t kProbeTripBlockSize = 64;

// The probe trip block (records::ProbeTripBlock, 64 bytes) with the defaults of a trip mode,
// encoded as the motion limits and jog commands carry it.
std::array<std::uint8_t, kProbeTripBlockSize> ProbeTripBlockFor(TripMode mode);

} // namespace velmora::machine

namespace velmora::records {
struct SyncSettings;
}

namespace velmora::machine {

// The synchronization settings a probe trip mode writes: the settings as read, routed for probe
// triggering (SYNC latches, SYNC and HALT falling edges), reserved bytes kept as read.
records::SyncSettings ProbeTriggerSyncSettings(const records::SyncSettings& read);

} // namespace velmora::machine
