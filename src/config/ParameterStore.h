#pragma once

// The tool's copies of the controller's parameter set: the read copy (as last read from or
// written to the controller), the working copy (what the views and workflows use) and the
// default copy the settings grid shows as its baseline. One instance lives for the whole run.

#include "config/ParameterSet.h"
#include "link/LinkContext.h"

namespace velmora::config {

// What an erased axis record holds in the tool's copies.
AxisDefineParams DefineEraseBaseline(); // all zero except uiPWMDutyMax = 50
AxisTuningParams TuningEraseBaseline(); // all zero except uiLPFFreq = 1

class ParameterStore {
public:
    ParameterSet read;
    ParameterSet working;
    // The default copy (the grid's baseline); its snModel is not used.
    ParameterSet defaults;

    // The blocks of the last readAllParameters whose checksum did not match their payload
    // (their values were taken all the same).
    BlockSelection badChecksums;

    // Refreshes the copies from the controller: tuning set, define set (then both working axis
    // sets follow the read copies), accessory, SN/model. The first refused request ends it with
    // false; blocks read before it stay updated, later ones stay as they were.
    bool ReadAllParameters(link::LinkContext& link);

    // Erase a block on the controller after setting both tool copies to the erased state.
    bool EraseSnModel(link::LinkContext& link);
    bool EraseDefineSet(link::LinkContext& link);
    bool EraseTuningSet(link::LinkContext& link);
    bool EraseAccessory(link::LinkContext& link);
};

} // namespace velmora::config
