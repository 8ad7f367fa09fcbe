#pragma once

// The twenty signals of the servo loop that the tuning plot draws from an `AxisTuningSample`,
// in chart order.

#include "app/charts/SignalTable.h"
#include "link/records/AxisTuningSample.h"

namespace velmora::charts {

inline constexpr std::size_t kTuningSignalCount = 20;

SignalTable<records::AxisTuningSample> TuningSignals();

} // namespace velmora::charts
