/*
 * Turns a device choice into a ready-made backend object. For the simulator, the machine is
 * created first and then shared between the backend and the returned struct, so the caller can
 * reach the same machine.
 */
#include "devices/DeviceBackend.h"

#include "capture/ReplayBackend.h"
#include "link/LibUsbBackend.h"
#include "link/socket/SocketBackend.h"
#include "sim/SimBackend.h"

namespace velmora::devices {

DeviceBackend MakeDeviceBackend(const link::DeviceChoice& choice) {
    DeviceBackend made;
    switch (choice.kind) {
    case link::DeviceChoice::Kind::Usb:
        made.backend = std::make_unique<link::LibUsbBackend>();
        break;
    case link::DeviceChoice::Kind::Simulated:
        made.simulator = sim::MakeRealTimeMachine();
        made.backend = sim::MakeSimBackend(made.simulator);
        break;
    case link::DeviceChoice::Kind::Tcp:
    case link::DeviceChoice::Kind::Local:
        made.backend = std::make_unique<link::SocketBackend>(choice);
        break;
    case link::DeviceChoice::Kind::Replay:
        // A speed of 0 also sets the second member: 0 gives {0, true}, 2 gives {2, false}.
        made.backend = capture::MakeReplayBackend(
            choice.name, capture::ReplaySpeed{choice.speed, choice.speed == 0});
        break;
    }
    return made;
}

} // namespace velmora::devices
