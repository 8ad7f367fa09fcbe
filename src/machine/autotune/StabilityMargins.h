#pragma once

// The stability margins of a loop from its open-loop response, read off a logarithmic grid of
// frequencies: the phase margin at every frequency where the loop's gain crosses 1 (the least
// angle between the phase and -180 degrees counts), the gain margin at every frequency where its
// phase crosses -180 degrees (or -540 ...), and the peaks of the closed loop L/(1+L) and of the
// sensitivity 1/(1+L).

#include "machine/autotune/LoopModel.h"

#include <functional>
#include <optional>
#include <span>

namespace velmora::machine::autotune {

struct Margins {
    // Degrees; none when the gain never crosses 1 on the grid.
    std::optional<double> phaseMarginDeg;
    std::optional<double> crossoverHz; // the highest gain crossover
    // dB; none when the phase never crosses -180 degrees on the grid (an unlimited margin).
    std::optional<double> gainMarginDb;
    double closedLoopPeakDb = 0.0;
    double sensitivityPeakDb = 0.0;
};

struct MarginLimits {
    double phaseMarginDeg = 45.0;
    double gainMarginDb = 6.0;
    double closedLoopPeakDb = 3.0;
    double sensitivityPeakDb = 6.0;
};

inline constexpr double kMarginGridLowHz = 0.1;
// Up to the servo rate's Nyquist frequency.
inline constexpr double kMarginGridHighHz = 0.5 / kServoTickSeconds;

using OpenLoop = std::function<Complex(Complex s)>;

// focusHz: frequencies where the loop may turn sharply (a lightly damped resonance turns its
// phase within a fraction of a percent): the grid is made dense around each.
Margins MarginsOf(const OpenLoop& loop, std::span<const double> focusHz = {});

// Whether the margins hold the limits (a loop that never crosses 1 does not).
bool Meets(const Margins& margins, const MarginLimits& limits);

} // namespace velmora::machine::autotune
