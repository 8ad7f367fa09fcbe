#pragma once

// `AxisTuningSample`, the 72-byte live servo record of one axis. The 11/38 reply holds the X, Y
// and Z records at offsets 4, 76 and 148.

#include "link/records/ByteCodec.h"

#include <cstdint>

namespace velmora::records {

struct AxisTuningSample {
    static constexpr std::size_t kSize = 72;
    static constexpr std::uint16_t kLoopMoving = 1U << 1;
    static constexpr std::uint16_t kLoopSettled = 1U << 2;
    static constexpr std::uint8_t kTriggerHalt = 1U << 3;
    static constexpr std::uint8_t kTriggerSync = 1U << 4;
    static constexpr std::uint8_t kTriggerTripped = 1U << 6;

    std::int64_t timeNs = 0;
    std::int32_t linPosCmd = 0; // linear counts
    float cmdVel = 0.0F;        // rev/s
    float cmdAcc = 0.0F;        // rev/s^2
    std::int32_t linPosSrc = 0; // linear counts
    std::int32_t linPosErr = 0; // linear counts
    float posInteg = 0.0F;      // linear counts x s
    std::int32_t velPosSrc = 0; // rotary counts
    float velRef = 0.0F;        // rev/s
    float velLimited = 0.0F;    // rev/s
    float velLpf = 0.0F;        // rev/s
    float velErr = 0.0F;        // rev/s
    float velInteg = 0.0F;      // rev
    float pwmDutyCmd = 0.0F;    // %
    float current = 0.0F;       // A
    std::int32_t syncErr = 0;   // linear counts
    std::uint16_t loopFlags = 0;
    std::uint8_t spare = 0;
    std::uint8_t triggerFlags = 0;

    bool operator==(const AxisTuningSample&) const = default;
};

constexpr std::size_t AxisTuningSampleOffset(std::size_t axis) {
    return 4 + AxisTuningSample::kSize * axis;
}

AxisTuningSample DecodeAxisTuningSample(RecordBytes<AxisTuningSample::kSize> bytes);
void EncodeAxisTuningSample(const AxisTuningSample& sample,
                            RecordBuffer<AxisTuningSample::kSize> out);

} // namespace velmora::records
