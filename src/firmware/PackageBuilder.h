#pragma once

// Makes package files: the component tree with its lengths, the header and the digest. Used by
// `velmora-cli pkg build`, the simulator and the tests. The builder writes whatever tree it is
// given (so tests can make packages the reader must refuse); the manifest reader is where a
// tree is checked.

#include "firmware/PackageFormat.h"

#include <QByteArray>
#include <vector>

namespace velmora::firmware {

struct ComponentEntry {
    std::uint32_t tag = 0;
    std::uint32_t identifier = 0;
    ComponentVersion version;
    QByteArray payload;                   // a leaf's image
    std::vector<ComponentEntry> children; // a container's components
    bool container = false;               // payload is the children rather than payload
};

class PackageBuilder {
public:
    PackageBuilder& Add(ComponentEntry component);

    // The whole package file.
    QByteArray Build() const;

    // One component with its header, as it stands in a package.
    static QByteArray EncodeComponent(const ComponentEntry& component);

private:
    std::vector<ComponentEntry> components_;
};

} // namespace velmora::firmware
