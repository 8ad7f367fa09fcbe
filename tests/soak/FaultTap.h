#pragma once

// Forwards the link's requests to the simulated controller and strikes them with faults at
// chosen points: the Nth request after arming is unplugged, stalled, garbled (wrong echo or
// length), refused or ignored. An unplugged controller is plugged back in after a delay by a
// thread of the tap's own. What struck which command is kept for the invariants.

#include "link/UsbBackend.h"
#include "sim/FaultInjector.h"
#include "sim/SimulatedMachine.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora::soak {

enum class SoakFault : std::uint8_t {
    Unplug,     // the controller leaves the bus; it comes back after the replug delay
    Stall,      // one attempt gets no answer (the link's retry covers it)
    StallBurst, // every attempt of one request gets no answer: the link is lost
    WrongEcho,
    WrongLength,
    Refuse, // answered "refused" and not carried out
    Ignore, // answered "accepted" and not carried out (only writes are ever ignored)
};

const char* FaultName(SoakFault fault);
// Whether a loss of the link must follow the fault.
bool LosesLink(SoakFault fault);

struct Strike {
    int atRequest = 0; // 1 for the first request after arming
    SoakFault fault = SoakFault::Stall;
};

struct Hit {
    SoakFault fault = SoakFault::Stall;
    sim::CommandId command;
};

// The commands that change the controller, which an Ignore may hit: the parameter block writes
// and the firmware download's requests.
bool IsWrite(sim::CommandId command);

class FaultTap final : public link::UsbBackend {
public:
    FaultTap(std::unique_ptr<link::UsbBackend> inner,
             std::shared_ptr<sim::SimulatedMachine> machine);
    ~FaultTap() override;

    // Counting starts again from here.
    void Arm(std::vector<Strike> strikes, std::chrono::milliseconds replugDelay);
    // No more strikes; waits for a pending replug.
    void Disarm();
    std::vector<Hit> Hits() const;
    int Requests() const { return requests_.load(); }

    std::vector<link::UsbDeviceIds> Candidates(link::UsbDeviceIds wanted) override;
    link::UsbStatus Open(std::size_t index) override;
    std::vector<link::UsbEndpoint> Endpoints() override;
    link::UsbStatus SubmitWrite(link::TransferSlot slot, std::uint8_t endpoint,
                                std::span<const std::uint8_t> data,
                                link::TransferCompletion& completion) override;
    link::UsbStatus SubmitRead(link::TransferSlot slot, std::uint8_t endpoint,
                               std::span<std::uint8_t> buffer,
                               link::TransferCompletion& completion) override;
    bool Cancel(link::TransferSlot slot) override;
    void Close() override;

private:
    void StrikeLocked(SoakFault fault, sim::CommandId command);

    std::unique_ptr<link::UsbBackend> inner_;
    std::shared_ptr<sim::SimulatedMachine> machine_;
    std::atomic<int> requests_{0};
    mutable std::mutex mutex_;
    std::vector<Strike> strikes_;
    std::vector<Hit> hits_;
    std::chrono::milliseconds replugDelay_{0};
    std::thread replug_;
};

} // namespace velmora::soak
