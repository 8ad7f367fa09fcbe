#pragma once

// The step-response tracker fed from the tuning plot's rows.

#include "machine/stepresponse/StepResponse.h"
#include "machine/tuningplot/TuningData.h"

namespace velmora::machine {

// LinPosCmd, LinPosSrc, LinPosErr and Settled of a plotted row.
StepSample StepSampleOf(const TuningRow& row);

} // namespace velmora::machine
