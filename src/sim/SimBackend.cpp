/*
 * Passes device listing, attach and exchange calls straight through to one shared
 * SimulatedMachine, adding no state or checks of its own. The shared pointer keeps the machine
 * alive as long as a backend uses it, and several backends may share one machine.
 */
#include "sim/SimBackend.h"

namespace velmora::sim {

SimBackend::SimBackend(std::shared_ptr<SimulatedMachine> machine) : machine_(std::move(machine)) {}

std::vector<link::PresentDevice> SimBackend::ListDevices() {
    return machine_->Present();
}

std::optional<std::uint64_t> SimBackend::AttachDevice(link::ExchangeDevice device) {
    return machine_->Attach(device);
}

link::ExchangeAnswer SimBackend::ExchangeWith(link::ExchangeDevice device, std::uint64_t session,
                                              std::size_t pair,
                                              std::span<const std::uint8_t> request) {
    return machine_->Exchange(device, session, pair, request);
}

std::unique_ptr<link::UsbBackend> MakeSimBackend(std::shared_ptr<SimulatedMachine> machine) {
    return std::make_unique<SimBackend>(std::move(machine));
}

std::shared_ptr<SimulatedMachine> MakeRealTimeMachine(std::uint32_t seed) {
    // The extra 200 ms puts the clock's first reading past the initialization time rather than
    // exactly on its boundary.
    const auto alreadyOn = Controller::kInitializationTime + std::chrono::milliseconds(200);
    return std::make_shared<SimulatedMachine>(std::make_shared<RealTimeClock>(alreadyOn), seed);
}

} // namespace velmora::sim
