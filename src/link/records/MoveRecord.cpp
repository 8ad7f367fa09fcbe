/*
 * Maps a point move to and from its 132-byte form. The named fields leave gaps between them, which
 * decoding ignores and encoding sets to zero, so bytes found in a gap do not survive a decode and
 * encode.
 */
#include "link/records/MoveRecord.h"

#include <algorithm>

namespace velmora::records {
namespace {
constexpr std::size_t kAxisMask = 0;
constexpr std::size_t kProbeTripArmed = 3;
constexpr std::size_t kProbeTripMode = 4;
// Three doubles take bytes 8 to 31, which is why velocity starts at 32.
constexpr std::size_t kTarget = 8;
constexpr std::size_t kVelocity = 32;
constexpr std::size_t kAcceleration = 44;
constexpr std::size_t kJerk = 56;
// Jerk ends at byte 67, leaving 68 to 87 unmapped; 92 to 95 are likewise skipped before the settle
// value.
constexpr std::size_t kProbeLimit = 88;
constexpr std::size_t kProbeSettle = 96;
// The settle float ends at 100 and 32 unmapped bytes complete the 132.
static_assert(kProbeSettle + 4 + 32 == MoveRecord::kSize);
} // namespace

MoveRecord DecodeMoveRecord(RecordBytes<MoveRecord::kSize> b) {
    MoveRecord r;
    r.axisMask = Get<std::uint8_t, kAxisMask>(b);
    r.probeTripArmed = Get<std::uint8_t, kProbeTripArmed>(b);
    r.probeTripMode = Get<std::uint8_t, kProbeTripMode>(b);
    r.target = GetArray<double, kTarget, 3>(b);
    r.velocity = GetArray<float, kVelocity, 3>(b);
    r.acceleration = GetArray<float, kAcceleration, 3>(b);
    r.jerk = GetArray<float, kJerk, 3>(b);
    r.probeLimit = Get<float, kProbeLimit>(b);
    r.probeSettle = Get<float, kProbeSettle>(b);
    return r;
}

void EncodeMoveRecord(const MoveRecord& r, RecordBuffer<MoveRecord::kSize> b) {
    // Has to come before the Put calls: it clears the gaps they never touch, and run later it
    // would wipe the fields.
    std::ranges::fill(b, std::uint8_t{0});
    Put<std::uint8_t, kAxisMask>(b, r.axisMask);
    Put<std::uint8_t, kProbeTripArmed>(b, r.probeTripArmed);
    Put<std::uint8_t, kProbeTripMode>(b, r.probeTripMode);
    PutArray<double, kTarget, 3>(b, r.target);
    PutArray<float, kVelocity, 3>(b, r.velocity);
    PutArray<float, kAcceleration, 3>(b, r.acceleration);
    PutArray<float, kJerk, 3>(b, r.jerk);
    Put<float, kProbeLimit>(b, r.probeLimit);
    Put<float, kProbeSettle>(b, r.probeSettle);
}

} // namespace velmora::records
