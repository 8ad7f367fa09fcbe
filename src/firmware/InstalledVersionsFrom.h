#pragma once

// Gathers what the comparison needs from the controller's replies and the SN/model block.

#include "config/SnModelParams.h"
#include "firmware/InstalledVersions.h"
#include "link/records/LightModuleReply.h"
#include "link/records/VersionRecord.h"

#include <array>
#include <optional>

namespace velmora::firmware {

// lights holds the replies of SPI channels 0 to 3; a channel that was not read (the reading
// stops at the first failure) is empty and counts as no module.
InstalledVersions
InstalledVersionsFrom(const records::VersionRecord& versions, const config::SnModelParams& snModel,
                      const std::array<std::optional<records::LightModuleReply>, 4>& lights);

} // namespace velmora::firmware
