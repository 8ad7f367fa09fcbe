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

// The distance the axis needs to come to rest from speed v and acceleration a (both along the
// move), braking at the limits: the acceleration ramps at the jerk limit to a peak deceleration
// (at most the acceleration limit), holds it, and ramps back to zero as the speed reaches zero.
double Trajectory::StoppingDistance(double v, double a) const {
    const double limit = limits_.acceleration;
    if (v <= 0.0) {
        return 0.0;
    }
    if (std::isinf(limits_.jerk)) {
        return v * v / (2.0 * limit);
    }
    const double j = limits_.jerk;
    // The peak deceleration of a profile without a hold, capped by the limit; never less than
    // the deceleration already under way.
    double peak = std::min(std::sqrt(std::max(j * v + a * a / 2.0, 0.0)), limit);
    peak = std::max(peak, -a);
    if (peak <= 0.0) {
        return 0.0;
    }
    const double t1 = (a + peak) / j;
    const double t3 = peak / j;
    const double t2 = std::max((v + a * a / (2.0 * j) - peak * peak / j) / peak, 0.0);
    const double s1 = v * t1 + a * t1 * t1 / 2.0 - j * t1 * t1 * t1 / 6.0;
    const double v1 = v + a * t1 - j * t1 * t1 / 2.0;
    const double s2 = v1 * t2 - peak * t2 * t2 / 2.0;
    const double v2 = v1 - peak * t2;
    const double s3 = v2 * t3 - peak * t3 * t3 / 2.0 + j * t3 * t3 * t3 / 6.0;
    return s1 + s2 + s3;
}

// The acceleration of the next tick toward wantedVelocity: at most the acceleration limit, and
// for an S-curve changed by at most the jerk limit and eased off so the speed does not overshoot.
double Trajectory::NextAcceleration(double wantedVelocity, double dt) const {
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
    return wanted;
}

void Trajectory::Apply(double acceleration, double dt) {
    acceleration_ = acceleration;
    velocity_ += acceleration_ * dt;
    position_ += velocity_ * dt;
}

// Toward the target at up to the speed limit, but never so fast that the axis could no longer
// stop on the target after this tick: the acceleration taken is the largest (up to the one that
// runs toward the speed limit) from which a stop at the limits still fits the remaining distance.
void Trajectory::StepMove(double dt) {
    const double direction = target_ - position_ >= 0.0 ? 1.0 : -1.0;
    const double remaining = std::abs(target_ - position_);
    const auto fits = [&](double alongMove) {
        const double v = velocity_ * direction + alongMove * dt;
        return remaining - v * dt >= StoppingDistance(v, alongMove);
    };
    const double cruise = NextAcceleration(direction * limits_.velocity, dt) * direction;
    double chosen = cruise;
    if (!fits(cruise)) {
        const double a = acceleration_ * direction;
        const double hardest = std::isinf(limits_.jerk)
                                   ? -limits_.acceleration
                                   : std::max(a - limits_.jerk * dt, -limits_.acceleration);
        double low = std::min(hardest, cruise);
        double high = cruise;
        constexpr int kHalvings = 30;
        for (int i = 0; i < kHalvings; ++i) {
            const double middle = (low + high) / 2.0;
            (fits(middle) ? low : high) = middle;
        }
        chosen = low;
    }
    Apply(chosen * direction, dt);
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
        Apply(NextAcceleration(jogVelocity_, dt), dt);
        if (jogVelocity_ == 0.0 && std::abs(velocity_) < limits_.acceleration * dt) {
            Hold(position_);
        }
        return;
    case Mode::Move: {
        const double direction = target_ - position_ >= 0.0 ? 1.0 : -1.0;
        StepMove(dt);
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
