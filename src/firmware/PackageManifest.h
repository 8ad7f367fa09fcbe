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

struct ManifestOptions {
    // Payload paths that are absolute or lead out of the payload folder ("../x") are refused
    // unless this is set, so a manifest from elsewhere cannot pull in any file of the computer.
    bool allowOutsidePayloads = false;
};

// Reads a manifest; payload files are relative to payloadFolder. Refuses unknown tags,
// children for a leaf, payloads for a container, a container without children, a light module
// or a container inside a container, a manifest without components, bad versions, payload paths
// outside the folder (see ManifestOptions) and unreadable payload files.
ManifestResult ParseManifest(const QByteArray& json, const QDir& payloadFolder,
                             ManifestOptions options = {});

// Reads the manifest file at path (payload files relative to its folder).
ManifestResult LoadManifest(const QString& path, ManifestOptions options = {});

} // namespace velmora::firmware
