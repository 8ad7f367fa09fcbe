#pragma once

// Everything an upgrade needs before the user confirms it: the package read and checked, its
// components in download order, and each compared with what the controller has installed,
// with the default Allow flags set.

#include "firmware/InstalledVersions.h"
#include "firmware/Package.h"
#include "link/LinkContext.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace velmora::firmware {

enum class PreparationStatus {
    Ready,
    Unreadable,   // the package cannot be used: show kPackageOpenFailedMessage
    Refused,      // a top-level component that may not stand there: refused without a message
    NoController, // the installed versions could not be read
};

struct PreparedUpgrade {
    PreparationStatus status = PreparationStatus::Unreadable;
    std::optional<Package> package;
    std::optional<InstalledVersions> installed;
    QString detail; // why it is not Ready, for the shell
};

PreparedUpgrade PrepareUpgrade(link::LinkContext& link, const QString& path);
PreparedUpgrade PrepareUpgradeFromBytes(link::LinkContext& link, QByteArray bytes);

// Compares every top-level component (children included) with installed.
void CompareComponents(std::vector<PackageComponent>& components,
                       const InstalledVersions& installed);

// An upgrade is worth starting only when at least one top-level component is allowed.
bool AnyTopLevelAllowed(const std::vector<PackageComponent>& components);

} // namespace velmora::firmware
