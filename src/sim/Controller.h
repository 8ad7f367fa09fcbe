#pragma once

// The simulated RE2 controller: the machine behind the USB device. It takes one request (the
// bytes of a 32, 508 or 1020-byte packet on a pipe pair) and produces the reply the real
// controller would give, or nothing. It checks every request's check word against the
// connection value it handed out, keeps the parameter blocks in a flash image, runs the machine
// states, the three axes, e-stops, pendant, probe interface, lights, thermometers, triggers,
// zoom motor and platen, and installs firmware.
//
// Not thread-safe: SimulatedMachine serialises every call. Time moves only through AdvanceTo.

#include "link/MachineStatus.h"
#include "link/records/IndexCountRecord.h"
#include "link/records/LightModuleReply.h"
#include "link/records/ProbeTripBlock.h"
#include "link/records/VersionRecord.h"
#include "link/records/VolumeData.h"
#include "sim/ControllerLog.h"
#include "sim/FirmwareInstaller.h"
#include "sim/FlashImage.h"
#include "sim/Platen.h"
#include "sim/ServoAxis.h"
#include "sim/Thermometers.h"
#include "sim/TriggerUnit.h"
#include "sim/ZoomMotor.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <vector>

namespace velmora::sim {

// Reply status bytes of refusals (0 is accepted, 240 a completed firmware component).
namespace reply_status {
inline constexpr std::uint8_t kRefused = 1;
inline constexpr std::uint8_t kWrongState = 2;
inline constexpr std::uint8_t kBadBlock = 3;
inline constexpr std::uint8_t kBadCheckWord = 0xE0;
inline constexpr std::uint8_t kWrongSize = 0xE1;
inline constexpr std::uint8_t kWrongPair = 0xE2;
inline constexpr std::uint8_t kUnknownCommand = 0xFE;
} // namespace reply_status

enum class EStopCircuit : std::uint8_t { Pendant, Chassis, Software };

// What a probe touch does to the motion under way, as the last move or jog asked: nothing, end
// the move (a measuring touch), or halt every axis (a collision).
enum class ProbeTrip : std::uint8_t { Ignore, Expected, Unexpected };

// Bits of probeInterfaceBits.
namespace probe_bits {
inline constexpr unsigned kStop = 0;
inline constexpr unsigned kPowerOff = 1; // PPOFF: a powered-off probe never trips
inline constexpr unsigned kDamp = 2;
inline constexpr unsigned kHalt = 3;         // set by an unexpected touch until faults are cleared
inline constexpr unsigned kSync = 4;         // set while the stylus is deflected
inline constexpr unsigned kDisconnected = 5; // the interface is not connected
} // namespace probe_bits

class Controller {
public:
    static constexpr std::uint32_t kProtocolLevel = 4;
    static constexpr auto kInitializationTime = std::chrono::milliseconds(800);
    static constexpr auto kUpgradeInstallTime = std::chrono::milliseconds(600);
    // After the reply that completes an LB package the controller restarts this much later.
    static constexpr auto kRestartDelay = std::chrono::milliseconds(50);

    explicit Controller(std::uint32_t seed);

    // Runs the servo ticks and timers up to machine time now.
    void AdvanceTo(std::chrono::nanoseconds now);
    // The reply to one request on pair, or nothing when the controller stays silent.
    std::optional<std::vector<std::uint8_t>> Handle(std::size_t pair,
                                                    std::span<const std::uint8_t> request);
    // A power cycle: the live parameters come back from flash, the connection value is gone,
    // the machine boots again. Firmware versions installed before stay.
    void Restart();
    // True once an installed LB package wants the controller restarted.
    bool RestartRequested() const;
    void ClearRestartRequest() { restartAt_.reset(); }

    // The control panel's operations.
    void PressEStop(EStopCircuit circuit);
    void ReleaseEStop(EStopCircuit circuit);
    void SetPendantButton(int button, bool pressed); // buttons 1 to 8
    void SetPendantConnected(bool connected);
    void SetJoystick(const std::array<std::uint16_t, 3>& raw); // 512 = centre
    void SetJoystickMode(link::JoystickMode mode);
    void SetProbeSignal(unsigned bit, bool on); // bits 0 to 5 of the probe word
    // The stylus deflected (or back at rest). A touch while the interface is connected and the
    // probe powered latches a probe trigger and acts on the motion as its trip mode says.
    void SetProbeTouched(bool touched);
    void FaultAxis(std::size_t axis, AxisFault fault);
    // The axis's mechanics as factors of the factory's (axis 0..2; others are ignored).
    void SetPlant(std::size_t axis, const PlantFactors& factors);
    PlantFactors Plant(std::size_t axis) const;
    void SetLight(std::size_t spiChannel, std::optional<records::LightModuleReply> module);
    // Unplugging keeps the module aside; plugging in puts back the one last unplugged from that
    // channel, or otherwise when none was. A channel that holds a module keeps it.
    void UnplugLight(std::size_t spiChannel);
    void PlugInLight(std::size_t spiChannel, const records::LightModuleReply& otherwise);
    // Armed until the next installed component takes it.
    void FailNextUpgrade() { failNextUpgrade_ = true; }
    bool UpgradeFailureArmed() const { return failNextUpgrade_; }
    void StallPlaten() { platen_.Stall(); }
    const Platen& PlatenState() const { return platen_; }

