#pragma once

// The byte stream the upgrade downloads for one top-level component.

#include "firmware/Package.h"

#include <QByteArray>

namespace velmora::firmware {

// The component's header and payload as it is sent: nothing when it is not allowed or not
// present on this machine; for a container its header followed by the streams of its children,
// each child taking the container's Allow flag, so children that are not present (a "CONF" for
// another model type) are left out. The header's length counts the bytes that follow it.
QByteArray SerializeComponent(const Package& package, PackageComponent& component);

} // namespace velmora::firmware
