#pragma once

// The simulated machine as the USB bus sees it: the controller and the zoom-lens (VUV) device,
// each present or unplugged, the fault injector between them and the bus, and the clock they
// run on. Every call is serialised by one lock, so the link thread, the views' timers, the
// upgrade worker and a control panel may all use it at once.
//
// A session is one opening of a device; an unplug or a restart ends it, and a transfer on an
// ended session reports the device gone, as a real unplugged device does, even after a replug.

#include "link/MachineStatus.h"
#include "link/socket/DeviceExchange.h"
#include "sim/Controller.h"
#include "sim/FaultInjector.h"
#include "sim/SimClock.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace velmora::sim {

class SimulatedMachine {
public:
    // How long the controller stays off the bus while it restarts after an LB package.
    static constexpr auto kRestartDowntime = std::chrono::milliseconds(1500);

    explicit SimulatedMachine(std::shared_ptr<SimClock> clock, std::uint32_t seed = 1);

    std::vector<link::PresentDevice> Present();
    // A new session on device, or nothing when it is not on the bus.
    std::optional<std::uint64_t> Attach(link::ExchangeDevice device);
    link::ExchangeAnswer Exchange(link::ExchangeDevice device, std::uint64_t session,
                                  std::size_t pair, std::span<const std::uint8_t> request);

    void Unplug(link::ExchangeDevice device = link::ExchangeDevice::Controller);
    void Replug(link::ExchangeDevice device = link::ExchangeDevice::Controller);
    bool IsPresent(link::ExchangeDevice device);
    // Power-cycles the controller: it leaves the bus for kRestartDowntime.
    void Restart();

    // Runs f on the controller (after bringing it up to the clock) under the machine's lock.
    template <typename F> decltype(auto) WithController(F&& f) {
        std::lock_guard lock(mutex_);
        AdvanceLocked();
        return f(controller_);
    }
    template <typename F> decltype(auto) WithFaults(F&& f) {
        std::lock_guard lock(mutex_);
        return f(faults_);
    }
    link::MachineStatus Status();
    SimClock& Clock() { return *clock_; }

private:
    void AdvanceLocked();
    void EndSession(link::ExchangeDevice device);
    link::ExchangeAnswer ControllerExchange(std::size_t pair,
                                            std::span<const std::uint8_t> request);
    link::ExchangeAnswer ZoomExchange(std::size_t pair, std::span<const std::uint8_t> request);

    std::mutex mutex_;
    std::shared_ptr<SimClock> clock_;
    Controller controller_;
    FaultInjector faults_;
    std::array<bool, 2> plugged_{true, true};
    std::array<std::uint64_t, 2> session_{0, 0};
    std::uint64_t nextSession_ = 1;
    std::optional<std::int64_t> backOnBusNs_;
};

} // namespace velmora::sim
