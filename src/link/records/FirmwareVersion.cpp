/*
 * Builds the dotted text by chained arg calls, each filling the lowest placeholder left; revision
 * 2465 prints as 9a1.
 */
#include "link/records/FirmwareVersion.h"

namespace velmora::records {

QString VersionDotted(const FirmwareVersion& version) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(version.major)
        .arg(version.minor)
        .arg(version.build)
        .arg(version.revision, 0, 16);
}

} // namespace velmora::records