    link::MachineStatus Status() const;
    const records::VersionRecord& Versions() const { return versions_; }
    const FlashImage& Flash() const { return flash_; }
    const ServoAxis& Axis(std::size_t i) const { return axes_.at(i); }
    const Thermometers& Temperatures() const { return thermometers_; }
    std::uint32_t ConnectionValue() const { return connectionValue_; }
    // Requests refused so far because their check word did not carry the connection
    // value: a tool that stamps a request before its handshake, or keeps an old value.
    std::uint64_t BadCheckWords() const { return badCheckWords_; }
    const ZoomMotor& Zoom() const { return zoom_; }
    ZoomMotor& Zoom() { return zoom_; }
    std::array<std::uint32_t, 40> LightValues(std::size_t spiChannel) const;

private:
    using Reply = std::vector<std::uint8_t>;
    static std::int64_t Ns(std::chrono::nanoseconds d) { return d.count(); }

    void Boot();
    void Tick();
    void ApplyConfiguration();
    void UpdateMachineState();
    bool AnyEStopActivated() const;
    bool CanMove() const;
    void ProbeTouched();
    static ProbeTrip TripOf(std::uint8_t armed, std::uint8_t mode);
    std::array<std::int32_t, 3> Positions() const;
    std::array<std::int32_t, 3> Encoders() const;

    // One handler per command group; each fills reply (already echoed, status 0).
    void HandleSystem(std::span<const std::uint8_t> rq, Reply& reply);
    void HandleMotion(std::span<const std::uint8_t> rq, Reply& reply);
    void HandleParameters(std::span<const std::uint8_t> rq, Reply& reply);
    void HandleZoom(std::span<const std::uint8_t> rq, Reply& reply);
    void HandleSensors(std::span<const std::uint8_t> rq, Reply& reply);
    void HandleBulk(std::span<const std::uint8_t> rq, Reply& reply);
    void HandlePlaten(std::span<const std::uint8_t> rq, Reply& reply);
    void HandleFirmware(std::span<const std::uint8_t> rq, Reply& reply);
    void Install(const ReceivedComponent& component);
    void ReadBlock(BlockKind kind, Reply& reply);
    void WriteBlock(BlockKind kind, std::span<const std::uint8_t> rq, Reply& reply);
    void FindVolume();

    std::mt19937 rng_;
    std::int64_t nowNs_ = 0;
    std::int64_t tickedNs_ = 0;
    std::uint32_t connectionValue_ = 0;
    std::uint64_t badCheckWords_ = 0;

    FlashImage flash_;
    records::VersionRecord versions_;
    std::array<ServoAxis, 3> axes_;
    link::MachineState state_ = link::MachineState::Initialization;
    std::int64_t stateUntilNs_ = 0; // end of Initialization
    std::array<std::uint8_t, 3> estops_{};
    std::uint16_t pendantButtons_ = 0xFF; // 1 = released
    bool pendantConnected_ = true;
    std::array<std::uint16_t, 3> joystick_{512, 512, 512};
    link::JoystickMode joystickMode_ = link::JoystickMode::Slow;
    std::uint16_t probeBits_ = 0;
    bool probeTouched_ = false;
    ProbeTrip motionTrip_ = ProbeTrip::Ignore;
    std::array<std::optional<records::LightModuleReply>, 4> lights_;
    std::array<std::optional<records::LightModuleReply>, 4> unpluggedLights_;
    std::array<std::array<std::uint32_t, 40>, 4> lightValues_{};
    bool lightCycle_ = false;
    std::array<records::IndexCountRecord, 3> indexCounts_{};
    bool calibrationPresent_ = true;
    std::optional<records::VolumeData> volume_;
    int volumePhase_ = 0; // 0 idle, 1 to negative end, 2 to positive end, 3 to centre
    std::int64_t configBusyUntilNs_ = 0;
    TriggerUnit triggers_;
    Thermometers thermometers_;
    ZoomMotor zoom_;
    Platen platen_;
    ControllerLog log_;
    FirmwareInstaller installer_;
    std::uint8_t upgradeState_ = 0;
    std::int64_t upgradeUntilNs_ = 0;
    bool failNextUpgrade_ = false;
    std::optional<std::int64_t> restartAt_;
};

} // namespace velmora::sim
