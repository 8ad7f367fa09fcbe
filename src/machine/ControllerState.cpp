#include "machine/ControllerState.h"

#include "machine/testing/ProbeTripDefaults.h"

#include <QtEndian>
#include <algorithm>

namespace velmora::machine {

namespace {

constexpr std::size_t kProtocolLevelOffset = 12;
constexpr std::uint8_t kRoutineCalibrate = 1;
constexpr std::uint8_t kRoutineFind = 2;

double toMm(std::int32_t counts, std::uint32_t resolution) {
    return resolution == 0 ? 0.0 : static_cast<double>(counts) / static_cast<double>(resolution);
}

} // namespace

ControllerState::ControllerState(CommandPort& commands)
    : commands_(commands), probeTripBlock_(probeTripBlockFor(TripMode::Ignore)) {}

std::uint32_t ControllerState::protocolLevel() const {
    return qFromLittleEndian<std::uint32_t>(lastConnectReply_.data() + kProtocolLevelOffset);
}

void ControllerState::onConnected(std::span<const std::uint8_t, kReplySize> connectReply) {
    firstStatusPending_ = true;
    std::copy(connectReply.begin(), connectReply.end(), lastConnectReply_.begin());
    linkUp_ = true;
    commands_.setControlMode(controlModes_);
    commands_.setMotionLimits(probeTripBlock_);
    if (tripMode_ != TripMode::Ignore) {
        commands_.prepareSyncForProbeTrigger();
        commands_.probeSignal(kProbeSignalTrigger);
    } else {
        commands_.probeSignal(kProbeSignalIgnore);
    }
    commands_.readAllParameters();
}

void ControllerState::onDisconnected() {
    linkUp_ = false;
    cycleRunning_ = false;
}

void ControllerState::onStatus(const link::MachineStatus& status, const Resolutions& resolutions) {
    lastStatus_ = status;
    hasStatus_ = true;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        positionMm_[axis] = toMm(status.positionCounts[axis], resolutions[axis].linear);
    }

    const bool calibration = status.calibrationPresent();
    calibrationFlag_ = calibration;
    if (calibration != previousCalibrationBit_ || firstStatusPending_) {
        previousCalibrationBit_ = calibration;
        if (calibration) {
            commands_.readLeadCalibration();
        } else {
            calibrationFlag_ = false;
        }
    }

    const bool volume = status.volumeKnown();
    if (volume != previousVolumeBit_) {
        previousVolumeBit_ = volume;
        if (volume) {
            showVolumeDialog_ = true;
            commands_.readVolume();
        } else {
            volume_ = records::VolumeData{};
            volumeValid_ = false;
        }
    } else if (firstStatusPending_) {
        commands_.readVolume();
    }
    firstStatusPending_ = false;
}

void ControllerState::onLeadCalibration(const records::LeadCalibration& leads,
                                        const Resolutions& resolutions) {
    leadCal_ = leads;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const AxisResolution& r = resolutions[axis];
        // A define set without a rotary resolution has no ratio; keep it 0 rather than inf.
        rotaryToLinear_[axis] = r.rotary == 0 ? 0.0
                                               : static_cast<double>(r.linear) *
                                                     static_cast<double>(leads.inUse[axis]) /
                                                     static_cast<double>(r.rotary);
    }
    if (hasStatus_ && lastStatus_.calibrationPresent()) {
        calibrationFlag_ = true;
    }
}

bool ControllerState::onVolume(const records::VolumeData& volume, const Resolutions& resolutions,
                               bool& showDialog) {
    showDialog = false;
    if (!hasStatus_ || !lastStatus_.volumeKnown()) {
        return false;
    }
    volume_ = volume;
    if (protocolLevel() >= records::kVolumeCountsProtocolLevel) {
        for (std::size_t axis = 0; axis < 3; ++axis) {
            for (std::size_t i = 0; i < 4; ++i) {
                volume_.millimetres[axis][i] =
                    toMm(volume.counts[axis][i], resolutions[axis].linear);
            }
        }
    }
    volumeValid_ = true;
    showDialog = showVolumeDialog_;
    showVolumeDialog_ = false;
    return true;
}

void ControllerState::calibrateVolume() {
    commands_.volumeRoutine(kRoutineCalibrate);
}

void ControllerState::findVolume() {
    commands_.volumeRoutine(kRoutineFind);
}

void ControllerState::findVolumeAnswered(bool ok) {
    if (ok || calibrationFlag_) {
        commands_.volumeRoutine(kRoutineFind);
    }
}

void ControllerState::setTripMode(TripMode mode) {
    tripMode_ = mode;
    probeTripBlock_ = probeTripBlockFor(mode);
}

void ControllerState::shutDown() {
    if (cycleRunning_) {
        cycleRunning_ = false;
        commands_.stopAllAxes(probeTripBlock_);
    }
    if (tripMode_ != TripMode::Ignore) {
        setTripMode(TripMode::Ignore);
        commands_.setMotionLimits(probeTripBlock_);
        commands_.probeSignal(kProbeSignalIgnore);
    }
}

} // namespace velmora::machine
