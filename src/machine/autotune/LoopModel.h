#pragma once

// The axis as the auto-tuner sees it: a model of its mechanics (the moving mass, its friction and
// the compliant drive between the motor and the carriage) and the controller's two loops around
// it, the velocity loop on the motor's speed and the position loop on the linear scale, as
// frequency responses. The gains are in the controller's units: Kvp and Kpp in units of
// kGainRadPerS of loop bandwidth on a moving mass that gains kRatedAccelPerAmp a second per amp,
// Kvi and Kpi as the corner of their integrators (1/s), Kvff and Kaff as shares of the command's
// velocity and of the current its acceleration needs on that rated mass.

#include <array>
#include <complex>
#include <cstdint>

namespace velmora::machine::autotune {

using Complex = std::complex<double>;

inline constexpr double kGainRadPerS = 2.5;
inline constexpr double kRatedAccelPerAmp = 500.0; // mm/s^2 per A
// The servo tick, and the delay the loops see between a reading and the current it sets.
inline constexpr double kServoTickSeconds = 0.0005;
inline constexpr double kLoopDelaySeconds = kServoTickSeconds;

struct PlantModel {
    double accelPerAmp = kRatedAccelPerAmp; // the whole moving mass, mm/s^2 per A
    double motorShare = 0.3;                // the motor side's share of the moving mass
    double swingHz = 18.0;                  // the carriage on the drive with the motor held
    double swingDamping = 0.01;             // its damping ratio
    double coulomb = 15.0;                  // Coulomb friction, mm/s^2 of the whole mass
    double viscous = 2.0;                   // viscous friction, 1/s of the whole mass
};

struct TunedGains {
    double kvp = 0.0;
    double kvi = 0.0;
    double kpp = 0.0;
    double kpi = 0.0;
    double kvff = 0.0;
    double kaff = 0.0;
    std::uint32_t lpfHz = 0; // the velocity filter (uiLPFFreq)
};

// Where the mechanics turn sharply (Hz): the carriage's swing with the motor held, and the
// swing of motor and carriage against each other when both are free.
std::array<double, 2> ResonancesHz(const PlantModel& plant);

// The motor's speed per amp (mm/s per A) at s = j omega.
Complex MotorResponse(const PlantModel& plant, Complex s);
// The carriage's motion per the motor's.
Complex CarriageOverMotor(const PlantModel& plant, Complex s);
// The velocity loop opened at the current: controller, delay, mechanics, filter.
Complex VelocityOpenLoop(const PlantModel& plant, const TunedGains& gains, Complex s);
// The position loop opened at its velocity reference, the velocity loop closed inside it.
Complex PositionOpenLoop(const PlantModel& plant, const TunedGains& gains, Complex s);

} // namespace velmora::machine::autotune
