#pragma once

// velmora-cli pkg: firmware packages from the shell.
//   pkg inspect FILE [--device DEVICE]   the components; with a device (after FILE, or the
//                                      program's --device before "pkg") also the installed
//                                      versions and the comparison the upgrade would show
//   pkg build MANIFEST -o FILE         a package from a JSON manifest (docs/packages.md)
//   pkg verify FILE                    checks header, digest, component tree and order

#include "firmware/InstalledVersions.h"

#include <QStringList>
#include <QTextStream>
#include <functional>
#include <optional>

namespace velmora::cli {

// Reads what the controller at device has installed; on failure returns nothing and says why
// in error.
using InstalledVersionsReader = std::function<std::optional<firmware::InstalledVersions>(
    const QString& device, QString& error)>;

// args are the words after "pkg"; device is the program's --device when one was given. readDevice
// serves inspect with a device. Returns the exit code (cli/ExitCodes.h): a refused package or
// manifest is unreadable input, and two different devices for inspect are bad usage.
int RunPkgCommand(const QStringList& args, QTextStream& out, QTextStream& err,
                  const InstalledVersionsReader& readDevice,
                  const std::optional<QString>& device = std::nullopt);

} // namespace velmora::cli
