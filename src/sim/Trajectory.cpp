#include "sim/Trajectory.h"

#include <algorithm>
#include <cmath>

namespace velmora::sim {
namespace {
// Below these the axis counts as arrived: it snaps onto the target instead of creeping.
constexpr double kArrivalDistance = 1e-6; // mm
constexpr double kArrivalSpeed = 1e-3;    // mm/s

ProfileLimits Sane(ProfileLimits l) {
    l.velocity = std::max(std::abs(l.velocity), 1e-6);
    l.acceleration = std::max(std::abs(l.acceleration), 1e-6);
    l.jerk = std::isnan(l.jerk) || l.jerk <= 0.0 ? INFINITY : l.jerk;
    return l;
}
} // namespace

void Trajectory::Hold(double position) {
    mode_ = Mode::Hold;
    target_ = position;
    position_ = position;
    velocity_ = 0.0;
    acceleration_ = 0.0;
    done_ = true;
}

void Trajectory::MoveTo(double target, const ProfileLimits& limits) {
    mode_ = Mode::Move;
    limits_ = Sane(limits);
    target_ = target;
    done_ = false;
}

void Trajectory::Jog(double velocity, const ProfileLimits& limits) {
    mode_ = Mode::Jog;
    limits_ = Sane(limits);
    jogVelocity_ = std::clamp(velocity, -limits_.velocity, limits_.velocity);
    done_ = false;
}

void Trajectory::Stop() {
    if (mode_ != Mode::Hold) {
        mode_ = Mode::Jog;
        jogVelocity_ = 0.0;
        done_ = false;
    }
}

// The highest speed from which the axis can still stop within distance: v^2/2a for a
// trapezoid, plus the distance covered while the deceleration ramps in at the jerk limit.
double Trajectory::BrakingSpeed(double distance) const {
    const double a = limits_.acceleration;
    if (std::isinf(limits_.jerk)) {
        return std::sqrt(2.0 * a * distance);
    }
    const double k = a / (2.0 * limits_.jerk);
    return a * (-k + std::sqrt(k * k + 2.0 * distance / a));
}

void Trajectory::Accelerate(double wantedVelocity, double dt) {
    const double a = limits_.acceleration;
    const double dv = wantedVelocity - velocity_;
    double wanted = std::clamp(dv / dt, -a, a);
    if (!std::isinf(limits_.jerk)) {
        // The largest acceleration from which the ramp back to zero, at the jerk limit, ends
        // exactly at the wanted speed; beyond it the speed would overshoot.
        const double ceiling = std::sqrt(2.0 * limits_.jerk * std::abs(dv));
        wanted = std::clamp(wanted, -ceiling, ceiling);
        const double step = limits_.jerk * dt;
        wanted = std::clamp(wanted, acceleration_ - step, acceleration_ + step);
    }
    acceleration_ = wanted;
    velocity_ += acceleration_ * dt;
    position_ += velocity_ * dt;
}

void Trajectory::Step(double dt) {
    if (dt <= 0.0) {
        return;
    }
    switch (mode_) {
    case Mode::Hold:
        velocity_ = 0.0;
        acceleration_ = 0.0;
        return;
    case Mode::Jog:
        Accelerate(jogVelocity_, dt);
        if (jogVelocity_ == 0.0 && std::abs(velocity_) < limits_.acceleration * dt) {
            Hold(position_);
        }
        return;
    case Mode::Move: {
        const double distance = target_ - position_;
        const double direction = distance >= 0.0 ? 1.0 : -1.0;
        const double speed = std::min(limits_.velocity, BrakingSpeed(std::abs(distance)));
        Accelerate(direction * speed, dt);
        const bool crossed = (target_ - position_) * direction < 0.0;
        const bool arrived =
            std::abs(target_ - position_) < kArrivalDistance && std::abs(velocity_) < kArrivalSpeed;
        if (crossed || arrived) {
            Hold(target_);
        }
        return;
    }
    }
}

} // namespace velmora::sim
