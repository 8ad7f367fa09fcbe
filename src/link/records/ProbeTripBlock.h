#pragma once

// The 64-byte probe trip block: how a touch-probe trip during motion is treated. Sent whole by
// 11/1 and 11/4 and in part inside every move record.

#include "link/records/ByteCodec.h"

#include <array>
#include <cstdint>

namespace velmora::records {

struct ProbeTripBlock {
    static constexpr std::size_t kSize = 64;

    std::array<std::uint8_t, 2> mode{}; // 0,0 Ignore; 2,2 Expected; 0,2 Unexpected
    std::array<float, 4> limits{};      // bytes 8-23
    std::array<float, 4> parameters{};  // bytes 24-39
    float settle = 0.0F;                // bytes 40-43

    bool operator==(const ProbeTripBlock&) const = default;
};

ProbeTripBlock DecodeProbeTripBlock(RecordBytes<ProbeTripBlock::kSize> bytes);
void EncodeProbeTripBlock(const ProbeTripBlock& block, RecordBuffer<ProbeTripBlock::kSize> out);

} // namespace velmora::records
