#pragma once

// The vocabulary of devices that answer a whole request at once (the simulated machine in this
// process, or one behind a socket): which device, which devices are on the bus, and what one
// exchange gave.

#include <chrono>
#include <cstdint>
#include <vector>

namespace velmora::link {

enum class ExchangeDevice : std::uint8_t { Controller = 0, Zoom = 1 };

struct PresentDevice {
    ExchangeDevice device = ExchangeDevice::Controller;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
};

struct ExchangeAnswer {
    enum class Outcome : std::uint8_t { Reply = 0, Silence = 1, Gone = 2 };
    Outcome outcome = Outcome::Silence;
    std::vector<std::uint8_t> reply;
    std::chrono::microseconds latency{0};
};

} // namespace velmora::link
