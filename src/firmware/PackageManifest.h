#pragma once

// The JSON manifest from which `velmora-cli pkg build` makes a package (format in
// docs/packages.md): components with tag, identifier, version and payload, nested for "P2LB".

#include "firmware/PackageBuilder.h"

#include <QDir>
#include <QString>
#include <optional>
#include <vector>

namespace velmora::firmware {

struct ManifestResult {
    std::optional<std::vector<ComponentEntry>> components;
    QString error; // names the component at fault, e.g. "components[1].children[0]: ..."
};

// Reads a manifest; payload files are relative to payloadFolder. Refuses unknown tags,
// children for a leaf, payloads for a container, bad versions and unreadable payload files.
ManifestResult ParseManifest(const QByteArray& json, const QDir& payloadFolder);

// Reads the manifest file at path (payload files relative to its folder).
ManifestResult LoadManifest(const QString& path);

} // namespace velmora::firmware
