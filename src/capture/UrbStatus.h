#pragma once

// The outcomes of the backends in the statuses usbmon reports (0 or a negated Linux errno), and
// back: what the recorder writes and what a replay of any usbmon capture makes of it.

#include "link/UsbStatus.h"

#include <cstdint>

namespace velmora::capture {

std::int32_t UrbStatusOf(link::UsbStatus status);
link::UsbStatus UsbStatusOfUrb(std::int32_t status);

} // namespace velmora::capture
