#pragma once

// A USB bus without hardware, for the libusb backend: umockdev's testbed (sysfs, /dev and udev
// as libusb sees them, through umockdev's LD_PRELOAD library) with a list of ordinary devices
// and the two Velmora devices. The controller's device node is served by ControllerUsbModel.

#include <cstdint>
#include <string>
#include <vector>

typedef struct _UMockdevTestbed UMockdevTestbed;
typedef struct _UMockdevIoctlBase UMockdevIoctlBase;

namespace velmora::link::usbtest {

// One endpoint of interface 0: address (bit 7 = IN) and bmAttributes (2 = bulk, 3 = interrupt,
// 1 = isochronous).
struct FakeEndpoint {
    std::uint8_t address;
    std::uint8_t attributes;
};

struct FakeDevice {
    std::string name;
    std::uint16_t vendorId;
    std::uint16_t productId;
    std::uint8_t deviceClass;
    std::uint8_t interfaceClass;
    std::vector<FakeEndpoint> endpoints;
};

class FakeUsbBus {
public:
    // False when the process does not run under umockdev's preload library.
    static bool InMockEnvironment();

    FakeUsbBus();
    ~FakeUsbBus();
    FakeUsbBus(const FakeUsbBus&) = delete;
    FakeUsbBus& operator=(const FakeUsbBus&) = delete;

    // Adds device as the next address on bus 1; when handler is set it serves the device node's
    // ioctls. Returns the sysfs path.
    std::string Add(const FakeDevice& device, UMockdevIoctlBase* handler = nullptr);
    // The address the next Add gives.
    int NextAddress() const { return nextAddress_; }
    // The device leaves the bus, as an unplugged one does (a remove uevent).
    void Remove(const std::string& sysfsPath);
    // The device node of the device at address, as programs see it.
    std::string NodeOf(int address) const;
    // Sets the permissions of the device node at address (0 refuses every user without the
    // capability to override them).
    void SetNodeMode(int address, unsigned mode);

private:
    UMockdevTestbed* testbed_;
    int nextAddress_ = 1;
};

// The descriptors file (device, configuration, interface, endpoint descriptors) of device.
std::vector<std::uint8_t> DescriptorsOf(const FakeDevice& device);

} // namespace velmora::link::usbtest
