/*
 * Builds a USB bus from text records that umockdev turns into sysfs entries and device nodes. Add
 * takes the next address, attaches the ioctl handler if one is given, then hands the testbed a
 * record holding the descriptors that DescriptorsOf encodes. Add and SetNodeMode both get the
 * node's path from NodeOf, and both throw std::runtime_error when a step fails.
 */
#include "integration/usb/FakeUsbBus.h"

#include <cstdio>
#include <glib-object.h>
#include <stdexcept>
#include <sys/stat.h>
#include <umockdev.h>

namespace velmora::link::usbtest {
namespace {

void AppendLe16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFFu));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Each byte gives two digits with the leading zero kept, so {18, 1} becomes "1201"; pair holds the
// two digits and the terminator.
std::string Hex(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    char pair[3];
    for (const std::uint8_t b : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", b);
        text += pair;
    }
    return text;
}

} // namespace

std::vector<std::uint8_t> DescriptorsOf(const FakeDevice& device) {
    std::vector<std::uint8_t> d{18, 1};
    AppendLe16(d, 0x0200); // bcdUSB
    d.insert(d.end(), {device.deviceClass, 0, 0, 64});
    AppendLe16(d, device.vendorId);
    AppendLe16(d, device.productId);
    AppendLe16(d, 0x0100); // bcdDevice
    d.insert(d.end(), {0, 0, 0, 1});
    // The total covers the configuration, interface and endpoint descriptors but not the 18-byte
    // device descriptor: four endpoints give 9 + 9 + 28 = 46.
    const auto total = static_cast<std::uint16_t>(9 + 9 + 7 * device.endpoints.size());
    d.insert(d.end(), {9, 2});
    AppendLe16(d, total);
    d.insert(d.end(), {1, 1, 0, 0xC0, 50});
    d.insert(d.end(), {9, 4, 0, 0, static_cast<std::uint8_t>(device.endpoints.size()),
                       device.interfaceClass, 0, 0, 0});
    for (const FakeEndpoint& e : device.endpoints) {
        d.insert(d.end(), {7, 5, e.address, e.attributes});
        // Interrupt endpoints (3) get 8-byte packets and interval 10; the other kinds get 512, the
        // bulk packet size at the high speed that Add declares.
        AppendLe16(d, e.attributes == 3 ? 8 : 512);
        d.push_back(e.attributes == 3 ? 10 : 0);
    }
    return d;
}

bool FakeUsbBus::InMockEnvironment() {
    return umockdev_in_mock_environment() != 0;
}

FakeUsbBus::FakeUsbBus() : testbed_(umockdev_testbed_new()) {}

FakeUsbBus::~FakeUsbBus() {
    g_object_unref(testbed_);
}

std::string FakeUsbBus::NodeOf(int address) const {
    char node[64];
    std::snprintf(node, sizeof node, "/dev/bus/usb/001/%03d", address);
    return node;
}

std::string FakeUsbBus::Add(const FakeDevice& device, UMockdevIoctlBase* handler) {
    const int address = nextAddress_++;
    const std::string node = NodeOf(address);
    if (handler != nullptr &&
        umockdev_testbed_attach_ioctl(testbed_, node.c_str(), handler, nullptr) == 0) {
        throw std::runtime_error("umockdev cannot serve " + node);
    }
    const std::string devpath = "/devices/pci0000:00/usb1/1-" + std::to_string(address);
    char numbers[16];
    std::snprintf(numbers, sizeof numbers, "%03d", address);
    // substr(5) drops "/dev/" from the node name. In the A: lines the escaped \n belongs to the
    // attribute's value, while the real newline ends the record line.
    const std::string record = "P: " + devpath + "\n" + "N: " + node.substr(5) + "\n" +
                               "E: SUBSYSTEM=usb\n" + "E: DEVTYPE=usb_device\n" +
                               "E: DRIVER=usb\n" + "E: BUSNUM=001\n" + "E: DEVNUM=" + numbers +
                               "\n" + "E: DEVNAME=" + node + "\n" + "E: PRODUCT=" + device.name +
                               "\n" + "A: busnum=1\\n\n" + "A: devnum=" + std::to_string(address) +
                               "\\n\n" + "A: bConfigurationValue=1\\n\n" + "A: speed=480\\n\n" +
                               "H: descriptors=" + Hex(DescriptorsOf(device)) + "\n";
    GError* error = nullptr;
    if (umockdev_testbed_add_from_string(testbed_, record.c_str(), &error) == 0) {
        const std::string reason = error != nullptr ? error->message : "unknown";
        g_clear_error(&error);
        throw std::runtime_error("umockdev cannot add " + device.name + ": " + reason);
    }
    return "/sys" + devpath;
}

void FakeUsbBus::SetNodeMode(int address, unsigned mode) {
    // The node that programs see under /dev lies below the testbed's root directory, so chmod gets
    // the prefixed path.
    gchar* root = umockdev_testbed_get_root_dir(testbed_);
    const std::string path = std::string(root) + NodeOf(address);
    g_free(root);
    if (::chmod(path.c_str(), static_cast<mode_t>(mode)) != 0) {
        throw std::runtime_error("cannot change the mode of " + path);
    }
}

void FakeUsbBus::Remove(const std::string& sysfsPath) {
    // The event goes out while the device's sysfs entry still exists; the next call deletes it.
    umockdev_testbed_uevent(testbed_, sysfsPath.c_str(), "remove");
    umockdev_testbed_remove_device(testbed_, sysfsPath.c_str());
}

} // namespace velmora::link::usbtest
