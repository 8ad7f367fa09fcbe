/*
 * Picks out, by position in the bus listing, the devices worth opening: ids are compared first,
 * then the shape of interface 0.
 */
#include "link/UsbCandidates.h"

#include <algorithm>

namespace velmora::link {
namespace {
bool IsIn(const UsbEndpoint& e) {
    // Bit 7 of an endpoint address gives the direction: 0x81 is IN, 0x01 is OUT.
    return (e.address & 0x80u) != 0;
}

bool ClaimableInterface(const std::vector<UsbEndpoint>& endpoints) {
    const auto bulk = [](const UsbEndpoint& e) { return e.type == UsbTransferType::Bulk; };
    // An empty list passes all_of but fails any_of, so an interface without endpoints is refused.
    return std::all_of(endpoints.begin(), endpoints.end(), bulk) &&
           std::any_of(endpoints.begin(), endpoints.end(), IsIn) &&
           !std::all_of(endpoints.begin(), endpoints.end(), IsIn);
}
} // namespace

std::vector<std::size_t> SelectCandidates(std::span<const UsbDeviceDescription> devices,
                                          UsbDeviceIds wanted) {
    std::vector<std::size_t> chosen;
    for (std::size_t i = 0; i < devices.size() && chosen.size() < kMaxCandidates; ++i) {
        const UsbDeviceDescription& d = devices[i];
        if (d.ids == wanted && d.interface0 && ClaimableInterface(*d.interface0)) {
            chosen.push_back(i);
        }
    }
    return chosen;
}

} // namespace velmora::link
