#pragma once

// The order in which top-level components are downloaded: the lights first and the LB package,
// which restarts the controller, last.

#include "firmware/PackageComponent.h"

#include <vector>

namespace velmora::firmware {

// Sorts components into download order: every "LITE", then "PFPG", "PDSP", "PLAT", "P2LB"
// (components of one tag keep their order). False, and components unchanged, when one of them
// has a tag that may not stand at the top level.
bool OrderComponents(std::vector<PackageComponent>& components);

} // namespace velmora::firmware
