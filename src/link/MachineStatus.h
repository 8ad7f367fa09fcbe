#pragma once

// The machine status record: the 508-byte reply to 10/3, the controller's live snapshot. The
// decoder and the encoder share one table of offsets (MachineStatus.cpp), so the tool and the
// simulated controller cannot disagree about the layout. Bytes the record does not name are
// carried as zeros by the encoder and ignored by the decoder.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace velmora::link {

inline constexpr std::size_t kMachineStatusSize = 508;
inline constexpr std::size_t kLastTriggerSize = 48;

// The three e-stop circuits.
enum class EStopState : std::uint8_t { Inactive = 0, Activated = 1, Released = 2 };

// machineState; 0 is the tool's own "no record yet".
enum class MachineState : std::uint8_t {
    None = 0,
    Unconfigured = 1,
    Initialization = 2,
    FindingVolume = 3,
    Idle = 4,
    InFault = 5,
    Asleep = 6,
};

enum class JoystickMode : std::uint8_t { NotConnected = 0, Slow = 1, Rapid = 2 };

struct MachineStatus {
    std::uint8_t category = 10;
    std::uint8_t code = 3;
    std::uint8_t status = 0;
    std::uint8_t pendantEStop = 0;
    std::uint8_t chassisEStop = 0;
    std::uint8_t softwareEStop = 0;
    std::uint8_t machineFlags = 0;
    std::uint8_t machineState = 0;
    std::uint8_t configBusy = 0;
    std::uint8_t estopAux = 0;
    std::uint16_t probeInterfaceBits = 0;
    std::uint16_t pendantWord = 0;
    std::array<std::uint16_t, 3> joystickRaw{};
    std::array<std::int32_t, 3> positionCounts{};
    std::array<float, 3> velocity{};
    std::array<float, 3> motorCurrent{};
    float temperature = 0.0f;
    std::array<std::uint16_t, 3> axisStatus{};
    std::array<float, 3> zoomFeedback{};
    std::uint8_t zoomState = 0;
    std::uint16_t platenStatus = 0;
    std::uint16_t platenFaults = 0;
    std::array<std::uint8_t, kLastTriggerSize> lastTrigger{};
    std::uint32_t triggerCount = 0;
    std::uint8_t upgradeState = 0;

    // machineFlags
    bool CalibrationPresent() const { return (machineFlags & 0x01u) != 0; }
    bool VolumeKnown() const { return (machineFlags & 0x02u) != 0; }
    JoystickMode Joystick() const { return static_cast<JoystickMode>((machineFlags >> 2) & 0x03u); }
    // pendantWord bit 15, and buttons 1 to 8 (bit clear = pressed)
    bool PendantDataValid() const { return (pendantWord & 0x8000u) != 0; }
    bool PendantButtonPressed(unsigned button) const {
        return button >= 1 && button <= 8 && (pendantWord & (1u << (button - 1))) == 0;
    }
    // upgradeState: 0 idle or finished, 2 failed, anything else in progress.
    bool UpgradeFailed() const { return upgradeState == 2; }
    bool UpgradeInProgress() const { return upgradeState != 0 && upgradeState != 2; }

    friend bool operator==(const MachineStatus&, const MachineStatus&) = default;
};

MachineStatus DecodeMachineStatus(std::span<const std::uint8_t, kMachineStatusSize> record);
void EncodeMachineStatus(const MachineStatus& status,
                         std::span<std::uint8_t, kMachineStatusSize> record);

// Position in millimetres from linear-encoder counts and the axis's resolution in counts per
// mm; 0 when the resolution is 0.
double CountsToMm(std::int32_t counts, double countsPerMm);

} // namespace velmora::link
