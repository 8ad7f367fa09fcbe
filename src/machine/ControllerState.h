#pragma once

#include "link/MachineStatus.h"
#include "link/records/LeadCalibration.h"
#include "link/records/VolumeData.h"
#include "machine/CommandPort.h"

#include <array>
#include <cstdint>
#include <span>

namespace velmora::machine {

inline constexpr std::size_t kReplySize = 508;
using ReplyBytes = std::array<std::uint8_t, kReplySize>;

// Probe trip mode of the Testing view, kept application-wide.
enum class TripMode : std::uint8_t { Ignore = 0, Expected = 1, Unexpected = 2 };

inline constexpr std::uint16_t kProbeSignalTrigger = 0x1000;
inline constexpr std::uint16_t kProbeSignalIgnore = 0x1002;

// Per axis, from the define set of the parameter store.
struct AxisResolution {
    std::uint32_t linear = 0;
    std::uint32_t rotary = 0;
};
using Resolutions = std::array<AxisResolution, 3>;

// The controller state the frame keeps for the whole run and its reactions to the controller
// messages. What to send is decided here and sent through CommandPort.
class ControllerState {
public:
    explicit ControllerState(CommandPort& commands);

    void onConnected(std::span<const std::uint8_t, kReplySize> connectReply);
    void onDisconnected();
    void onStatus(const link::MachineStatus& status, const Resolutions& resolutions);
    void onLeadCalibration(const records::LeadCalibration& leads, const Resolutions& resolutions);
    // A volume reply decoded in the layout of protocolLevel(). Returns false when it is ignored
    // (volumeKnown was last seen clear); showDialog is then true when the Volume Data dialog
    // should be shown now.
    bool onVolume(const records::VolumeData& volume, const Resolutions& resolutions,
                  bool& showDialog);

    // The question before Find Volume is needed without a calibration or before the first
    // status of this connection.
    bool findVolumeNeedsQuestion() const { return !m_calibrationFlag || m_firstStatusPending; }
    // Find Volume after its question: OK always runs it, Cancel only with a calibration.
    void findVolumeAnswered(bool ok);
    void findVolume();
    void calibrateVolume();

    // Frame shutdown: stop cycles and leave the probe in "Ignore".
    void shutDown();

    void setTripMode(TripMode mode);
    void setCycleRunning(bool running) { m_cycleRunning = running; }
    void setControlModes(const std::array<std::uint8_t, 3>& modes) { m_controlModes = modes; }

    bool linkUp() const { return m_linkUp; }
    bool firstStatusPending() const { return m_firstStatusPending; }
    bool hasStatus() const { return m_hasStatus; }
    const ReplyBytes& lastConnectReply() const { return m_lastConnectReply; }
    // The last status record; a default record (machine state 0) before one arrived.
    const link::MachineStatus& lastStatus() const { return m_lastStatus; }
    const std::array<double, 3>& positionMm() const { return m_positionMm; }
    bool calibrationPresent() const { return m_calibrationFlag; }
    const records::LeadCalibration& leadCal() const { return m_leadCal; }
    // Per axis: linear encoder resolution x lead in use / rotary encoder resolution.
    const std::array<double, 3>& rotaryToLinear() const { return m_rotaryToLinear; }
    // The last volume data with its limits in millimetres whatever the controller sent.
    const records::VolumeData& volumeData() const { return m_volume; }
    bool volumeValid() const { return m_volumeValid; }
    TripMode tripMode() const { return m_tripMode; }
    const std::array<std::uint8_t, 64>& probeTripBlock() const { return m_probeTripBlock; }
    bool cycleRunning() const { return m_cycleRunning; }
    // The u32 at offset 12 of the connect reply; 4 and above send volume limits in counts.
    std::uint32_t protocolLevel() const;

private:
    CommandPort& m_commands;
    bool m_linkUp = false;
    bool m_firstStatusPending = false;
    bool m_hasStatus = false;
    ReplyBytes m_lastConnectReply{};
    link::MachineStatus m_lastStatus;
    std::array<double, 3> m_positionMm{};
    bool m_calibrationFlag = false;
    bool m_previousCalibrationBit = false;
    bool m_previousVolumeBit = false;
    records::LeadCalibration m_leadCal;
    std::array<double, 3> m_rotaryToLinear{};
    records::VolumeData m_volume;
    bool m_volumeValid = false;
    bool m_showVolumeDialog = false;
    TripMode m_tripMode = TripMode::Ignore;
    std::array<std::uint8_t, 64> m_probeTripBlock{};
    std::array<std::uint8_t, 3> m_controlModes{};
    bool m_cycleRunning = false;
};

} // namespace velmora::machine
