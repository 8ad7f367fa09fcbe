#pragma once

// The three blocks the motion control settings dialog edits: the define and tuning sets (one
// record per axis) and the accessory block of the whole machine.

#include "config/AccessoryParams.h"
#include "config/AxisDefineParams.h"
#include "config/AxisTuningParams.h"

namespace velmora::machine {

struct MotionSettings {
    config::AxisDefineSet define{};
    config::AxisTuningSet tuning{};
    config::AccessoryParams accessory{};
};

} // namespace velmora::machine
