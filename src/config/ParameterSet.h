#pragma once

// The four blocks of a machine's parameter set, as a file describes them or a store copy holds
// them.

#include "config/AccessoryParams.h"
#include "config/AxisDefineParams.h"
#include "config/AxisTuningParams.h"
#include "config/SnModelParams.h"

namespace velmora::config {

struct ParameterSet {
    SnModelParams snModel;
    AxisDefineSet define;
    AxisTuningSet tuning;
    AccessoryParams accessory;

    friend bool operator==(const ParameterSet&, const ParameterSet&) = default;
};

} // namespace velmora::config
