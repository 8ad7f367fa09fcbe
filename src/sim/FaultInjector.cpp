/*
 * Picks a fault for each simulated request and damages the finished reply to match. Decide tries
 * the rules in the order they were added and draws at random only when none of them matches. Apply
 * and CorruptBlockRead then change the reply in place; short replies pass through unchanged where
 * the byte to alter is absent.
 */
#include "sim/FaultInjector.h"

#include "sim/Controller.h"

#include <algorithm>

namespace velmora::sim {

void FaultInjector::Add(InjectedFault fault, std::optional<CommandId> command, int times) {
    // A stored count of 0 would drop to -1 on its first match, which equals kAlways, and the rule
    // would never expire.
    if (times != 0) {
        rules_.push_back({fault, command, times});
    }
}

void FaultInjector::Clear() {
    rules_.clear();
    latency_ = std::chrono::microseconds(0);
    corruptChecksums_ = false;
    probability_ = 0.0;
}

void FaultInjector::SetRandom(std::uint32_t seed, double probability) {
    rng_.seed(seed);
    probability_ = std::clamp(probability, 0.0, 1.0);
}

std::optional<InjectedFault> FaultInjector::Decide(CommandId command) {
    for (auto it = rules_.begin(); it != rules_.end(); ++it) {
        if (it->command && *it->command != command) {
            continue;
        }
        // Copied out first because the erase below invalidates the iterator. With times 2, the
        // first match leaves 1 and the second reaches 0 and removes the rule.
        const InjectedFault fault = it->fault;
        if (it->remaining != kAlways && --it->remaining == 0) {
            rules_.erase(it);
        }
        return fault;
    }
    if (probability_ > 0.0) {
        std::uniform_real_distribution<double> draw(0.0, 1.0);
        if (draw(rng_) < probability_) {
            // The cast relies on the enumerators' order: 0 is Stall, 1 WrongEcho, 2 WrongLength.
            std::uniform_int_distribution<int> kind(0, 2);
            return static_cast<InjectedFault>(kind(rng_));
        }
    }
    return std::nullopt;
}

void FaultInjector::Apply(InjectedFault fault, std::vector<std::uint8_t>& reply) const {
    switch (fault) {
    case InjectedFault::WrongEcho:
        if (reply.size() > 1) {
            reply[1] = static_cast<std::uint8_t>(reply[1] ^ 0xFFU);
        }
        break;
    case InjectedFault::WrongLength:
        // The size changes in either case: 40 bytes are cut to 32, while 32 grow to 64 with zeros.
        reply.resize(reply.size() > 32 ? 32 : reply.size() + 32, 0);
        break;
    case InjectedFault::Refuse:
        if (reply.size() > 3) {
            reply[3] = reply_status::kRefused;
        }
        break;
    case InjectedFault::Stall:
    case InjectedFault::Ignore:
        break;
    }
}

void FaultInjector::CorruptBlockRead(CommandId command, std::vector<std::uint8_t>& reply) const {
    const bool blockRead = (command == CommandId{10, 30}) || (command == CommandId{11, 30}) ||
                           (command == CommandId{11, 32}) || (command == CommandId{14, 30});
    if (corruptChecksums_ && blockRead && reply.size() >= 12) {
        reply[8] = static_cast<std::uint8_t>(reply[8] ^ 0x5AU); // envelope checksum at 8
    }
}

} // namespace velmora::sim
