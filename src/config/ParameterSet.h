#pragma once

// The four blocks of a machine's parameter set, as a file describes them or a store copy holds
// them.

#include "config/AccessoryParams.h"
#include "config/AxisDefineParams.h"
#include "config/AxisTuningParams.h"
#include "config/SnModelParams.h"

namespace velmora::config {

// A choice among the four blocks (which a load writes, which a file holds, ...).
struct BlockSelection {
    bool snModel = false;
    bool define = false;
    bool tuning = false;
    bool accessory = false;
};

struct ParameterSet {
    SnModelParams snModel;
    AxisDefineSet define;
    AxisTuningSet tuning;
    AccessoryParams accessory;

    friend bool operator==(const ParameterSet&, const ParameterSet&) = default;
};

} // namespace velmora::config
