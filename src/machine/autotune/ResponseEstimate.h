#pragma once

// The measured frequency response of the velocity loop's plant, the motor's speed per amp of
// current, from the excitation's records on the even time base: at each frequency the
// cross-spectrum of speed and current over the current's own spectrum, summed over the
// segments (each weighted by a Hann window). Where the current holds little of a frequency the
// estimate says so by its low share of the current's power.

#include "machine/autotune/LoopModel.h"
#include "machine/autotune/UniformSeries.h"

#include <span>
#include <vector>

namespace velmora::machine::autotune {

struct ResponsePoint {
    double hz = 0.0;
    Complex value;      // mm/s per A
    double power = 0.0; // the current's power at hz, A^2 (summed over the segments)
};

std::vector<ResponsePoint> EstimateMotorResponse(std::span<const Segment> segments,
                                                 std::span<const double> hz);

// Frequencies from low to high, evenly on a logarithmic scale.
std::vector<double> LogFrequencies(double low, double high, int count);

} // namespace velmora::machine::autotune
