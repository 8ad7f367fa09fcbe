#include "sim/ZoomMotor.h"

#include "link/records/ZoomParamFields.h"
#include "sim/FactoryConfiguration.h"

#include <algorithm>
#include <cmath>

namespace velmora::sim {
namespace {
using Z = records::ZoomParams;
constexpr double kAcceleration = 400.0; // rad/s^2
// The lens follows its reference with a first-order lag whose bandwidth (1/s) grows with the
// position gain: the factory gain of 6 gives about 4 ms; a gain of 0 leaves the lens where it is.
constexpr double kBandwidthPerPosKp = 40.0;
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
    stopped_ = false;
}

void ZoomMotor::Stop() {
    reference_.Stop();
    stopped_ = true;
}

void ZoomMotor::WriteParams(std::uint32_t changedMask, const records::ZoomParams& params) {
    for (std::size_t i = 0; i < Z::kCount; ++i) {
        // The mechanical limits are the range the lens found; they are not written.
        if ((changedMask & (1U << i)) != 0 && !records::kZoomParamFields[i].readOnly) {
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
    const double bandwidth =
        std::max(0.0, static_cast<double>(live_.values[Z::PosKp])) * kBandwidthPerPosKp;
    feedback_ += (reference_.Position() - feedback_) * std::min(1.0, dt * bandwidth);
    feedbackVelocity_ = (feedback_ - before) / dt;
    const double posErr = reference_.Position() - feedback_;
    const double velErr = reference_.Velocity() - feedbackVelocity_;
    posInteg_ += posErr * dt;
    velInteg_ += velErr * dt;
    current_ = kHoldCurrent + std::abs(reference_.Acceleration()) * kCurrentPerAccel;
    // A move ends when the lens settled on its target, or once a stop brought the reference to
    // rest (a lens that cannot follow would otherwise report a move for ever).
    if (state_ == State::Moving && reference_.Done() &&
        (stopped_ || std::abs(posErr) < live_.values[Z::SettleWindow])) {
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
