/*
 * Translates between backend outcomes and URB statuses by searching one table in either direction.
 * Fallbacks cover the values that the table lacks.
 */
#include "capture/UrbStatus.h"

#include "capture/UsbmonHeader.h"

#include <array>
#include <utility>

namespace velmora::capture {
namespace {
using link::UsbStatus;
namespace us = urb_status;

// Each outcome and each status appears once, so whatever the recorder writes from this table reads
// back as the same outcome. A second row with the same status would never be found on the way
// back.
constexpr std::array<std::pair<UsbStatus, std::int32_t>, 12> kStatuses{{
    {UsbStatus::Ok, us::kOk},
    {UsbStatus::TimedOut, us::kTimedOut},
    {UsbStatus::Stall, us::kStall},
    {UsbStatus::Overflow, us::kOverflow},
    {UsbStatus::NoDevice, us::kNoDevice},
    {UsbStatus::NotFound, us::kNoSuchAddress},
    {UsbStatus::AccessDenied, us::kAccess},
    {UsbStatus::Busy, us::kBusy},
    {UsbStatus::Cancelled, us::kUnlinked},
    {UsbStatus::IoError, us::kProtocol},
    {UsbStatus::InvalidParam, us::kInvalid},
    {UsbStatus::Other, us::kIoError},
}};
} // namespace

std::int32_t UrbStatusOf(UsbStatus status) {
    for (const auto& [usb, urb] : kStatuses) {
        if (usb == status) {
            return urb;
        }
    }
    return us::kIoError;
}

// The extra cases work one way: -104 is read as Cancelled, which would be written again as -2.
// Statuses known to neither the table nor the switch become IoError.
UsbStatus UsbStatusOfUrb(std::int32_t status) {
    for (const auto& [usb, urb] : kStatuses) {
        if (urb == status) {
            return usb;
        }
    }
    // What a real capture shows besides: an unlink by the kernel, a device shut down, a
    // transmission error of another kind.
    switch (status) {
    case us::kConnectionReset:
        return UsbStatus::Cancelled;
    case us::kShutdown:
        return UsbStatus::NoDevice;
    default:
        return UsbStatus::IoError;
    }
}

} // namespace velmora::capture
