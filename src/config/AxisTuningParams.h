#pragma once

// The axis tuning record: servo-loop gains and limits of one axis (128 bytes; the tuning set
// holds X, Y, Z).

#include "config/Record.h"

namespace velmora::config {

struct AxisTuningParams {
    static constexpr std::size_t kSize = 128;

    float fVelKp = 0;
    float fVelKi = 0;
    float fPosKp = 0;
    float fPosKi = 0;
    float fKvff = 0;
    float fKaff = 0;
    float fVelIntegSettleLimit = 0;
    float fVelIntegLimit = 0;
    float fPosIntegSettleLimit = 0;
    float fPosIntegLimit = 0;
    std::uint32_t uiFollowingErrWindow = 0;
    std::uint32_t uiLPFFreq = 0;
    std::uint32_t uiSettleCountWindow = 0;
    std::uint32_t uiSettleCycleWindow = 0;
    float fPWMDutyOffsetNominal = 0;
    float fKdff = 0;
    std::array<std::uint8_t, kSize> carried{}; // reserved words from 0x40

    static std::span<const FieldInfo<AxisTuningParams>> Fields();
    friend bool operator==(const AxisTuningParams& a, const AxisTuningParams& b) {
        return RecordBytes(a) == RecordBytes(b);
    }
};

using AxisTuningSet = AxisSet<AxisTuningParams>;

} // namespace velmora::config
