#include "sim/ZoomMotor.h"

#include "sim/FactoryConfiguration.h"

#include <algorithm>
#include <cmath>

namespace velmora::sim {
namespace {
using Z = records::ZoomParams;
constexpr double kAcceleration = 400.0;   // rad/s^2
constexpr double kFeedbackLag = 0.004;    // s, first-order lag of the lens behind its reference
constexpr double kCurrentPerAccel = 2e-4; // A per rad/s^2
constexpr double kHoldCurrent = 0.04;     // A
} // namespace

ZoomMotor::ZoomMotor() : live_(FactoryZoomParams()), saved_(live_) {
    feedback_ = live_.values[Z::InitialPosition];
    reference_.Hold(feedback_);
}

void ZoomMotor::FindRange() {
    state_ = State::NotReady;
    findingLeft_ = kRangeFindSeconds;
    reference_.Stop();
}

void ZoomMotor::Move(float position, float velocity) {
    if (state_ == State::NotReady) {
        return;
    }
    const double lo = live_.values[Z::SoftNegLimit];
    const double hi = live_.values[Z::SoftPosLimit];
    const double target =
        std::clamp(static_cast<double>(position), std::min(lo, hi), std::max(lo, hi));
    reference_.MoveTo(target, {std::clamp(std::abs(static_cast<double>(velocity)), 1.0, 200.0),
                               kAcceleration, INFINITY});
    state_ = State::Moving;
}

void ZoomMotor::Stop() {
    reference_.Stop();
}

void ZoomMotor::WriteParams(std::uint32_t changedMask, const records::ZoomParams& params) {
    for (std::size_t i = 0; i < Z::kCount; ++i) {
        if ((changedMask & (1U << i)) != 0) {
            live_.values[i] = params.values[i];
        }
    }
}

void ZoomMotor::Tick(double dt) {
    if (state_ == State::NotReady && findingLeft_ > 0.0) {
        findingLeft_ -= dt;
        if (findingLeft_ <= 0.0) {
            // Range found: the lens parks at its initial position.
            reference_.MoveTo(live_.values[Z::InitialPosition], {60.0, kAcceleration, INFINITY});
            state_ = State::Ready;
        }
    }
    reference_.Step(dt);
    const double before = feedback_;
    feedback_ += (reference_.Position() - feedback_) * std::min(1.0, dt / kFeedbackLag);
    feedbackVelocity_ = (feedback_ - before) / dt;
    const double posErr = reference_.Position() - feedback_;
    const double velErr = reference_.Velocity() - feedbackVelocity_;
    posInteg_ += posErr * dt;
    velInteg_ += velErr * dt;
    current_ = kHoldCurrent + std::abs(reference_.Acceleration()) * kCurrentPerAccel;
    if (state_ == State::Moving && reference_.Done() &&
        std::abs(posErr) < live_.values[Z::SettleWindow]) {
        state_ = State::Ready;
    }
    history_[historyNext_] = {static_cast<float>(reference_.Position()),
                              static_cast<float>(feedback_),
                              static_cast<float>(reference_.Velocity()),
                              static_cast<float>(feedbackVelocity_),
                              static_cast<float>(posInteg_),
                              static_cast<float>(velInteg_)};
    historyNext_ = (historyNext_ + 1) % history_.size();
}

records::VuvTelemetryFrame ZoomMotor::Telemetry() const {
    records::VuvTelemetryFrame f;
    for (std::size_t i = 0; i < history_.size(); ++i) {
        const auto& s = history_[(historyNext_ + i) % history_.size()];
        f.positionReference[i] = s[0];
        f.positionFeedback[i] = s[1];
        f.velocityReference[i] = s[2];
        f.velocityFeedback[i] = s[3];
        f.positionIntegral[i] = s[4];
        f.velocityIntegral[i] = s[5];
    }
    return f;
}

} // namespace velmora::sim
