#pragma once

// The `sim` transport backend: the device class talks to a SimulatedMachine in this process.

#include "link/socket/ExchangeBackend.h"
#include "sim/SimulatedMachine.h"

#include <memory>

namespace velmora::sim {

class SimBackend final : public link::ExchangeBackend {
public:
    explicit SimBackend(std::shared_ptr<SimulatedMachine> machine);

private:
    std::vector<link::PresentDevice> ListDevices() override;
    std::optional<std::uint64_t> AttachDevice(link::ExchangeDevice device) override;
    link::ExchangeAnswer ExchangeWith(link::ExchangeDevice device, std::uint64_t session,
                                      std::size_t pair,
                                      std::span<const std::uint8_t> request) override;

    std::shared_ptr<SimulatedMachine> machine_;
};

// The backend a CPH2DeviceFileInfo (controller or zoom device) needs to reach machine.
std::unique_ptr<link::UsbBackend> MakeSimBackend(std::shared_ptr<SimulatedMachine> machine);

// A machine on real time, as the application embeds it: already powered long enough to have
// finished its initialization, so a tool that connects finds it idle.
std::shared_ptr<SimulatedMachine> MakeRealTimeMachine(std::uint32_t seed = 1);

} // namespace velmora::sim
