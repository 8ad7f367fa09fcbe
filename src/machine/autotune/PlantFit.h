#pragma once

// Fits the mechanics to a measurement: from the carriage's and the motor's positions, the
// drive's wind-up and the motor current on the even time base, two balances of force solved by
// least squares over every sample of the excitation moves.
//   the whole mass:  current = (share a_motor + (1 - share) a_carriage) / accelPerAmp
//                              + (coulomb sign(v) + viscous v_carriage) / accelPerAmp
//   the carriage:    a_carriage = omega^2 windUp + 2 zeta omega windUp' - friction terms
// Accelerations are second differences of the positions; every term is smoothed by the same
// short window before the fit, so the encoders' steps average out and the balance still holds
// exactly on the smoothed terms.

#include "machine/autotune/LoopModel.h"
#include "machine/autotune/UniformSeries.h"

#include <QString>
#include <optional>
#include <span>

namespace velmora::machine::autotune {

struct PlantFit {
    PlantModel model;
    // The share of the variation each balance explains (1: all of it).
    double massExplained = 0.0;
    double driveExplained = 0.0;
    std::size_t samples = 0;
};

// None (with why) when the samples do not tell the mechanics apart (too few, no motion) or the
// result is no machine (a negative mass, a share outside 0..1, a spring that pushes).
std::optional<PlantFit> FitPlant(std::span<const Segment> segments, QString& why);

} // namespace velmora::machine::autotune
