/*
 * Implements the frame's controller commands by passing each one to a link::CMD_ function on the
 * shared link, apart from the full parameter read, which goes through the store. The bool each
 * method returns is the result of that call. Most are plain forwards; the control modes are
 * converted first, and the sync settings are read, changed and written back.
 */
#include "app/LinkCommands.h"

#include "config/ParameterStore.h"
#include "link/Commands.h"
#include "link/records/SyncSettings.h"
#include "machine/ProbeTripBlock.h"

namespace velmora::app {

bool LinkCommands::setControlMode(const std::array<std::uint8_t, 3>& modes) {
    std::array<link::ControlMode, 3> out{};
    // Any byte other than Velocity's becomes Position, so the controller is sent one of these two
    // modes and no other.
    for (std::size_t axis = 0; axis < out.size(); ++axis) {
        // A mode never chosen yet is position control, the controller's own default.
        out[axis] = modes[axis] == static_cast<std::uint8_t>(link::ControlMode::Velocity)
                        ? link::ControlMode::Velocity
                        : link::ControlMode::Position;
    }
    return link::CMD_SET_CONTROL_MODE(m_link, out);
}

bool LinkCommands::setMotionLimits(std::span<const std::uint8_t, 64> probeTripBlock) {
    return link::CMD_SET_MOTION_LIMITS(m_link, probeTripBlock);
}

bool LinkCommands::probeSignal(std::uint16_t signal) {
    return link::CMD_PROBE_SIGNAL(m_link, signal);
}

bool LinkCommands::prepareSyncForProbeTrigger() {
    std::array<std::uint8_t, records::SyncSettings::kSize> bytes{};
    // The change starts from the controller's current settings; if they cannot be read, nothing is
    // written.
    if (!link::CMD_READ_SYNC_SETTINGS(m_link, bytes)) {
        return false;
    }
    // The old bytes are decoded as an argument, before the encode overwrites the same buffer.
    records::EncodeSyncSettings(
        machine::probeTriggerSyncSettings(records::DecodeSyncSettings(bytes)), bytes);
    return link::CMD_WRITE_SYNC_SETTINGS(m_link, bytes);
}

bool LinkCommands::readAllParameters() {
    return m_store.readAllParameters(m_link);
}

bool LinkCommands::readLeadCalibration() {
    return link::CMD_READ_LEAD_CAL(m_link);
}

bool LinkCommands::readVolume() {
    return link::CMD_READ_VOLUME(m_link);
}

bool LinkCommands::volumeRoutine(std::uint8_t routine) {
    // The cast checks no range, so the caller must pass a value of link::VolumeRoutine.
    return link::CMD_VOLUME_ROUTINE(m_link, static_cast<link::VolumeRoutine>(routine));
}

bool LinkCommands::clearFaults() {
    return link::CMD_CLEAR_FAULTS(m_link);
}

bool LinkCommands::stopAllAxes(std::span<const std::uint8_t, 64> probeTripBlock) {
    constexpr std::uint8_t kAllAxes = 7;
    // The stop is sent as a jog of the three axes with zero for each.
    return link::CMD_JOG(m_link, kAllAxes, {0.0F, 0.0F, 0.0F}, probeTripBlock);
}

} // namespace velmora::app
