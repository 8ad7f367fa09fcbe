#pragma once

// The 26-byte platen tuning record (`PlatenParams`) of 14/10 (selector 1) and 14/11: speeds,
// distances and limits of the platen's closing and opening moves, guarded by a 16-bit sum.

#include "link/records/ByteCodec.h"

#include <array>
#include <cstdint>

namespace velmora::records {

struct PlatenMoveParams {
    std::uint8_t nearLimit = 0;       // %
    std::uint8_t liftOff = 0;         // %
    std::uint8_t rapid = 0;           // %
    std::uint8_t nearLimitBuffer = 0; // mm
    std::uint8_t liftOffLength = 0;   // mm
    std::uint8_t upperLimit = 0;      // mm

    bool operator==(const PlatenMoveParams&) const = default;
};

struct PlatenParams {
    static constexpr std::size_t kSize = 26;

    std::uint16_t checksum = 0;
    std::uint16_t marker1 = 1;
    std::uint32_t writeTime = 0; // seconds since 1970
    std::uint16_t marker2 = 1;
    PlatenMoveParams closing;
    PlatenMoveParams opening;
    std::uint16_t acceleration = 0; // %/s
    std::uint16_t currentLimit = 0; // mA

    bool operator==(const PlatenParams&) const = default;
};

PlatenParams DecodePlatenParams(RecordBytes<PlatenParams::kSize> bytes);
// Writes the record as it stands, its checksum field included.
void EncodePlatenParams(const PlatenParams& params, RecordBuffer<PlatenParams::kSize> out);
// The 16-bit wrapping sum of the twelve words at offsets 2 to 24 of an encoded record.
std::uint16_t PlatenParamsChecksum(RecordBytes<PlatenParams::kSize> bytes);
// The record with its checksum recomputed over its other fields.
PlatenParams WithPlatenChecksum(PlatenParams params);

} // namespace velmora::records
