/*
 * Converts the 64-byte block to and from ProbeTripBlock one field at a time at fixed offsets, so
 * the struct's own memory layout does not matter.
 */
#include "link/records/ProbeTripBlock.h"

#include <algorithm>

namespace velmora::records {
namespace {
constexpr std::size_t kMode = 0;
constexpr std::size_t kLimits = 8;
constexpr std::size_t kParameters = 24;
constexpr std::size_t kSettle = 40;
static_assert(kSettle + 4 + 20 == ProbeTripBlock::kSize);
} // namespace

ProbeTripBlock DecodeProbeTripBlock(RecordBytes<ProbeTripBlock::kSize> b) {
    ProbeTripBlock p;
    p.mode = GetArray<std::uint8_t, kMode, 2>(b);
    p.limits = GetArray<float, kLimits, 4>(b);
    p.parameters = GetArray<float, kParameters, 4>(b);
    p.settle = Get<float, kSettle>(b);
    return p;
}

void EncodeProbeTripBlock(const ProbeTripBlock& p, RecordBuffer<ProbeTripBlock::kSize> b) {
    // Bytes 2 to 7 and 44 to 63 have no field; clearing first sends them as zeros, and whatever a
    // decoded block held there is not carried over.
    std::ranges::fill(b, std::uint8_t{0});
    PutArray<std::uint8_t, kMode, 2>(b, p.mode);
    PutArray<float, kLimits, 4>(b, p.limits);
    PutArray<float, kParameters, 4>(b, p.parameters);
    Put<float, kSettle>(b, p.settle);
}

} // namespace velmora::records
