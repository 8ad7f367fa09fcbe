#pragma once

// What the controller has installed, gathered from the version record (10/1), the SN/model
// block and the light-module replies (12/56) of SPI channels 0 to 3. The comparison reads only
// this, so it does not depend on how those replies were obtained.

#include "firmware/PackageFormat.h"

#include <array>
#include <cstdint>

namespace velmora::firmware {

struct InstalledLightModule {
    bool present = false;
    std::uint32_t lightModel = 0;
    ComponentVersion version;
};

struct InstalledVersions {
    ComponentVersion lbApplication;
    ComponentVersion lbFpga;
    ComponentVersion zbDsp;
    ComponentVersion zbFpga;
    ComponentVersion platen;
    bool zbPresent = false;
    bool platenPresent = false;
    std::array<InstalledLightModule, 4> lights{}; // SPI channels 0 to 3; unread ones absent
    std::uint32_t modelType = 0;                  // of the SN/model block
    std::uint16_t parameterSetMajor = 0;
    std::uint16_t parameterSetMinor = 0;
};

} // namespace velmora::firmware
