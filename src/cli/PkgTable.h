#pragma once

// The component list of a package as text, one row per component in the confirmation's
// depth-first order (a container followed by its children), or as JSON, each container
// holding its children.

#include "firmware/PackageComponent.h"

#include <QJsonArray>
#include <QString>
#include <vector>

namespace velmora::cli {

// Without installed versions: name, tag, identifier, package version and payload length.
QString PackageContentsTable(const std::vector<firmware::PackageComponent>& components);

// After CompareComponent: name, identifier, installed ">>>" package version, comparison and
// whether the component is allowed by default.
QString PackageComparisonTable(const std::vector<firmware::PackageComponent>& components);

// The same columns as JSON: name, tag, identifier (null for none), version and bytes.
QJsonArray PackageContentsJson(const std::vector<firmware::PackageComponent>& components);

// After CompareComponent, the same columns as JSON: name, identifier, installed, package,
// comparison and allow (null for a nested component, which has no choice of its own).
QJsonArray PackageComparisonJson(const std::vector<firmware::PackageComponent>& components);

} // namespace velmora::cli
