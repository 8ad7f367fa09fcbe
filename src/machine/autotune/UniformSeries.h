#pragma once

// The servo records of a measurement on an even time base: the controller's own time stamps
// place each record, and the signals the fit needs are interpolated onto a grid of kSeriesStep,
// so jitter in the polling (a record read late, one read twice, one missed) does not bend the
// data. A gap longer than kLongestGap in the records starts a new segment: nothing is made up
// across it.

#include "config/AxisDefineParams.h"
#include "link/records/AxisTuningSample.h"

#include <cstdint>
#include <span>
#include <vector>

namespace velmora::machine::autotune {

inline constexpr std::int64_t kSeriesStepNs = 1'000'000;
inline constexpr std::int64_t kLongestGapNs = 5'000'000;

// How the records' counts read in mm.
struct EncoderScale {
    double linearCountsPerMm = 2000.0; // uiLinearResolution
    double rotaryCountsPerRev = 4000.0;
    double mmPerRev = 5.0; // fMechanicalLead
};

// The scale of an axis's define block.
EncoderScale ScaleOf(const config::AxisDefineParams& define);

// One stretch of records without a long gap, on the grid. Positions in mm, current in A.
struct Segment {
    std::int64_t startNs = 0;
    std::vector<double> carriage; // the linear scale
    std::vector<double> motor;    // the rotary encoder, along the axis
    std::vector<double> windUp;   // SyncErr: the motor ahead of the carriage
    std::vector<double> current;
    std::vector<double> command; // LinPosCmd

    std::size_t Size() const { return carriage.size(); }
};

// The records in controller-time order (later duplicates of a stamp are dropped).
std::vector<Segment> ToSegments(std::span<const records::AxisTuningSample> records,
                                const EncoderScale& scale);

} // namespace velmora::machine::autotune
