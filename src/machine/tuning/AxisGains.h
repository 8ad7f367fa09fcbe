#pragma once

#include "config/AxisTuningParams.h"
#include "machine/tuningplot/LoopGains.h"

namespace velmora::machine {

// The loop gains of an axis's tuning block: fVelKp, fVelKi, fPosKp, fPosKi, fKvff, fKaff.
inline LoopGains AxisGains(const config::AxisTuningParams& tuning) {
    return {tuning.fVelKp, tuning.fVelKi, tuning.fPosKp, tuning.fPosKi, tuning.fKvff, tuning.fKaff};
}

} // namespace velmora::machine
