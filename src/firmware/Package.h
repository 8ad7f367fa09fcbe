#pragma once

// Reading a firmware package: the file whole, its header, its digest and its component tree.

#include "firmware/PackageComponent.h"
#include "firmware/PackageFormat.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace velmora::firmware {

// The text the user sees when a package cannot be used.
inline const QString kPackageOpenFailedMessage = QStringLiteral("Failed to open firmware!\n");

// The reasons a package's structure is refused.
inline const QString kUnknownTagError = QStringLiteral("Unknown Magic Number\n");
inline const QString kLengthMismatchError =
    QStringLiteral("File length does not match actual file size");

inline constexpr std::size_t kMaxTopLevelComponents = 10;

struct Package {
    QByteArray bytes; // the whole file
    PackageHeader header;
    std::vector<PackageComponent> components; // top level, file order until OrderComponents
};

struct PackageLoadResult {
    std::optional<Package> package;
    QString error; // why the package was refused, when it was
};

// Checks header, digest and component tree of a package file's bytes. A package without
// components, a container without children, and a light module or a container inside a
// container are refused with the reason.
PackageLoadResult ParsePackage(QByteArray bytes);

// Reads the regular file at path and parses it. Its header is checked first (magic, payload
// length against the file's size, the build's size cap), so a file that is not a package is
// never read whole.
PackageLoadResult LoadPackage(const QString& path);

} // namespace velmora::firmware
