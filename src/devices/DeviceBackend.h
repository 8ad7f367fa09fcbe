#pragma once

// The transport backend for a device choice, made in one place for every program: the libusb
// backend, the in-process simulator, the socket to a simulator in another process, or the replay
// of a recorded session.

#include "link/DeviceChoice.h"
#include "link/UsbBackend.h"
#include "sim/SimulatedMachine.h"

#include <memory>

namespace velmora::devices {

struct DeviceBackend {
    std::unique_ptr<link::UsbBackend> backend;
    // The machine behind the backend when the choice is the in-process simulator, else null.
    std::shared_ptr<sim::SimulatedMachine> simulator;
};

DeviceBackend MakeDeviceBackend(const link::DeviceChoice& choice);

} // namespace velmora::devices
