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

    void OnConnected(std::span<const std::uint8_t, kReplySize> connectReply);
    // A connection whose set-up was sent by someone else (the command line tool's commands join
    // a connection as they find it): the connect reply is kept and the link counts as up, but
    // nothing is sent. OnConnected does this first.
    void TakeConnection(std::span<const std::uint8_t, kReplySize> connectReply);
    void OnDisconnected();
    void OnStatus(const link::MachineStatus& status, const Resolutions& resolutions);
    void OnLeadCalibration(const records::LeadCalibration& leads, const Resolutions& resolutions);
    // A volume reply decoded in the layout of protocolLevel(). Returns false when it is ignored
    // (volumeKnown was last seen clear); showDialog is then true when the Volume Data dialog
    // should be shown now.
    bool OnVolume(const records::VolumeData& volume, const Resolutions& resolutions,
                  bool& showDialog);

    // Find Volume drives every axis from end to end, so the user is always asked first, as
    // Calibrate Volume asks. Without a calibration, or before the first status of this
    // connection, the question says that no calibration exists.
    QString FindVolumeQuestion() const;
    // Find Volume after its question: sent only on OK. Returns whether the routine was sent and
    // taken (false when it was not sent at all).
    bool FindVolumeAnswered(bool ok);
    // Calibrate Volume drives the machine down: the question asked before it is sent.
    static QString CalibrateVolumeQuestion();
    bool CalibrateVolume();

    // Frame shutdown: stop cycles and leave the probe in "Ignore".
    void ShutDown();

    void SetTripMode(TripMode mode);
    // A new trip mode chosen (the Testing view's drop-down, a command line move's --trip): its
    // probe trip block is sent, then the probe is set up for triggering ("Expected",
    // "Unexpected") or to be ignored. Nothing is sent when the mode is the one in force. False
    // when the controller did not take every command sent.
    bool ChangeTripMode(TripMode mode);
    void SetCycleRunning(bool running) { cycleRunning_ = running; }
    void SetControlModes(const std::array<std::uint8_t, 3>& modes) { controlModes_ = modes; }

    bool LinkUp() const { return linkUp_; }
    bool FirstStatusPending() const { return firstStatusPending_; }
    bool HasStatus() const { return hasStatus_; }
    const ReplyBytes& LastConnectReply() const { return lastConnectReply_; }
    // The last status record; a default record (machine state 0) before one arrived.
    const link::MachineStatus& LastStatus() const { return lastStatus_; }
    const std::array<double, 3>& PositionMm() const { return positionMm_; }
    bool CalibrationPresent() const { return calibrationFlag_; }
    const records::LeadCalibration& LeadCal() const { return leadCal_; }
    // Per axis: linear encoder resolution x lead in use / rotary encoder resolution.
    const std::array<double, 3>& RotaryToLinear() const { return rotaryToLinear_; }
    // The last volume data with its limits in millimetres whatever the controller sent.
    const records::VolumeData& VolumeData() const { return volume_; }
    bool VolumeValid() const { return volumeValid_; }
    TripMode CurrentTripMode() const { return tripMode_; }
    const std::array<std::uint8_t, 64>& ProbeTripBlock() const { return probeTripBlock_; }
    bool CycleRunning() const { return cycleRunning_; }
    // The u32 at offset 12 of the connect reply; 4 and above send volume limits in counts.
    std::uint32_t ProtocolLevel() const;

private:
    CommandPort& commands_;
    bool linkUp_ = false;
    bool firstStatusPending_ = false;
    bool hasStatus_ = false;
    ReplyBytes lastConnectReply_{};
    link::MachineStatus lastStatus_;
    std::array<double, 3> positionMm_{};
    bool calibrationFlag_ = false;
    bool previousCalibrationBit_ = false;
    bool previousVolumeBit_ = false;
    records::LeadCalibration leadCal_;
    std::array<double, 3> rotaryToLinear_{};
    records::VolumeData volume_;
    bool volumeValid_ = false;
    bool showVolumeDialog_ = false;
    TripMode tripMode_ = TripMode::Ignore;
    std::array<std::uint8_t, 64> probeTripBlock_{};
    std::array<std::uint8_t, 3> controlModes_{};
    bool cycleRunning_ = false;
};

} // namespace velmora::machine
