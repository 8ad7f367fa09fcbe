#pragma once

// One component of a loaded package as the upgrade shows and sends it.

#include "firmware/PackageFormat.h"

#include <QString>
#include <cstddef>
#include <vector>

namespace velmora::firmware {

// Installed against packaged version; the order matters: a container takes its highest child.
enum class ComparisonResult { NotPresent = 0, Equal = 1, Downgrade = 2, Upgrade = 3 };

// "Not Present", "Equal", "Downgrade" or "Upgrade".
QString ComparisonText(ComparisonResult result);

struct PackageComponent {
    std::size_t headerOffset = 0; // file position of the component header
    ComponentHeader header;
    bool reboots = false;
    bool nested = false;
    bool allow = false;
    ComparisonResult result = ComparisonResult::NotPresent;

    QString name;
    QString identifierText;
    QString installedVersion;
    QString packageVersion;
    QString comparisonText;

    std::vector<PackageComponent> children; // only for a container

    std::size_t PayloadOffset() const { return headerOffset + kComponentHeaderSize; }
};

} // namespace velmora::firmware
