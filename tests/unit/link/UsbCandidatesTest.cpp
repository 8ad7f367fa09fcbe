// Which devices on a bus the libusb backend offers the transport: only the wanted ids with the
// claimable interface, in bus order, at most five, wherever they sit on the bus.
#include "link/UsbCandidates.h"

#include <gtest/gtest.h>

namespace velmora::link {
namespace {

// The controller and the zoom device share a vendor id, so the product id has to be compared as
// well.
constexpr UsbDeviceIds kController{0x1D50, 0x61A0};
constexpr UsbDeviceIds kZoom{0x1D50, 0x61A1};
constexpr UsbDeviceIds kHub{0x1D6B, 0x0002};
constexpr UsbDeviceIds kKeyboard{0x046D, 0xC31C};
constexpr UsbDeviceIds kCamera{0x046D, 0x0825};

// Two pairs of bulk endpoints. In USB addressing the 0x80 bit marks the IN direction, so 0x01 is
// OUT and 0x81 is IN.
const std::vector<UsbEndpoint> kBulkPairs{{0x01, UsbTransferType::Bulk},
                                          {0x81, UsbTransferType::Bulk},
                                          {0x02, UsbTransferType::Bulk},
                                          {0x82, UsbTransferType::Bulk}};

// nullopt stands for a device without interface 0, while an empty list is an interface with no
// endpoints. Both must be passed over, and the cases test them separately.
UsbDeviceDescription Device(UsbDeviceIds ids,
                            std::optional<std::vector<UsbEndpoint>> interface0 = kBulkPairs) {
    return {ids, std::move(interface0)};
}

// A bus whose first seven devices are not the controller.
std::vector<UsbDeviceDescription> Crowded() {
    // The devices at index 4 and 5 have the controller's endpoints but other ids, so nothing
    // except the id check rules them out. Added devices start at index 7.
    return {
        Device(kHub, std::nullopt),    Device(kKeyboard, {{{0x81, UsbTransferType::Interrupt}}}),
        Device(kHub, std::nullopt),    Device(kCamera, {{{0x81, UsbTransferType::Isochronous}}}),
        Device(kKeyboard, kBulkPairs), Device(kCamera, kBulkPairs),
        Device(kHub, std::nullopt)};
}

struct Case {
    const char* name;
    std::vector<UsbDeviceDescription> bus;
    UsbDeviceIds wanted;
    // Positions in bus, in bus order.
    std::vector<std::size_t> chosen;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// Takes the bus by value and appends to the copy, so existing positions do not move and the
// expected indices stay easy to count.
std::vector<UsbDeviceDescription> With(std::vector<UsbDeviceDescription> bus,
                                       std::initializer_list<UsbDeviceDescription> more) {
    bus.insert(bus.end(), more.begin(), more.end());
    return bus;
}

// Each case is a whole bus, because the choice depends on order and number as well as on the
// single device.
class CandidateSelection : public testing::TestWithParam<Case> {};

TEST_P(CandidateSelection, OffersOnlyDevicesThatCanBeTheWantedOne) {
    const Case& c = GetParam();
    EXPECT_EQ(SelectCandidates(c.bus, c.wanted), c.chosen);
}

// Where a case puts an unusable device with the right ids before a good one, the good one must
// still be found: a bad match is skipped and does not end the search. The limit counts matches,
// not bus positions: six controllers at 7 to 12 give 7 to 11, and the controller at index 7 is
// found although more than five devices come before it.
INSTANTIATE_TEST_SUITE_P(
    Buses, CandidateSelection,
    testing::Values(
        Case{"ControllerEighthBehindHubsKeyboardsAndCameras",
             With(Crowded(), {Device(kController)}),
             kController,
             {7}},
        Case{"ZoomDeviceIsNotTheController",
             With(Crowded(), {Device(kZoom), Device(kController)}),
             kController,
             {8}},
        Case{"ZoomDeviceFoundByItsOwnId",
             With(Crowded(), {Device(kController), Device(kZoom)}),
             kZoom,
             {8}},
        Case{"ControllerIdsWithoutInterfaceZero",
             {Device(kController, std::nullopt), Device(kController)},
             kController,
             {1}},
        Case{"ControllerIdsWithAnInterruptEndpoint",
             {Device(kController,
                     {{{0x01, UsbTransferType::Bulk}, {0x81, UsbTransferType::Interrupt}}}),
              Device(kController)},
             kController,
             {1}},
        Case{"ControllerIdsWithoutAnOutEndpoint",
             {Device(kController, {{{0x81, UsbTransferType::Bulk}}}),
              Device(kController, std::vector<UsbEndpoint>{}), Device(kController)},
             kController,
             {2}},
        Case{"MoreThanFiveMatchesGiveTheFirstFive",
             With(Crowded(), {Device(kController), Device(kController), Device(kController),
                              Device(kController), Device(kController), Device(kController)}),
             kController,
             {7, 8, 9, 10, 11}},
        Case{"NothingMatches", Crowded(), kController, {}}, Case{"EmptyBus", {}, kController, {}}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace velmora::link
