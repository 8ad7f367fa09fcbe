#pragma once

// The 132-byte move record carried by 11/3 (request bytes 4 to 135): a point move of the axes in
// the mask with per-axis target, velocity, acceleration and jerk (+infinity = trapezoidal).

#include "link/records/ByteCodec.h"

#include <array>
#include <cstdint>

namespace velmora::records {

struct MoveRecord {
    static constexpr std::size_t kSize = 132;

    std::uint8_t axisMask = 0;           // bit 0 X, bit 1 Y, bit 2 Z
    std::uint8_t probeTripArmed = 0;     // 3 when the trip block's first mode byte is non-zero
    std::uint8_t probeTripMode = 0;      // the trip block's second mode byte
    std::array<double, 3> target{};      // mm
    std::array<float, 3> velocity{};     // mm/s
    std::array<float, 3> acceleration{}; // mm/s^2
    std::array<float, 3> jerk{};         // mm/s^3; +infinity for a trapezoidal profile
    float probeLimit = 0.0F;             // trip block bytes 32-35
    float probeSettle = 0.0F;            // trip block bytes 40-43

    bool operator==(const MoveRecord&) const = default;
};

MoveRecord DecodeMoveRecord(RecordBytes<MoveRecord::kSize> bytes);
void EncodeMoveRecord(const MoveRecord& record, RecordBuffer<MoveRecord::kSize> out);

} // namespace velmora::records
