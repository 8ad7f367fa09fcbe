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
    : m_commands(commands), m_probeTripBlock(probeTripBlockFor(TripMode::Ignore)) {}

std::uint32_t ControllerState::protocolLevel() const {
    return qFromLittleEndian<std::uint32_t>(m_lastConnectReply.data() + kProtocolLevelOffset);
}

void ControllerState::onConnected(std::span<const std::uint8_t, kReplySize> connectReply) {
    m_firstStatusPending = true;
    std::copy(connectReply.begin(), connectReply.end(), m_lastConnectReply.begin());
    m_linkUp = true;
    m_commands.setControlMode(m_controlModes);
    m_commands.setMotionLimits(m_probeTripBlock);
    if (m_tripMode != TripMode::Ignore) {
        m_commands.prepareSyncForProbeTrigger();
        m_commands.probeSignal(kProbeSignalTrigger);
    } else {
        m_commands.probeSignal(kProbeSignalIgnore);
    }
    m_commands.readAllParameters();
}

void ControllerState::onDisconnected() {
    m_linkUp = false;
    m_cycleRunning = false;
}

void ControllerState::onStatus(const link::MachineStatus& status, const Resolutions& resolutions) {
    m_lastStatus = status;
    m_hasStatus = true;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        m_positionMm[axis] = toMm(status.positionCounts[axis], resolutions[axis].linear);
    }

    const bool calibration = status.calibrationPresent();
    m_calibrationFlag = calibration;
    if (calibration != m_previousCalibrationBit || m_firstStatusPending) {
        m_previousCalibrationBit = calibration;
        if (calibration) {
            m_commands.readLeadCalibration();
        } else {
            m_calibrationFlag = false;
        }
    }

    const bool volume = status.volumeKnown();
    if (volume != m_previousVolumeBit) {
        m_previousVolumeBit = volume;
        if (volume) {
            m_showVolumeDialog = true;
            m_commands.readVolume();
        } else {
            m_volume = records::VolumeData{};
            m_volumeValid = false;
        }
    } else if (m_firstStatusPending) {
        m_commands.readVolume();
    }
    m_firstStatusPending = false;
}

void ControllerState::onLeadCalibration(const records::LeadCalibration& leads,
                                        const Resolutions& resolutions) {
    m_leadCal = leads;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const AxisResolution& r = resolutions[axis];
        // A define set without a rotary resolution has no ratio; keep it 0 rather than inf.
        m_rotaryToLinear[axis] = r.rotary == 0 ? 0.0
                                               : static_cast<double>(r.linear) *
                                                     static_cast<double>(leads.inUse[axis]) /
                                                     static_cast<double>(r.rotary);
    }
    if (m_hasStatus && m_lastStatus.calibrationPresent()) {
        m_calibrationFlag = true;
    }
}

bool ControllerState::onVolume(const records::VolumeData& volume, const Resolutions& resolutions,
                               bool& showDialog) {
    showDialog = false;
    if (!m_hasStatus || !m_lastStatus.volumeKnown()) {
        return false;
    }
    m_volume = volume;
    if (protocolLevel() >= records::kVolumeCountsProtocolLevel) {
        for (std::size_t axis = 0; axis < 3; ++axis) {
            for (std::size_t i = 0; i < 4; ++i) {
                m_volume.millimetres[axis][i] =
                    toMm(volume.counts[axis][i], resolutions[axis].linear);
            }
        }
    }
    m_volumeValid = true;
    showDialog = m_showVolumeDialog;
    m_showVolumeDialog = false;
    return true;
}

void ControllerState::calibrateVolume() {
    m_commands.volumeRoutine(kRoutineCalibrate);
}

void ControllerState::findVolume() {
    m_commands.volumeRoutine(kRoutineFind);
}

void ControllerState::findVolumeAnswered(bool ok) {
    if (ok || m_calibrationFlag) {
        m_commands.volumeRoutine(kRoutineFind);
    }
}

void ControllerState::setTripMode(TripMode mode) {
    m_tripMode = mode;
    m_probeTripBlock = probeTripBlockFor(mode);
}

void ControllerState::shutDown() {
    if (m_cycleRunning) {
        m_cycleRunning = false;
        m_commands.stopAllAxes(m_probeTripBlock);
    }
    if (m_tripMode != TripMode::Ignore) {
        setTripMode(TripMode::Ignore);
        m_commands.setMotionLimits(m_probeTripBlock);
        m_commands.probeSignal(kProbeSignalIgnore);
    }
}

} // namespace velmora::machine
