/*
 * Samples the loop along the imaginary axis on an ascending grid, then walks neighbouring pairs to
 * find where the gain or the unwrapped phase crosses its critical value. Crossings are
 * interpolated between the pair, and the smallest margin of each kind is kept. The peaks are taken
 * at the grid points themselves, so they depend on the grid being dense near sharp resonances.
 */
#include "machine/autotune/StabilityMargins.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace velmora::machine::autotune {
namespace {
constexpr int kGridPoints = 1500;
constexpr int kFocusPoints = 200;
constexpr double kFocusSpan = 0.02;
constexpr double kRadToDeg = 180.0 / std::numbers::pi;

// The floor keeps the logarithm finite for a magnitude of zero.
double Db(double magnitude) {
    return 20.0 * std::log10(std::max(magnitude, 1e-300));
}

// Steps of 0.6 % over the whole range, and of 0.01 % within 2 % of each focus.
std::vector<double> Grid(std::span<const double> focusHz) {
    std::vector<double> hz;
    // One less than the number of points, so that the last point lands on the upper end.
    const double ratio = std::log(kMarginGridHighHz / kMarginGridLowHz) / (kGridPoints - 1);
    for (int i = 0; i < kGridPoints; ++i) {
        hz.push_back(kMarginGridLowHz * std::exp(ratio * i));
    }
    for (const double focus : focusHz) {
        if (!(focus > kMarginGridLowHz && focus < kMarginGridHighHz)) {
            continue;
        }
        for (int i = -kFocusPoints; i <= kFocusPoints; ++i) {
            hz.push_back(focus * std::exp(kFocusSpan * i / kFocusPoints));
        }
    }
    // Unwrapping and the search for crossings both compare neighbours, so the dense points must be
    // merged in order. Equal frequencies do no harm: equal values cross nothing.
    std::sort(hz.begin(), hz.end());
    return hz;
}

// The phase (degrees) unwrapped along the grid, starting in (-360, 0].
std::vector<double> UnwrappedPhase(const std::vector<Complex>& values) {
    std::vector<double> phase(values.size());
    double offset = 0.0;
    double previous = 0.0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        double p = std::arg(values[i]) * kRadToDeg;
        if (i == 0) {
            offset = p > 0.0 ? -360.0 : 0.0;
        } else {
            const double step = p + offset - previous;
            offset -= 360.0 * std::round(step / 360.0);
        }
        phase[i] = p + offset;
        previous = phase[i];
    }
    return phase;
}
} // namespace

Margins MarginsOf(const OpenLoop& loop, std::span<const double> focusHz) {
    std::vector<double> hz = Grid(focusHz);
    std::vector<Complex> values(hz.size());
    Margins m;
    double closedPeak = 0.0;
    double sensitivityPeak = 0.0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = loop(Complex(0.0, 2.0 * std::numbers::pi * hz[i]));
        // The distance of the open loop from the point -1, which both peaks share as their
        // denominator.
        const double distance = std::abs(1.0 + values[i]);
        closedPeak = std::max(closedPeak, std::abs(values[i]) / distance);
        sensitivityPeak = std::max(sensitivityPeak, 1.0 / distance);
    }
    m.closedLoopPeakDb = Db(closedPeak);
    m.sensitivityPeakDb = Db(sensitivityPeak);
    const std::vector<double> phase = UnwrappedPhase(values);
    for (std::size_t i = 1; i < values.size(); ++i) {
        const double g0 = std::abs(values[i - 1]);
        const double g1 = std::abs(values[i]);
        if ((g0 >= 1.0) != (g1 >= 1.0)) {
            // The fraction of the interval at which the logarithm of the gain is zero: gains of 2
            // and 0.5 give t = 0.5. One gain is at least 1 and the other below it, so the
            // denominator is not zero.
            const double t = std::log(g0) / (std::log(g0) - std::log(g1));
            const double p = phase[i - 1] + t * (phase[i] - phase[i - 1]);
            // The angle to the nearest -180 + k 360 line, on either side: a resonance can
            // bring the gain back above 1 with the phase far ahead of -180.
            const double margin = std::abs(std::remainder(p + 180.0, 360.0));
            m.phaseMarginDeg = std::min(m.phaseMarginDeg.value_or(margin), margin);
            // Overwritten at each crossing; as the grid ascends, the highest one remains, given as
            // the upper point of its pair.
            m.crossoverHz = hz[i];
        }
        // Numbers the 360-degree bands between the critical lines. Phases of -170 and -190 fall in
        // bands -1 and -2, so the line between them is 360 * -1 + 180 = -180, halfway along the
        // interval.
        const double k0 = std::floor((phase[i - 1] - 180.0) / 360.0);
        const double k1 = std::floor((phase[i] - 180.0) / 360.0);
        if (k0 != k1) {
            const double line = 360.0 * std::max(k0, k1) + 180.0;
            const double t = (line - phase[i - 1]) / (phase[i] - phase[i - 1]);
            const double gain = std::exp(std::log(g0) + t * (std::log(g1) - std::log(g0)));
            // A gain of 0.5 at the line leaves about 6 dB. A gain above 1 there makes the margin
            // negative, and the minimum then carries that through to the result.
            const double margin = -Db(gain);
            m.gainMarginDb = std::min(m.gainMarginDb.value_or(margin), margin);
        }
    }
    return m;
}

// The two absent values count in opposite ways: no gain crossover fails, while no phase crossing
// passes as an unlimited gain margin. A value equal to its limit passes.
bool Meets(const Margins& margins, const MarginLimits& limits) {
    return margins.phaseMarginDeg && *margins.phaseMarginDeg >= limits.phaseMarginDeg &&
           (!margins.gainMarginDb || *margins.gainMarginDb >= limits.gainMarginDb) &&
           margins.closedLoopPeakDb <= limits.closedLoopPeakDb &&
           margins.sensitivityPeakDb <= limits.sensitivityPeakDb;
}

} // namespace velmora::machine::autotune
