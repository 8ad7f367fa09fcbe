#include "sim/ServoAxis.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmora::sim {
namespace {
constexpr double kTwoPi = 2.0 * std::numbers::pi;
// The loops' gains: Kvp is the velocity loop's bandwidth on the whole moving mass and Kpp the
// position loop's, each in units of this many rad/s (the factory 40 and 8 give 100 rad/s and
// 20/s).
constexpr double kGainScale = 2.5;
// An index mark per this many mm of travel, offset from zero.
constexpr double kIndexPitch = 5.0;
constexpr double kIndexOffset = 0.731;
// A stall is current at its limit while the stage stands still, below this speed.
constexpr double kStallSpeed = 0.05; // mm/s
// The share of the amplifier limit that counts as held at the limit.
constexpr double kSaturated = 0.99;

double Finite(double v) {
    return std::isfinite(v) ? v : 0.0;
}

double SafeResolution(std::uint32_t counts) {
    return counts == 0 ? 1.0 : static_cast<double>(counts);
}
} // namespace

ServoAxis::ServoAxis(double travelMin, double travelMax)
    : travelMin_(travelMin), travelMax_(travelMax), drive_((travelMin + travelMax) / 2.0) {
    trajectory_.Hold(drive_.CarriagePosition());
}

void ServoAxis::Configure(const config::AxisDefineParams& define,
                          const config::AxisTuningParams& tuning) {
    define_ = define;
    tuning_ = tuning;
}

void ServoAxis::Enable() {
    if (define_.uiLinearResolution == 0 || define_.fAmplifierCurrentLimit <= 0.0F) {
        return; // an unconfigured axis cannot be powered
    }
    driveOn_ = true;
    trajectory_.Hold(drive_.CarriagePosition());
    velInteg_ = 0.0;
    posInteg_ = 0.0;
}

void ServoAxis::Disable() {
    driveOn_ = false;
    commanded_ = false;
    trajectory_.Hold(drive_.CarriagePosition());
}

bool ServoAxis::MoveTo(double targetMm, const ProfileLimits& limits) {
    if (!driveOn_ || faults_ != 0) {
        return false;
    }
    ProfileLimits capped = limits;
    capped.velocity = std::min(std::abs(limits.velocity), double{define_.fTrajSpeedLimit});
    capped.acceleration = std::min(std::abs(limits.acceleration), double{define_.fTrajAccDecLimit});
    trajectory_.MoveTo(targetMm, capped);
    commanded_ = true;
    return true;
}

bool ServoAxis::Jog(double velocityMm, const ProfileLimits& limits) {
    if (!driveOn_ || faults_ != 0) {
        return false;
    }
    ProfileLimits capped = limits;
    capped.velocity = std::min(std::abs(limits.velocity), double{define_.fTrajSpeedLimit});
    capped.acceleration = std::min(std::abs(limits.acceleration), double{define_.fTrajAccDecLimit});
    trajectory_.Jog(velocityMm, capped);
    commanded_ = true;
    return true;
}

void ServoAxis::Stop() {
    trajectory_.Stop();
}

void ServoAxis::Fault(AxisFault fault) {
    faults_ = static_cast<std::uint16_t>(faults_ | static_cast<std::uint16_t>(fault));
    driveOn_ = false;
    commanded_ = false;
    trajectory_.Hold(drive_.CarriagePosition());
}

void ServoAxis::ClearFaults() {
    faults_ = 0;
    meanCurrent_ = 0.0;
    meanSignedCurrent_ = 0.0;
}

std::int32_t ServoAxis::PositionCounts() const {
    return static_cast<std::int32_t>(
        std::lround(drive_.CarriagePosition() * static_cast<double>(define_.uiLinearResolution)));
}

