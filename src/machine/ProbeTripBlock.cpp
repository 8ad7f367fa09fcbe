/*
 * Builds the probe trip block for a trip mode and encodes it into the bytes that motion commands
 * carry. Only the mode pair and the first parameter depend on the trip mode.
 */
#include "machine/ProbeTripBlock.h"

#include "link/records/ProbeTripBlock.h"
#include "machine/ControllerState.h"

#include <limits>

namespace velmora::machine {

std::array<std::uint8_t, kProbeTripBlockSize> probeTripBlockFor(TripMode mode) {
    static_assert(kProbeTripBlockSize == records::ProbeTripBlock::kSize);
    records::ProbeTripBlock block;
    switch (mode) {
    case TripMode::Ignore:
        block.mode = {0, 0};
        break;
    case TripMode::Expected:
        block.mode = {2, 2};
        break;
    case TripMode::Unexpected:
        block.mode = {0, 2};
        break;
    }
    // No finite float is greater than this limit.
    block.limits.fill(std::numeric_limits<float>::max());
    // Unexpected gives {0, 5, 0.25, 15}; the other modes start with 25.
    block.parameters = {mode == TripMode::Unexpected ? 0.0F : 25.0F, 5.0F, 0.25F, 15.0F};
    block.settle = 2.5F;
    std::array<std::uint8_t, kProbeTripBlockSize> bytes{};
    records::EncodeProbeTripBlock(block, bytes);
    return bytes;
}

} // namespace velmora::machine
