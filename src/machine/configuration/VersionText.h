#pragma once

#include "link/records/LightModuleReply.h"
#include "link/records/VersionRecord.h"

#include <QString>
#include <array>
#include <optional>
#include <span>

namespace velmora::machine {

// The Configuration view's version text: boards, firmware, PCA numbers and the light modules.
// lights holds the replies of SPI channels 0 to 3 in order; the listing stops at the first
// channel whose read failed (nothing). Build times are shown in local time.
QString BuildVersionText(const records::VersionRecord& versions,
                         const std::array<std::uint16_t, 2>& parameterSetVersion,
                         std::span<const std::optional<records::LightModuleReply>> lights);

} // namespace velmora::machine
