/*
 * Builds stamped requests, hands them to the Controller it owns and returns the raw reply bytes.
 * Time stands still between requests and moves just through Advance, which RunUntil calls in small
 * steps. Connect goes first, because later requests are stamped with the controller's current
 * connection value; after a restart it has to be called again. The free functions at the end read
 * and write little-endian words at offsets that need no alignment.
 */
#pragma once

// A simulated controller driven directly, request by request, on machine time the test steps:
// the fixture of the controller's unit tests.

#include "link/CheckWord.h"
#include "link/MachineStatus.h"
#include "sim/Controller.h"

#include <QtEndian>
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace velmora::sim::test {

class ControllerBench {
public:
    using Payload = std::function<void(std::span<std::uint8_t>)>;

    explicit ControllerBench(std::uint32_t seed = 7) : controller(seed) {}

    void Advance(std::chrono::nanoseconds step) {
        now += step;
        controller.AdvanceTo(now);
    }

    // A request of size bytes, stamped for the current connection value (or for value).
    std::vector<std::uint8_t> Request(std::uint8_t category, std::uint8_t code, std::size_t size,
                                      const Payload& payload = {}) const {
        std::vector<std::uint8_t> rq(size, 0);
        rq[0] = category;
        rq[1] = code;
        if (payload) {
            payload(rq);
        }
        // Stamped last, once the payload is in place. The connect command 10/0 is stamped with 0,
        // since it is what sets up the connection value.
        link::StampCheckWord(rq, category == 10 && code == 0 ? 0U : controller.ConnectionValue());
        return rq;
    }

    std::vector<std::uint8_t> Send(std::uint8_t category, std::uint8_t code, std::size_t size,
                                   const Payload& payload = {}, std::size_t pair = 0) {
        // A missing reply becomes an empty vector, so check the size before indexing where silence
        // is possible.
        auto reply = controller.Handle(pair, Request(category, code, size, payload));
        return reply ? *reply : std::vector<std::uint8_t>{};
    }

    std::uint32_t Connect() {
        const auto reply = Send(10, 0, 32, [](std::span<std::uint8_t> rq) { rq[12] = 4; });
        return qFromLittleEndian<quint32>(reply.data() + 16);
    }

    link::MachineStatus ReadStatus() {
        const auto reply = Send(10, 3, 32);
        return link::DecodeMachineStatus(std::span<const std::uint8_t, 508>(reply.data(), 508));
    }

    // Steps machine time in 10 ms steps until done() or limit; true when done() held.
    bool RunUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds limit = std::chrono::milliseconds(20000)) {
        // Tests the condition before the first step, so one that already holds costs no machine
        // time, and once more after the last. A state lasting under 10 ms can slip between two
        // checks.
        for (auto t = std::chrono::milliseconds(0); t < limit; t += std::chrono::milliseconds(10)) {
            if (done()) {
                return true;
            }
            Advance(std::chrono::milliseconds(10));
        }
        return done();
    }

    Controller controller;
    std::chrono::nanoseconds now{0};
};

inline void PutU32(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t v) {
    qToLittleEndian<quint32>(v, bytes.data() + at);
}

inline void PutF32(std::span<std::uint8_t> bytes, std::size_t at, float v) {
    qToLittleEndian<quint32>(std::bit_cast<quint32>(v), bytes.data() + at);
}

inline std::uint32_t GetU32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return qFromLittleEndian<quint32>(bytes.data() + at);
}

} // namespace velmora::sim::test
