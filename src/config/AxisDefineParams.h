#pragma once

// The axis define record: motor, amplifier, trajectory limits, encoders and directions of one
// axis (128 bytes; the define set holds X, Y, Z).

#include "config/Record.h"

namespace velmora::config {

struct AxisDefineParams {
    static constexpr std::size_t kSize = 128;

    std::uint32_t uiPWMDutyMax = 0;
    std::uint32_t uiPWMDutyMin = 0;
    float fMotorMaxSpeed = 0;
    float fAmplifierCurrentLimit = 0;
    float fPhysAccLimitDeprecated = 0;
    float fTrajSpeedLimit = 0;
    float fTrajAccDecLimit = 0;
    float fTrajJerkLimit = 0;
    float fTrajJerkLimitFast = 0;
    float fMechanicalLead = 0;
    std::uint32_t uiLinearResolution = 0;
    std::uint32_t uiRotaryResolution = 0;
    std::uint8_t bSwapLinearDirection = 0;
    std::uint8_t bSwapRotaryDirection = 0;
    std::uint8_t bSwapMotorDirection = 0;
    float fLinPosMargin = 0;
    float fLinNegMargin = 0;
    std::uint32_t uiOverCurrentTime = 0;
    std::uint32_t uiSyncErrWindow = 0;
    float fVolumeFindVelocity = 0;
    std::array<std::uint8_t, kSize> carried{}; // padding at 0x33, reserved words from 0x48

    static std::span<const FieldInfo<AxisDefineParams>> Fields();
    friend bool operator==(const AxisDefineParams& a, const AxisDefineParams& b) {
        return RecordBytes(a) == RecordBytes(b);
    }
};

using AxisDefineSet = AxisSet<AxisDefineParams>;

} // namespace velmora::config
