/*
 * Turns a plotted row into the tracker's sample by picking four series by index, rounding the
 * three position values to whole counts and reading a non-zero Settled value as true.
 */
#include "machine/stepresponse/PlottedSteps.h"

#include <cmath>

namespace velmora::machine {
namespace {

// Series of the plot (TuningData.h's order).
constexpr std::size_t kLinPosCmd = 0;
constexpr std::size_t kLinPosSrc = 3;
constexpr std::size_t kLinPosErr = 4;
constexpr std::size_t kSettled = 16;

std::int32_t Counts(double value) {
    return static_cast<std::int32_t>(std::lround(value));
}

} // namespace

StepSample StepSampleOf(const TuningRow& row) {
    return {row.time, Counts(row.values[kLinPosCmd]), Counts(row.values[kLinPosSrc]),
            Counts(row.values[kLinPosErr]), row.values[kSettled] != 0.0};
}

} // namespace velmora::machine
