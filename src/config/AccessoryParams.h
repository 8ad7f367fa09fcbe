#pragma once

// The accessory block: joystick speeds, snapshot delay and the touch-probe interface
// (252 bytes).

#include "config/Record.h"

namespace velmora::config {

// Debounce settings of one probe type (32 bytes; the last five words are reserved).
struct ProbeDebounceParams {
    float fDebounceSpeedThresh = 0;
    float fDebounceTimeFast = 0;
    float fDebounceTimeSlow = 0;
};

// The touch-probe interface (48 bytes at accessory offset 0x78).
struct TouchProbeParams {
    std::uint32_t u32Type = 0;
    ProbeDebounceParams sPrbTP20;
    ProbeDebounceParams sPrbTP200;
};

struct AccessoryParams {
    static constexpr std::size_t kSize = 252;
    // Reserved bytes that .spiheader files always store as zero.
    static constexpr std::size_t kFileZeroedOffset = 0x18;
    static constexpr std::size_t kFileZeroedLength = 68;

    std::array<float, 3> fJoystickTopSpeedNormal{}; // X, Y, Z
    std::array<float, 3> fJoystickTopSpeedRapid{};
    float fSnapshotCaptureDelay = 0;
    TouchProbeParams sTouchProbeParams;
    std::array<std::uint8_t, kSize> carried{}; // reserved areas

    static std::span<const FieldInfo<AccessoryParams>> Fields();
    friend bool operator==(const AccessoryParams& a, const AccessoryParams& b) {
        return RecordBytes(a) == RecordBytes(b);
    }
};

} // namespace velmora::config
