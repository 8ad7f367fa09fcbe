#include "machine/autotune/LoopModel.h"

#include <cmath>
#include <numbers>

namespace velmora::machine::autotune {
namespace {
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The two masses in amps per (mm/s^2), the spring in amps per mm and its damper per mm/s.
struct Masses {
    double motor;
    double carriage;
    double spring;
    double damper;
    double viscous;
};

Masses MassesOf(const PlantModel& p) {
    const double whole = 1.0 / p.accelPerAmp;
    const double carriage = (1.0 - p.motorShare) * whole;
    const double omega = kTwoPi * p.swingHz;
    return {p.motorShare * whole, carriage, omega * omega * carriage,
            2.0 * p.swingDamping * omega * carriage, p.viscous * whole};
}

// The drive's impedance (force per speed across it) and the carriage's own.
Complex Drive(const Masses& m, Complex s) {
    return m.spring / s + m.damper;
}
Complex CarriageLoad(const Masses& m, Complex s) {
    return m.carriage * s + m.viscous;
}
} // namespace

std::array<double, 2> ResonancesHz(const PlantModel& plant) {
    return {plant.swingHz,
            plant.motorShare > 0.0 ? plant.swingHz / std::sqrt(plant.motorShare) : plant.swingHz};
}

Complex MotorResponse(const PlantModel& plant, Complex s) {
    const Masses m = MassesOf(plant);
    const Complex z = Drive(m, s);
    const Complex load = CarriageLoad(m, s);
    // The carriage seen from the motor through the drive: the drive and the load in series.
    return 1.0 / (m.motor * s + z * load / (z + load));
}

Complex CarriageOverMotor(const PlantModel& plant, Complex s) {
    const Masses m = MassesOf(plant);
    const Complex z = Drive(m, s);
    return z / (z + CarriageLoad(m, s));
}

Complex VelocityOpenLoop(const PlantModel& plant, const TunedGains& gains, Complex s) {
    const double gain = kGainRadPerS * gains.kvp / kRatedAccelPerAmp;
    const Complex controller = gain * (1.0 + gains.kvi / s);
    const Complex delay = std::exp(-s * kLoopDelaySeconds);
    const Complex filter =
        gains.lpfHz > 0 ? 1.0 / (1.0 + s / (kTwoPi * static_cast<double>(gains.lpfHz))) : 1.0;
    return controller * delay * MotorResponse(plant, s) * filter;
}

Complex PositionOpenLoop(const PlantModel& plant, const TunedGains& gains, Complex s) {
    const Complex velocityLoop = VelocityOpenLoop(plant, gains, s);
    const Complex filter =
        gains.lpfHz > 0 ? 1.0 / (1.0 + s / (kTwoPi * static_cast<double>(gains.lpfHz))) : 1.0;
    // The motor's speed per velocity reference: the loop closed on the filtered speed.
    const Complex motorSpeed = velocityLoop / filter / (1.0 + velocityLoop);
    const Complex controller = kGainRadPerS * gains.kpp * (1.0 + gains.kpi / s);
    return controller * motorSpeed * CarriageOverMotor(plant, s) / s;
}

} // namespace velmora::machine::autotune
