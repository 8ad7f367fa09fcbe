/*
 * Fills a fixed help text with the rule's path and the device's ids, so that the user can paste
 * the commands as they stand.
 */
#include "link/UsbAccessHint.h"

namespace velmora::link {

QString UsbAccessRefusedHint(std::uint16_t vendorId, std::uint16_t productId) {
    // Both ids are padded to four hexadecimal digits, the form lsusb takes and prints: 0xab
    // becomes 00ab.
    const QString ids = QStringLiteral("%1:%2")
                            .arg(vendorId, 4, 16, QLatin1Char('0'))
                            .arg(productId, 4, 16, QLatin1Char('0'));
    // Here %1 is the rule path, used in two places and replaced in both, and %2 is the id pair.
    // Passing both to one arg call fills them in a single pass, so inserted text is not searched
    // for markers again.
    return QStringLiteral(
               "The RE2 controller is connected, but this user may not open it.\n"
               "The Velmora package installs the udev rule that allows it:\n"
               "  %1\n"
               "To check, with BBB and DDD the bus and device numbers that `lsusb -d %2` shows:\n"
               "  ls %1\n"
               "  udevadm info --query=property --name=/dev/bus/usb/BBB/DDD | grep -E "
               "'ID_VENDOR_ID|ID_MODEL_ID|TAGS'\n"
               "  ls -l /dev/bus/usb/BBB/DDD   (group plugdev, mode crw-rw----)\n"
               "  id -nG                       (plugdev, for a user not at the seat)\n"
               "With the rule in place, reload the rules, then unplug and replug the controller:\n"
               "  sudo udevadm control --reload-rules && sudo udevadm trigger\n"
               "Without the package, copy packaging/70-velmora-re2.rules from the source to "
               "/etc/udev/rules.d/ first.\n")
        .arg(QLatin1String(kUdevRulePath), ids);
}

} // namespace velmora::link
