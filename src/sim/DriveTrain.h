#pragma once

// The mechanics of one simulated axis: the motor (rotor and screw, read by the rotary encoder)
// drives the carriage (read by the linear scale) through a drive that gives a little, a spring
// with a trace of damping of its own. Held by a motor that does not move, the carriage would
// swing on that spring at kCarriageHz. A velocity loop that lets the motor yield a little to
// the swing damps it; one that holds the motor too stiffly leaves it almost undamped, and the
// position loop, closed on the linear scale, then rings at it or, hotter still, keeps it going.
// Positions are in mm along the axis and forces are given as the acceleration they would give
// the factory's whole moving mass (mm/s^2), so the drive's wind-up is the rotary encoder's
// position less the linear scale's.
//
// The mechanics can be changed from the factory's by factors (PlantFactors): a heavier load, a
// softer or stiffer drive, more or less friction, a better or worse damped spring, so that a
// tuner can be tried on machines it has not seen.

namespace velmora::sim {

// Factors of the factory mechanics, 1 = as built.
struct PlantFactors {
    double mass = 1.0;      // the whole moving mass (motor and carriage alike)
    double stiffness = 1.0; // the drive's spring
    double friction = 1.0;  // Coulomb friction of screw and guides, the guides' viscous damping
    double damping = 1.0;   // the drive's own damping ratio

    bool operator==(const PlantFactors&) const = default;
};

class DriveTrain {
public:
    // The factory's whole moving mass's acceleration per amp of motor current.
    static constexpr double kAccelPerAmp = 500.0; // mm/s^2 per A
    // The factory carriage's swing on the drive with the motor held still.
    static constexpr double kCarriageHz = 18.0;

    // Motor and carriage at rest at position (mm), the drive relaxed.
    explicit DriveTrain(double position);

    // Takes effect from the next step; motion and wind-up go on as they are.
    void SetFactors(const PlantFactors& factors) { factors_ = factors; }
    const PlantFactors& Factors() const { return factors_; }
    // The carriage's swing with the motor held still, with the factors in force.
    double CarriageHz() const;

    // One step of dt seconds with the motor current (A).
    void Step(double current, double dt);

    double MotorPosition() const { return motor_; }
    double MotorVelocity() const { return motorVelocity_; }
    double CarriagePosition() const { return carriage_; }
    double CarriageVelocity() const { return carriageVelocity_; }
    // How far the motor leads the carriage (mm).
    double WindUp() const { return motor_ - carriage_; }

private:
    PlantFactors factors_;
    double motor_;
    double motorVelocity_ = 0.0;
    double carriage_;
    double carriageVelocity_ = 0.0;
};

} // namespace velmora::sim
