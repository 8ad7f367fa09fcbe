#pragma once

// The trajectory generator of one axis: turns a point move or a jog into a commanded position,
// velocity and acceleration at every servo tick, within the velocity, acceleration and jerk
// limits of the command. An infinite jerk gives a trapezoidal profile, a finite one an S-curve.
// It runs online (no precomputed profile), so a new command may replace one under way.

namespace velmora::sim {

struct ProfileLimits {
    double velocity = 0.0;     // mm/s, > 0
    double acceleration = 0.0; // mm/s^2, > 0
    double jerk = 0.0;         // mm/s^3; infinity for a trapezoidal profile
};

class Trajectory {
public:
    // Starts at rest at position (mm), holding it.
    void Hold(double position);
    void MoveTo(double target, const ProfileLimits& limits);
    // Runs at velocity (mm/s, signed) until told otherwise; 0 brings the axis to rest.
    void Jog(double velocity, const ProfileLimits& limits);
    // Brings the axis to rest with the acceleration of the command under way.
    void Stop();

    void Step(double dt);

    double Position() const { return position_; }
    double Velocity() const { return velocity_; }
    double Acceleration() const { return acceleration_; }
    // At rest after a move or a stop (a jog at non-zero speed never is).
    bool Done() const { return done_; }

private:
    enum class Mode { Hold, Move, Jog };

    double StoppingDistance(double v, double a) const;
    double NextAcceleration(double wantedVelocity, double dt) const;
    void Apply(double acceleration, double dt);
    void StepMove(double dt);

    Mode mode_ = Mode::Hold;
    ProfileLimits limits_{1.0, 1.0, 1.0};
    double target_ = 0.0;
    double jogVelocity_ = 0.0;
    double position_ = 0.0;
    double velocity_ = 0.0;
    double acceleration_ = 0.0;
    bool done_ = true;
};

} // namespace velmora::sim