void ServoAxis::Tick(std::int64_t timeNs, const std::function<void(std::int32_t)>& indexPassed) {
    const double dt = kTickSeconds;
    const double res = SafeResolution(define_.uiLinearResolution);
    trajectory_.Step(dt);

    double velRef = 0.0;
    double velLimited = 0.0;
    double velErr = 0.0;
    double posErrCounts = 0.0;
    if (driveOn_) {
        // Position loop (gain on the error, integral clamped in counts), feed-forward. Gains the
        // tool wrote as inf or NaN make no term rather than a NaN that would stick in the loop.
        // The position integrator holds while the command moves (the stage's lag behind a move
        // would wind it up and push the stage past the target); once the command is at rest it
        // integrates, and both integrators work within their settle limits.
        posErrCounts = (trajectory_.Position() - drive_.CarriagePosition()) * res;
        const bool settling = trajectory_.Done();
        if (settling) {
            posInteg_ += posErrCounts * dt;
        }
        const double posKi = tuning_.fPosKi;
        const double posIntegLimit =
            std::abs(double{settling ? tuning_.fPosIntegSettleLimit : tuning_.fPosIntegLimit});
        const double posIntegTerm =
            Finite(std::clamp(posKi * posInteg_, -posIntegLimit, posIntegLimit));
        if (std::abs(posKi * posInteg_) > posIntegLimit && posKi != 0.0) {
            posInteg_ = posIntegTerm / posKi;
        }
        const double positionTerm =
            mode_ == AxisControlMode::Position
                ? kGainScale * double{tuning_.fPosKp} * (posErrCounts + posIntegTerm) / res
                : 0.0;
        velRef = Finite(positionTerm + double{tuning_.fKvff} * trajectory_.Velocity());
        const double maxSpeed =
            double{define_.fMotorMaxSpeed} / 60.0 * double{define_.fMechanicalLead};
        velLimited = maxSpeed > 0.0 ? std::clamp(velRef, -maxSpeed, maxSpeed) : velRef;

        // Velocity loop on the motor's filtered speed, integral clamped in counts/s.
        const double cutoff = static_cast<double>(tuning_.uiLPFFreq);
        const double alpha = cutoff > 0.0 ? dt / (dt + 1.0 / (kTwoPi * cutoff)) : 1.0;
        velLpf_ += alpha * (drive_.MotorVelocity() - velLpf_);
        velErr = velLimited - velLpf_;
        velInteg_ += velErr * dt;
        const double velKi = tuning_.fVelKi;
        const double integLimit =
            std::abs(double{settling ? tuning_.fVelIntegSettleLimit : tuning_.fVelIntegLimit}) /
            res;
        double integTerm = Finite(velKi * velInteg_);
        if (std::abs(integTerm) > integLimit && velKi != 0.0) {
            integTerm = std::clamp(integTerm, -integLimit, integLimit);
            velInteg_ = integTerm / velKi;
        }
        const double gain = kGainScale * double{tuning_.fVelKp} / DriveTrain::kAccelPerAmp;
        // A limit written as nonsense (negative, inf or NaN) lets no current through.
        const double limit = std::max(0.0, Finite(define_.fAmplifierCurrentLimit));
        current_ = std::clamp(
            Finite(gain * (velErr + integTerm) +
                   double{tuning_.fKaff} * trajectory_.Acceleration() / DriveTrain::kAccelPerAmp),
            -limit, limit);
    } else {
        current_ = 0.0;
        velLpf_ = drive_.MotorVelocity();
    }

    const double before = drive_.CarriagePosition();
    drive_.Step(current_, dt);
    const double after = drive_.CarriagePosition();
    const double lo = std::min(before, after);
    const double hi = std::max(before, after);
    for (double mark = std::ceil((lo - kIndexOffset) / kIndexPitch) * kIndexPitch + kIndexOffset;
         mark <= hi; mark += kIndexPitch) {
        if (mark > lo && indexPassed) {
            indexPassed(static_cast<std::int32_t>(std::lround(mark * res)));
        }
    }

    if (driveOn_) {
        CheckFaults(posErrCounts);
    }
    FillSample(timeNs, velRef, velLimited, velErr, posErrCounts);
}

