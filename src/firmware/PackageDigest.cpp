/*
 * Hashes a package with SHA-256, feeding in the build's fixed block first and then the bytes after
 * the header, so the digest stored in the header does not depend on itself.
 */
#include "firmware/PackageDigest.h"

#include <QCryptographicHash>
#include <algorithm>
#include <velmora/BuildSettings.h>

namespace velmora::firmware {

static_assert(build::kPackageDigestBlock.size() == kPackageHeaderSize);

PackageDigest ComputePackageDigest(const QByteArray& package) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(build::kPackageDigestBlock.data(),
                                static_cast<qsizetype>(build::kPackageDigestBlock.size())));
    // sliced needs at least kPackageHeaderSize bytes; ParsePackage checks that before it calls.
    hash.addData(QByteArrayView(package).sliced(static_cast<qsizetype>(kPackageHeaderSize)));
    const QByteArray result = hash.result();
    PackageDigest digest{};
    std::copy_n(result.begin(), digest.size(), digest.begin());
    return digest;
}

} // namespace velmora::firmware
