#pragma once

// The package's integrity check: SHA-256 over the whole file with its 40 header bytes replaced
// by a fixed block of the build (the producer of packages uses the same block).

#include "firmware/PackageFormat.h"

#include <QByteArray>
#include <array>

namespace velmora::firmware {

using PackageDigest = std::array<std::uint8_t, kPackageDigestSize>;

// The digest of package, a whole package file of at least kPackageHeaderSize bytes.
PackageDigest ComputePackageDigest(const QByteArray& package);

} // namespace velmora::firmware