void ServoAxis::CheckFaults(double posErrCounts) {
    const std::uint32_t window = tuning_.uiFollowingErrWindow;
    if (window != 0 && window != kWindowDisabled && std::abs(posErrCounts) > window) {
        Fault(AxisFault::Following);
        return;
    }
    const double syncCounts =
        std::abs(drive_.WindUp()) * SafeResolution(define_.uiLinearResolution);
    if (define_.uiSyncErrWindow != 0 && define_.uiSyncErrWindow != kWindowDisabled &&
        syncCounts > define_.uiSyncErrWindow) {
        Fault(AxisFault::Synchronization);
        return;
    }
    const double position = drive_.CarriagePosition();
    if (position > travelMax_) {
        Fault(AxisFault::PosLimit);
        return;
    }
    if (position < travelMin_) {
        Fault(AxisFault::NegLimit);
        return;
    }
    // Current at the amplifier's limit for about the over-current time (its mean magnitude,
    // averaged over that time, reaches the limit): a stall when it pushes one way against a
    // stage that stands still, otherwise an over-current (a loop chattering between the limits).
    if (define_.uiOverCurrentTime == 0) {
        return;
    }
    const double averaging =
        static_cast<double>(define_.uiOverCurrentTime) * 1e-3 / std::log(100.0);
    meanCurrent_ += (std::abs(current_) - meanCurrent_) * kTickSeconds / averaging;
    meanSignedCurrent_ += (current_ - meanSignedCurrent_) * kTickSeconds / averaging;
    if (meanCurrent_ >= define_.fAmplifierCurrentLimit * kSaturated) {
        const bool pushing = std::abs(meanSignedCurrent_) >= meanCurrent_ * kSaturated;
        Fault(pushing && std::abs(drive_.CarriageVelocity()) < kStallSpeed
                  ? AxisFault::Stall
                  : AxisFault::Overcurrent);
    }
}

void ServoAxis::FillSample(std::int64_t timeNs, double velRef, double velLimited, double velErr,
                           double posErrCounts) {
    const double res = SafeResolution(define_.uiLinearResolution);
    const double lead = define_.fMechanicalLead > 0.0F ? double{define_.fMechanicalLead} : 1.0;
    const double toRev = 1.0 / lead;
    records::AxisTuningSample& s = sample_;
    s.timeNs = timeNs;
    s.linPosCmd = static_cast<std::int32_t>(std::lround(trajectory_.Position() * res));
    s.cmdVel = static_cast<float>(trajectory_.Velocity() * toRev);
    s.cmdAcc = static_cast<float>(trajectory_.Acceleration() * toRev);
    s.linPosSrc = PositionCounts();
    s.linPosErr = static_cast<std::int32_t>(std::lround(posErrCounts));
    s.posInteg = static_cast<float>(posInteg_);
    s.velPosSrc = static_cast<std::int32_t>(std::lround(
        drive_.MotorPosition() * toRev * static_cast<double>(define_.uiRotaryResolution)));
    s.velRef = static_cast<float>(velRef * toRev);
    s.velLimited = static_cast<float>(velLimited * toRev);
    s.velLpf = static_cast<float>(velLpf_ * toRev);
    s.velErr = static_cast<float>(velErr * toRev);
    s.velInteg = static_cast<float>(velInteg_ * toRev);
    const double limit =
        define_.fAmplifierCurrentLimit > 0.0F ? double{define_.fAmplifierCurrentLimit} : 1.0;
    s.pwmDutyCmd = static_cast<float>(current_ / limit * define_.uiPWMDutyMax);
    s.current = static_cast<float>(current_);
    s.syncErr = static_cast<std::int32_t>(std::lround(drive_.WindUp() * res));
    const std::uint16_t word = StatusWord();
    s.loopFlags = static_cast<std::uint16_t>(
        ((word & (1U << 1)) != 0 ? records::AxisTuningSample::kLoopMoving : 0) |
        ((word & (1U << 2)) != 0 ? records::AxisTuningSample::kLoopSettled : 0));
    settleCycles_ = std::abs(posErrCounts) <= tuning_.uiSettleCountWindow && trajectory_.Done()
                        ? settleCycles_ + 1
                        : 0;
}

std::uint16_t ServoAxis::StatusWord() const {
    std::uint16_t word = faults_;
    const bool enabled = driveOn_ || faults_ != 0;
    if (enabled) {
        word |= 1U << 3;
    }
    if (MotionDone()) {
        word |= 1U << 0;
    }
    if (driveOn_ && !trajectory_.Done()) {
        word |= 1U << 1;
    }
    if (driveOn_ && trajectory_.Done() &&
        settleCycles_ >=
            static_cast<int>(std::max<std::uint32_t>(tuning_.uiSettleCycleWindow, 1))) {
        word |= 1U << 2;
    }
    if ((faults_ & (static_cast<std::uint16_t>(AxisFault::PosLimit) |
                    static_cast<std::uint16_t>(AxisFault::NegLimit))) != 0) {
        word |= 1U << 14;
    }
    return static_cast<std::uint16_t>(word);
}

} // namespace velmora::sim
