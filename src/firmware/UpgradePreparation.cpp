/*
 * Loads a package from a path or from bytes and takes both through the same steps in Prepare:
 * order the components, read the installed versions, compare. The first step that fails sets the
 * status and detail and ends the preparation.
 */
#include "firmware/UpgradePreparation.h"

#include "firmware/ComponentComparison.h"
#include "firmware/ComponentOrder.h"
#include "firmware/InstalledVersionsReader.h"

#include <algorithm>

namespace velmora::firmware {

namespace {

// The package is handed over only with Ready; after a failure prepared.package stays empty. The
// package checks come first, so an unusable package is reported without any exchange with the
// controller.
PreparedUpgrade Prepare(link::LinkContext& link, PackageLoadResult loaded) {
    PreparedUpgrade prepared;
    if (!loaded.package) {
        prepared.status = PreparationStatus::Unreadable;
        prepared.detail = loaded.error;
        return prepared;
    }
    if (!OrderComponents(loaded.package->components)) {
        prepared.status = PreparationStatus::Refused;
        prepared.detail = QStringLiteral("the package holds a component that may not stand at "
                                         "its top level");
        return prepared;
    }
    QString error;
    prepared.installed = ReadInstalledVersions(link, error);
    if (!prepared.installed) {
        prepared.status = PreparationStatus::NoController;
        prepared.detail = error;
        return prepared;
    }
    // Must run before the move below, which takes the components out of loaded.
    CompareComponents(loaded.package->components, *prepared.installed);
    prepared.package = std::move(loaded.package);
    prepared.status = PreparationStatus::Ready;
    return prepared;
}

} // namespace

PreparedUpgrade PrepareUpgrade(link::LinkContext& link, const QString& path) {
    return Prepare(link, LoadPackage(path));
}

PreparedUpgrade PrepareUpgradeFromBytes(link::LinkContext& link, QByteArray bytes) {
    return Prepare(link, ParsePackage(std::move(bytes)));
}

void CompareComponents(std::vector<PackageComponent>& components,
                       const InstalledVersions& installed) {
    for (PackageComponent& component : components) {
        CompareComponent(component, installed);
    }
}

// Looks at the top level only: a flag set on a child does not count, and an empty list gives
// false.
bool AnyTopLevelAllowed(const std::vector<PackageComponent>& components) {
    return std::ranges::any_of(components, [](const PackageComponent& c) { return c.allow; });
}

} // namespace velmora::firmware
