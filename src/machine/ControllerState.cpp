/*
 * Keeps the application's picture of the controller and decides which commands each event calls
 * for. A connection sends the set-up and marks the first status as pending; status records then
 * request calibration and volume data when their bits change or a new connection needs them. The
 * replies come back through OnLeadCalibration and OnVolume, which check them against the last
 * status. The trip mode and its probe trip block outlast a disconnect and are sent again on the
 * next connection.
 */
#include "machine/ControllerState.h"

#include "machine/testing/ProbeTripDefaults.h"

#include <QtEndian>
#include <algorithm>

namespace velmora::machine {

namespace {

constexpr std::size_t kProtocolLevelOffset = 12;
constexpr std::uint8_t kRoutineCalibrate = 1;
constexpr std::uint8_t kRoutineFind = 2;

// resolution is in counts per millimetre: -500 counts at 1000 give -0.5. Both operands become
// double first, since dividing int32 by uint32 would turn a negative position into a large
// unsigned number. A resolution of 0 gives 0.
double ToMm(std::int32_t counts, std::uint32_t resolution) {
    return resolution == 0 ? 0.0 : static_cast<double>(counts) / static_cast<double>(resolution);
}

} // namespace

ControllerState::ControllerState(CommandPort& commands)
    : commands_(commands), probeTripBlock_(ProbeTripBlockFor(TripMode::Ignore)) {}

// Reads 0 until a connect reply has been kept, because the array starts zeroed.
std::uint32_t ControllerState::ProtocolLevel() const {
    return qFromLittleEndian<std::uint32_t>(lastConnectReply_.data() + kProtocolLevelOffset);
}

void ControllerState::TakeConnection(std::span<const std::uint8_t, kReplySize> connectReply) {
    // Makes the next status request the data again even when its bits equal those of the previous
    // connection.
    firstStatusPending_ = true;
    std::copy(connectReply.begin(), connectReply.end(), lastConnectReply_.begin());
    linkUp_ = true;
}

void ControllerState::OnConnected(std::span<const std::uint8_t, kReplySize> connectReply) {
    TakeConnection(connectReply);
    commands_.SetControlMode(controlModes_);
    commands_.SetMotionLimits(probeTripBlock_);
    // The mode may have been chosen before this connection, so the probe is set up to match it.
    if (tripMode_ != TripMode::Ignore) {
        commands_.PrepareSyncForProbeTrigger();
        commands_.ProbeSignal(kProbeSignalTrigger);
    } else {
        commands_.ProbeSignal(kProbeSignalIgnore);
    }
    commands_.ReadAllParameters();
}

void ControllerState::OnDisconnected() {
    linkUp_ = false;
    // With the flag cleared, ShutDown sends no stop for a cycle that ended with the link.
    cycleRunning_ = false;
}

void ControllerState::OnStatus(const link::MachineStatus& status, const Resolutions& resolutions) {
    // Stored first because OnVolume and OnLeadCalibration judge their replies by this record.
    lastStatus_ = status;
    hasStatus_ = true;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        positionMm_[axis] = ToMm(status.positionCounts[axis], resolutions[axis].linear);
    }

    const bool calibration = status.CalibrationPresent();
    calibrationFlag_ = calibration;
    if (calibration != previousCalibrationBit_ || firstStatusPending_) {
        previousCalibrationBit_ = calibration;
        if (calibration) {
            commands_.ReadLeadCalibration();
        } else {
            calibrationFlag_ = false;
        }
    }

    const bool volume = status.VolumeKnown();
    if (volume != previousVolumeBit_) {
        previousVolumeBit_ = volume;
        if (volume) {
            // Armed only when the bit rises. A reconnection with the bit still set takes the
            // branch below, which refreshes the data without showing the dialog again.
            showVolumeDialog_ = true;
            commands_.ReadVolume();
        } else {
            volume_ = records::VolumeData{};
            volumeValid_ = false;
        }
    } else if (firstStatusPending_) {
        commands_.ReadVolume();
    }
    // Cleared last, since both the calibration and the volume checks above depend on it.
    firstStatusPending_ = false;
}

void ControllerState::OnLeadCalibration(const records::LeadCalibration& leads,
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
    // A reply that arrives after the calibration bit has cleared must not raise the flag again.
    if (hasStatus_ && lastStatus_.CalibrationPresent()) {
        calibrationFlag_ = true;
    }
}

bool ControllerState::OnVolume(const records::VolumeData& volume, const Resolutions& resolutions,
                               bool& showDialog) {
    showDialog = false;
    if (!hasStatus_ || !lastStatus_.VolumeKnown()) {
        return false;
    }
    volume_ = volume;
    // From this level on, the limits arrive as counts and are converted in the kept copy: 250000
    // counts at 10000 per millimetre become 25.0. Below it, the decoded millimetres stand.
    if (ProtocolLevel() >= records::kVolumeCountsProtocolLevel) {
        for (std::size_t axis = 0; axis < 3; ++axis) {
            for (std::size_t i = 0; i < 4; ++i) {
                volume_.millimetres[axis][i] =
                    ToMm(volume.counts[axis][i], resolutions[axis].linear);
            }
        }
    }
    volumeValid_ = true;
    showDialog = showVolumeDialog_;
    // One request shows the dialog once; later replies only update the data.
    showVolumeDialog_ = false;
    return true;
}

QString ControllerState::CalibrateVolumeQuestion() {
    return QStringLiteral("The machine will drive down when calibrating. Please remove any objects "
                          "from the stage before continuing.\n");
}

bool ControllerState::CalibrateVolume() {
    return commands_.VolumeRoutine(kRoutineCalibrate);
}

QString ControllerState::FindVolumeQuestion() const {
    if (!calibrationFlag_ || firstStatusPending_) {
        return QStringLiteral("No calibration currently exists for the machine. Please remove any "
                              "objects from the stage before continuing.\n");
    }
    return QStringLiteral("The machine will drive every axis from end to end when finding the "
                          "volume. Please remove any objects from the stage before continuing.\n");
}

bool ControllerState::FindVolumeAnswered(bool ok) {
    // The && keeps the routine from being sent when the user declines.
    return ok && commands_.VolumeRoutine(kRoutineFind);
}

// Sends nothing; it keeps the mode and its block in step, so that later commands carry the
// matching block.
void ControllerState::SetTripMode(TripMode mode) {
    tripMode_ = mode;
    probeTripBlock_ = ProbeTripBlockFor(mode);
}

bool ControllerState::ChangeTripMode(TripMode mode) {
    if (mode == tripMode_) {
        return true;
    }
    SetTripMode(mode);
    bool taken = commands_.SetMotionLimits(probeTripBlock_);
    if (mode == TripMode::Ignore) {
        // The call stands left of && so that it is made even after an earlier refusal; taken stays
        // false once any command has failed.
        taken = commands_.ProbeSignal(kProbeSignalIgnore) && taken;
    } else {
        taken = commands_.PrepareSyncForProbeTrigger() && taken;
        taken = commands_.ProbeSignal(kProbeSignalTrigger) && taken;
    }
    return taken;
}

void ControllerState::ShutDown() {
    // Stops the axes before the trip mode changes, so the stop carries the block still in force.
    if (cycleRunning_) {
        cycleRunning_ = false;
        commands_.StopAllAxes(probeTripBlock_);
    }
    if (tripMode_ != TripMode::Ignore) {
        SetTripMode(TripMode::Ignore);
        commands_.SetMotionLimits(probeTripBlock_);
        commands_.ProbeSignal(kProbeSignalIgnore);
    }
}

} // namespace velmora::machine
