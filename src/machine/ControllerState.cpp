#include "machine/ControllerState.h"

#include "machine/ProbeTripBlock.h"

#include <QtEndian>
#include <algorithm>

namespace velmora::machine {

namespace {

constexpr std::size_t kProtocolLevelOffset = 12;
constexpr std::uint32_t kCountsProtocolLevel = 4;
constexpr std::uint8_t kRoutineCalibrate = 1;
constexpr std::uint8_t kRoutineFind = 2;

double toMm(std::int32_t counts, std::uint32_t resolution) {
    return resolution == 0 ? 0.0 : static_cast<double>(counts) / static_cast<double>(resolution);
}

} // namespace

ControllerState::ControllerState(ControllerCommands& commands)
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

void ControllerState::onStatus(std::span<const std::uint8_t, kReplySize> record,
                               const StatusFacts& facts, const Resolutions& resolutions) {
    std::copy(record.begin(), record.end(), m_lastStatus.begin());
    m_lastFacts = facts;
    m_hasStatus = true;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        m_positionMm[axis] = toMm(facts.positionCounts[axis], resolutions[axis].linear);
    }

    m_calibrationFlag = facts.calibrationPresent;
    if (facts.calibrationPresent != m_previousCalibrationBit || m_firstStatusPending) {
        m_previousCalibrationBit = facts.calibrationPresent;
        if (facts.calibrationPresent) {
            m_commands.readLeadCalibration();
        } else {
            m_calibrationFlag = false;
        }
    }

    if (facts.volumeKnown != m_previousVolumeBit) {
        m_previousVolumeBit = facts.volumeKnown;
        if (facts.volumeKnown) {
            m_showVolumeDialog = true;
            m_commands.readVolume();
        } else {
            m_volume = VolumeData{};
        }
    } else if (m_firstStatusPending) {
        m_commands.readVolume();
    }
    m_firstStatusPending = false;
}

void ControllerState::onLeadCalibration(const std::array<float, 9>& leads,
                                        const Resolutions& resolutions) {
    for (std::size_t axis = 0; axis < 3; ++axis) {
        m_leadCal.nominalLead[axis] = leads[axis];
        m_leadCal.calibratedLead[axis] = leads[3 + axis];
        m_leadCal.leadInUse[axis] = leads[6 + axis];
        const AxisResolution& r = resolutions[axis];
        // A define set without a rotary resolution has no ratio; keep it 0 rather than inf.
        m_leadCal.rotaryToLinear[axis] = r.rotary == 0
                                             ? 0.0
                                             : static_cast<double>(r.linear) *
                                                   static_cast<double>(m_leadCal.leadInUse[axis]) /
                                                   static_cast<double>(r.rotary);
    }
    if (m_hasStatus && m_lastFacts.calibrationPresent) {
        m_calibrationFlag = true;
    }
}

bool ControllerState::onVolumeCounts(const VolumeCounts& counts, const Resolutions& resolutions) {
    VolumeMm mm;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        for (std::size_t i = 0; i < 4; ++i) {
            mm.limits[axis][i] = toMm(counts.limits[axis][i], resolutions[axis].linear);
        }
    }
    mm.value = counts.value;
    return onVolumeMm(mm);
}

bool ControllerState::onVolumeMm(const VolumeMm& mm) {
    if (!m_hasStatus || !m_lastFacts.volumeKnown) {
        return false;
    }
    m_volume.limitsMm = mm.limits;
    m_volume.value = mm.value;
    m_volume.valid = true;
    const bool show = m_showVolumeDialog;
    m_showVolumeDialog = false;
    return show;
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
