#pragma once

// The light modules the light diagnostics know, keyed by a module's 16-bit unique identifier:
// the light's colour and the camera types it works with.

#include <QString>
#include <array>
#include <cstdint>
#include <span>

namespace velmora::machine {

enum class LightColour : std::uint8_t { Unspecified = 0, White = 1, Red = 2, Green = 3 };

struct LightEntry {
    std::uint16_t uniqueId;
    LightColour colour;
    std::array<std::uint8_t, 3> cameraTypes; // 0 = none
};

// Lights of the current hardware generation; a light missing here is "Not phase 2 light".
std::span<const LightEntry> CurrentGenerationLights();
// Lights of the earlier generation, looked up for a light that is not current.
std::span<const LightEntry> EarlierGenerationLights();

// The entry for uniqueId in table, or nullptr.
const LightEntry* FindLight(std::span<const LightEntry> table, std::uint16_t uniqueId);

// "Unspecified", "White", "Red" or "Green".
QString LightColourName(LightColour colour);

// "DMK 33UX265" for camera type 1, "DFK 33UX265" for 2, empty otherwise.
QString CameraTypeName(std::uint8_t cameraType);

} // namespace velmora::machine
