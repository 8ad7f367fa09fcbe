#include "machine/ProbeTripBlock.h"

#include "machine/ControllerState.h"

#include <QtEndian>
#include <limits>

namespace velmora::machine {

namespace {

constexpr std::size_t kModeBytes = 0;
constexpr std::size_t kLimitFloats = 8;
constexpr std::size_t kSpeedFloats = 24;
constexpr std::size_t kDebounceFloat = 40;

void putFloat(std::array<std::uint8_t, kProbeTripBlockSize>& block, std::size_t offset,
              float value) {
    qToLittleEndian<float>(value, block.data() + offset);
}

} // namespace

std::array<std::uint8_t, kProbeTripBlockSize> probeTripBlockFor(TripMode mode) {
    std::array<std::uint8_t, kProbeTripBlockSize> block{};
    switch (mode) {
    case TripMode::Ignore:
        break;
    case TripMode::Expected:
        block[kModeBytes] = 2;
        block[kModeBytes + 1] = 2;
        break;
    case TripMode::Unexpected:
        block[kModeBytes + 1] = 2;
        break;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        putFloat(block, kLimitFloats + 4 * i, std::numeric_limits<float>::max());
    }
    const std::array<float, 4> speeds = {mode == TripMode::Unexpected ? 0.0F : 25.0F, 5.0F, 0.25F,
                                         15.0F};
    for (std::size_t i = 0; i < speeds.size(); ++i) {
        putFloat(block, kSpeedFloats + 4 * i, speeds[i]);
    }
    putFloat(block, kDebounceFloat, 2.5F);
    return block;
}

} // namespace velmora::machine
