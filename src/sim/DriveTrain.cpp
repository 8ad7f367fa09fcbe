#include "sim/DriveTrain.h"

#include <cmath>
#include <numbers>

namespace velmora::sim {
namespace {
// The motor side's share of the moving mass (the rotor and screw inertia seen along the axis).
constexpr double kMotorShare = 0.3;
constexpr double kCarriageShare = 1.0 - kMotorShare;
// The drive's own damping ratio at the carriage's swing.
constexpr double kDriveDamping = 0.005;
// Coulomb friction of the screw and its bearings (motor side) and of the carriage's guides, in
// mm/s^2 of the factory's whole mass, and the guides' viscous damping (1/s of that mass).
constexpr double kScrewFriction = 10.0;
constexpr double kGuideFriction = 5.0;
constexpr double kGuideDamping = 2.0;
constexpr double kOmega = 2.0 * std::numbers::pi * DriveTrain::kCarriageHz;

double Sign(double v) {
    return v > 0.0 ? 1.0 : -1.0;
}

// The velocity after dt of a mass (its share of the factory's whole, times the mass factor)
// under force, with Coulomb friction that opposes its motion and holds it at rest while the
// force stays within it.
double Advance(double velocity, double force, double friction, double mass, double dt) {
    if (velocity == 0.0) {
        return std::abs(force) <= friction ? 0.0 : (force - friction * Sign(force)) / mass * dt;
    }
    const double next = velocity + (force - friction * Sign(velocity)) / mass * dt;
    return Sign(next) != Sign(velocity) && std::abs(force) <= friction ? 0.0 : next;
}
} // namespace

DriveTrain::DriveTrain(double position) : motor_(position), carriage_(position) {}

double DriveTrain::CarriageHz() const {
    return kCarriageHz * std::sqrt(factors_.stiffness / factors_.mass);
}

void DriveTrain::Step(double current, double dt) {
    const PlantFactors& f = factors_;
    // The drive's pull on the carriage: the spring, and its damping at the ratio the factors
    // give whatever the mass and stiffness.
    const double carriageMass = kCarriageShare * f.mass;
    const double spring = kCarriageShare * kOmega * kOmega * f.stiffness;
    const double damper = 2.0 * kDriveDamping * f.damping * std::sqrt(spring * carriageMass);
    const double pull = spring * WindUp() + damper * (motorVelocity_ - carriageVelocity_);
    motorVelocity_ = Advance(motorVelocity_, kAccelPerAmp * current - pull,
                             kScrewFriction * f.friction, kMotorShare * f.mass, dt);
    carriageVelocity_ =
        Advance(carriageVelocity_, pull - kGuideDamping * f.friction * carriageVelocity_,
                kGuideFriction * f.friction, carriageMass, dt);
    motor_ += motorVelocity_ * dt;
    carriage_ += carriageVelocity_ * dt;
}

} // namespace velmora::sim
