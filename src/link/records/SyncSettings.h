#pragma once

// The 64-byte synchronization settings record of 12/30 and 12/31: which signals latch trigger
// records, how signals are routed between the LB and ZB boards, and the trigger generator.

#include "link/records/ByteCodec.h"

#include <array>
#include <cstdint>

namespace velmora::records {

enum class TriggerMode : std::uint16_t {
    None = 0,
    OneShot = 1,
    Periodic = 2,
    PeriodicCounted = 3,
    Continuous = 4
};
enum class SyncAction : std::uint16_t { Disable = 0, Apply = 1, ClearCount = 2 };

struct SyncSettings {
    static constexpr std::size_t kSize = 64;

    std::uint32_t enableMask = 0;
    std::uint16_t channel1Outputs = 0;
    std::uint16_t channel2Outputs = 0;
    std::array<std::uint8_t, 4> reserved08{};
    std::uint16_t triggerMode = 0; // TriggerMode
    std::uint32_t edgeMask = 0;
    std::uint32_t triggerPeriod = 0; // 10 ns units
    std::uint32_t triggerCount = 0;
    std::uint32_t field1A = 0; // 300 when written by the tool
    std::uint16_t reserved1E = 0;
    std::uint16_t expSyncOutDelay = 0; // µs
    std::uint16_t profOutDelay = 0;    // µs
    std::uint16_t action = 0;          // SyncAction
    std::uint16_t channel1OutputsCopy = 0;
    std::uint16_t channel2OutputsCopy = 0;
    std::uint16_t channel1Input = 0;
    std::uint16_t channel2Input = 0;
    std::uint16_t outputEdgeMask = 0;
    std::array<std::uint16_t, 8> outputDelays{}; // µs

    bool operator==(const SyncSettings&) const = default;
};

SyncSettings DecodeSyncSettings(RecordBytes<SyncSettings::kSize> bytes);
void EncodeSyncSettings(const SyncSettings& settings, RecordBuffer<SyncSettings::kSize> out);

} // namespace velmora::records
