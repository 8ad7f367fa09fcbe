#pragma once

// Asks the controller what it has installed: the version record, the SN/model block and the
// light modules of SPI channels 0 to 3.

#include "firmware/InstalledVersions.h"
#include "link/LinkContext.h"

#include <QString>
#include <optional>

namespace velmora::firmware {

// Nothing, with the reason in error, when the version record or the SN/model block cannot be
// read. The light channels are read in turn until the first that fails; the rest count as empty.
std::optional<InstalledVersions> ReadInstalledVersions(link::LinkContext& link, QString& error);

} // namespace velmora::firmware
