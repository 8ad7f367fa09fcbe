#pragma once

// The component list of a package as text, one row per component in the confirmation's
// depth-first order (a container followed by its children).

#include "firmware/PackageComponent.h"

#include <QString>
#include <vector>

namespace velmora::cli {

// Without installed versions: name, tag, identifier, package version and payload length.
QString PackageContentsTable(const std::vector<firmware::PackageComponent>& components);

// After CompareComponent: name, identifier, installed ">>>" package version, comparison and
// whether the component is allowed by default.
QString PackageComparisonTable(const std::vector<firmware::PackageComponent>& components);

} // namespace velmora::cli
