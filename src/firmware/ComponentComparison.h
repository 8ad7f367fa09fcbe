#pragma once

// Installed against packaged version of each component, with the texts the confirmation shows.

#include "firmware/InstalledVersions.h"
#include "firmware/PackageComponent.h"

namespace velmora::firmware {

// Fills the texts, the comparison result and the default Allow flag (true unless not present)
// of component and of its children. A container's result is the highest among its children.
ComparisonResult CompareComponent(PackageComponent& component, const InstalledVersions& installed);

// "%u.%u.%lu".
QString VersionText(const ComponentVersion& version);

} // namespace velmora::firmware
