#pragma once

// What a user is told when the controller is plugged in but this user may not open it: the udev
// rule that the Debian package installs, how to check that it applies (the rule file, the
// device's properties, the group) and how to make it apply. The desktop program shows it in a
// message box, velmora-cli prints it.

#include <QString>
#include <cstdint>

namespace velmora::link {

// Where the Debian package installs the rule (packaging/70-velmora-re2.rules).
inline constexpr char kUdevRulePath[] = "/usr/lib/udev/rules.d/70-velmora-re2.rules";

// The hint for the controller with these USB ids; lines end in '\n'.
QString UsbAccessRefusedHint(std::uint16_t vendorId, std::uint16_t productId);

} // namespace velmora::link
