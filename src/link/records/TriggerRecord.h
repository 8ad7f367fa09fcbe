#pragma once

// The 48-byte trigger record: latched when a synchronization signal fires, read in blocks of 40
// by 13/10 and carried as the most recent one in the machine status.

#include "link/records/ByteCodec.h"

#include <array>
#include <cstdint>

namespace velmora::records {

struct TriggerRecord {
    static constexpr std::size_t kSize = 48;

    std::uint64_t time = 0;                  // controller time, nanoseconds
    std::uint32_t sourceMask = 0;            // bit 0/1 routed inputs, bits 2-25 named sources
    std::array<std::int32_t, 3> position{};  // X, Y, Z linear counts
    std::array<std::int32_t, 3> encoder{};   // E0, E1, E2 counts
    std::array<std::uint8_t, 12> reserved{}; // carried unchanged

    bool operator==(const TriggerRecord&) const = default;
};

TriggerRecord DecodeTriggerRecord(RecordBytes<TriggerRecord::kSize> bytes);
void EncodeTriggerRecord(const TriggerRecord& record, RecordBuffer<TriggerRecord::kSize> out);

} // namespace velmora::records
