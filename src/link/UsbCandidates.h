#pragma once

// Which devices on the bus are worth opening for a controller or zoom device. A bus lists hubs,
// keyboards and cameras beside the controller; the transport examines at most kMaxCandidates
// devices, so those must be the ones that can be it: the wanted vendor and product id, with the
// interface the transport claims (interface 0, alternate setting 0, bulk endpoints in both
// directions and nothing else). Kept apart from libusb so that it is testable without hardware.

#include "link/UsbBackend.h"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace velmora::link {

// A device as its descriptors describe it.
struct UsbDeviceDescription {
    UsbDeviceIds ids;
    // The endpoints of interface 0, alternate setting 0; nothing when there is no such interface
    // (or its descriptor could not be read).
    std::optional<std::vector<UsbEndpoint>> interface0;
};

// The indices into devices of the candidates for wanted, in bus order, at most kMaxCandidates.
std::vector<std::size_t> SelectCandidates(std::span<const UsbDeviceDescription> devices,
                                          UsbDeviceIds wanted);

} // namespace velmora::link
