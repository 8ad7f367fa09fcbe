/*
 * Computes a windowed Fourier sum of speed and of current directly at each requested frequency,
 * with no transform over a fixed grid, so the frequencies may be spaced freely. Products of the
 * two sums are gathered over the segments before the one division, which lets segments with more
 * current at that frequency count for more. The result has one point per frequency, in the order
 * given.
 */
#include "machine/autotune/ResponseEstimate.h"

#include <cmath>
#include <numbers>

namespace velmora::machine::autotune {
namespace {
constexpr double kDt = static_cast<double>(kSeriesStepNs) * 1e-9;
} // namespace

std::vector<ResponsePoint> EstimateMotorResponse(std::span<const Segment> segments,
                                                 std::span<const double> hz) {
    std::vector<ResponsePoint> points;
    points.reserve(hz.size());
    for (const double f : hz) {
        Complex cross;
        double power = 0.0;
        for (const Segment& s : segments) {
            const std::size_t n = s.Size();
            // The central difference for the speed needs a neighbour on both sides.
            if (n < 3) {
                continue;
            }
            Complex speed;
            Complex current;
            for (std::size_t k = 1; k + 1 < n; ++k) {
                // The weight is zero at the first and last sample, which the loop leaves out
                // anyway; for n = 5 the three inner weights are 0.5, 1 and 0.5.
                const double w =
                    0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(k) /
                                         static_cast<double>(n - 1));
                const Complex turn =
                    std::polar(w, -2.0 * std::numbers::pi * f * static_cast<double>(k) * kDt);
                speed += turn * (s.motor[k + 1] - s.motor[k - 1]) / (2.0 * kDt);
                current += turn * s.current[k];
            }
            // Time is counted from each segment's own start. Speed and current share that origin,
            // so its phase cancels in this product and segments can be added without aligning
            // them.
            cross += speed * std::conj(current);
            power += std::norm(current);
        }
        // With no current at all there is nothing to divide by; the point stays in the list with
        // value and power zero.
        points.push_back({f, power > 0.0 ? cross / power : Complex(), power});
    }
    return points;
}

std::vector<double> LogFrequencies(double low, double high, int count) {
    std::vector<double> hz;
    for (int i = 0; i < count; ++i) {
        // For 1 to 100 and a count of 3 this gives 1, 10 and 100. A count of 1 gives low alone,
        // without dividing by zero.
        hz.push_back(low * std::pow(high / low, count > 1 ? static_cast<double>(i) /
                                                                static_cast<double>(count - 1)
                                                          : 0.0));
    }
    return hz;
}

} // namespace velmora::machine::autotune
