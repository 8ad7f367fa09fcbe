#pragma once

// Faults the simulated device injects into its exchanges, on command or at random from a seed:
// a stalled reply (silence), a wrong echo, a wrong length, a refused command, an ignored command
// (accepted but not carried out, as a write that is lost) (once, N times or always, for every
// command or one category/code), corrupted envelope checksums in parameter
// block reads, and a reply latency. Not thread-safe: SimulatedMachine serialises it.

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

namespace velmora::sim {

// Random faults draw from the first three.
enum class InjectedFault : std::uint8_t { Stall, WrongEcho, WrongLength, Refuse, Ignore };

struct CommandId {
    std::uint8_t category = 0;
    std::uint8_t code = 0;
    bool operator==(const CommandId&) const = default;
};

class FaultInjector {
public:
    static constexpr int kAlways = -1;

    // times: how many matching requests the fault hits, or kAlways.
    void Add(InjectedFault fault, std::optional<CommandId> command, int times);
    void Clear();
    void SetLatency(std::chrono::microseconds latency) { latency_ = latency; }
    std::chrono::microseconds Latency() const { return latency_; }
    void SetCorruptChecksums(bool on) { corruptChecksums_ = on; }
    // Each request then suffers a stall, wrong echo or wrong length with this probability;
    // 0 switches random faults off.
    void SetRandom(std::uint32_t seed, double probability);

    // The fault this request suffers, consuming one use of the first rule that matches.
    std::optional<InjectedFault> Decide(CommandId command);
    // Changes a reply as fault says (a stall and an ignored command are the caller's: it sends
    // nothing, or an accepting reply without handing the request to the controller; a refused
    // command is not handed to the controller either).
    void Apply(InjectedFault fault, std::vector<std::uint8_t>& reply) const;
    // Breaks the envelope checksum of a parameter-block read when corruption is on.
    void CorruptBlockRead(CommandId command, std::vector<std::uint8_t>& reply) const;

private:
    struct Rule {
        InjectedFault fault;
        std::optional<CommandId> command;
        int remaining;
    };
    std::vector<Rule> rules_;
    std::chrono::microseconds latency_{0};
    bool corruptChecksums_ = false;
    double probability_ = 0.0;
    std::mt19937 rng_;
};

} // namespace velmora::sim
