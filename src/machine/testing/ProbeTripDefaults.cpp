/*
 * Builds the defaults that go with probe tripping: the encoded trip block of a mode, and the
 * synchronization settings for probe triggering. Both functions work only from their argument and
 * send nothing themselves.
 */
#include "machine/testing/ProbeTripDefaults.h"

#include "link/records/ProbeTripBlock.h"
#include "link/records/SyncSettings.h"
#include "machine/ControllerState.h"

#include <limits>

namespace velmora::machine {

std::array<std::uint8_t, kProbeTripBlockSize> ProbeTripBlockFor(TripMode mode) {
    // The header states the size as a plain number to avoid including the record; this stops the
    // build if the two ever differ.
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
    // With the largest finite float in each limit, no finite value compares above one.
    block.limits.fill(std::numeric_limits<float>::max());
    // Unexpected differs here as well as in the mode pair: its first parameter is 0 where the
    // other modes have 25.
    block.parameters = {mode == TripMode::Unexpected ? 0.0F : 25.0F, 5.0F, 0.25F, 15.0F};
    block.settle = 2.5F;
    std::array<std::uint8_t, kProbeTripBlockSize> bytes{};
    records::EncodeProbeTripBlock(block, bytes);
    return bytes;
}

records::SyncSettings ProbeTriggerSyncSettings(const records::SyncSettings& read) {
    constexpr std::uint32_t kSyncProbeOnly = 4;
    constexpr std::uint32_t kSyncAndHaltFalling = 0x0000000C;
    constexpr std::uint32_t kPeriod = 100000000;
    constexpr std::uint32_t kCount = 1000;
    constexpr std::uint32_t kField1A = 300;
    constexpr std::uint16_t kDelayUs = 10;
    // Starting from a copy carries over whatever is not assigned below; a fresh record would lose
    // the values that were read.
    records::SyncSettings out = read;
    out.enableMask = kSyncProbeOnly;
    out.channel1Outputs = 0;
    out.channel2Outputs = 0;
    out.triggerMode = static_cast<std::uint16_t>(records::TriggerMode::None);
    out.edgeMask = kSyncAndHaltFalling;
    out.triggerPeriod = kPeriod;
    out.triggerCount = kCount;
    out.field1A = kField1A;
    out.expSyncOutDelay = kDelayUs;
    out.profOutDelay = kDelayUs;
    out.action = static_cast<std::uint16_t>(records::SyncAction::Apply);
    out.channel1OutputsCopy = 0;
    out.channel2OutputsCopy = 0;
    out.channel1Input = 0;
    out.channel2Input = 0;
    out.outputEdgeMask = 0;
    out.outputDelays.fill(kDelayUs);
    return out;
}

} // namespace velmora::machine
