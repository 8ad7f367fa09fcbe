/*
 * Passes USB calls through to an inner backend and, on chosen writes, first plants a fault in the
 * simulated machine. Arm sets the plan and restarts the request count; SubmitWrite counts requests
 * and fires the strikes whose number comes up; Hits tells which ones took effect. Disarm drops the
 * plan and waits for a pending replug. The mutex guards the plan, the hits and the replug thread,
 * while the request counter is atomic.
 */
#include "soak/FaultTap.h"

#include <algorithm>
#include <array>

namespace velmora::soak {

namespace {

sim::InjectedFault Injected(SoakFault fault) {
    switch (fault) {
    case SoakFault::WrongEcho:
        return sim::InjectedFault::WrongEcho;
    case SoakFault::WrongLength:
        return sim::InjectedFault::WrongLength;
    case SoakFault::Refuse:
        return sim::InjectedFault::Refuse;
    case SoakFault::Ignore:
        return sim::InjectedFault::Ignore;
    case SoakFault::Unplug:
    case SoakFault::Stall:
    case SoakFault::StallBurst:
        break;
    }
    // StrikeLocked asks only for WrongEcho, WrongLength and Refuse; Unplug and both stalls are
    // handled there without this mapping.
    return sim::InjectedFault::Stall;
}

} // namespace

const char* FaultName(SoakFault fault) {
    switch (fault) {
    case SoakFault::Unplug:
        return "unplug";
    case SoakFault::Stall:
        return "stall";
    case SoakFault::StallBurst:
        return "stall-burst";
    case SoakFault::WrongEcho:
        return "wrong-echo";
    case SoakFault::WrongLength:
        return "wrong-length";
    case SoakFault::Refuse:
        return "refuse";
    case SoakFault::Ignore:
        return "ignore";
    }
    return "?";
}

// A single stall leaves the transfer two more attempts, while a burst uses up all three, so it
// counts as a loss just as an unplug does.
bool LosesLink(SoakFault fault) {
    return fault == SoakFault::Unplug || fault == SoakFault::StallBurst;
}

bool IsWrite(sim::CommandId command) {
    static constexpr std::array<sim::CommandId, 7> kWrites{{
        {10, 31},
        {11, 31},
        {11, 33},
        {14, 31}, // SN/model, tuning, define, accessory
        {10, 91},
        {10, 92},
        {10, 93}, // upgrade begin, component begin, data
    }};
    // Both bytes must match: {11, 33} is a write, {11, 32} is not.
    return std::ranges::find(kWrites, command) != kWrites.end();
}

FaultTap::FaultTap(std::unique_ptr<link::UsbBackend> inner,
                   std::shared_ptr<sim::SimulatedMachine> machine)
    : inner_(std::move(inner)), machine_(std::move(machine)) {}

FaultTap::~FaultTap() {
    Disarm();
}

void FaultTap::Arm(std::vector<Strike> strikes, std::chrono::milliseconds replugDelay) {
    const std::lock_guard lock(mutex_);
    strikes_ = std::move(strikes);
    hits_.clear();
    replugDelay_ = replugDelay;
    // Strike numbers count from here, so atRequest 1 means the first counted write after Arm.
    requests_.store(0);
}

void FaultTap::Disarm() {
    std::thread replug;
    {
        const std::lock_guard lock(mutex_);
        strikes_.clear();
        // The thread is moved out under the lock but joined after it is released: the join can
        // last the whole replug delay, and SubmitWrite needs the mutex meanwhile. A second Disarm
        // finds nothing to join, and the hits stay readable.
        replug = std::move(replug_);
    }
    if (replug.joinable()) {
        replug.join();
    }
}

std::vector<Hit> FaultTap::Hits() const {
    const std::lock_guard lock(mutex_);
    return hits_;
}

// The caller holds mutex_. A strike that returns early changes nothing and is not recorded, so
// Hits lists only faults that were really placed.
void FaultTap::StrikeLocked(SoakFault fault, sim::CommandId command) {
    switch (fault) {
    case SoakFault::Unplug:
        // The thread stays joinable after it has replugged the machine, so until Disarm joins it,
        // further Unplug strikes are skipped.
        if (replug_.joinable()) {
            return; // one loss at a time: the controller is already away
        }
        machine_->Unplug();
        // Started after Unplug so that Replug cannot come first, even with a delay of 0. The
        // lambda owns copies of the machine pointer and the delay and does not touch this object.
        replug_ = std::thread([machine = machine_, delay = replugDelay_] {
            std::this_thread::sleep_for(delay);
            machine->Replug();
        });
        break;
    case SoakFault::Ignore:
        // On a command outside the IsWrite list the strike is dropped without a hit.
        if (!IsWrite(command)) {
            return;
        }
        machine_->WithFaults([command](sim::FaultInjector& faults) {
            faults.Add(sim::InjectedFault::Ignore, command, 1);
        });
        break;
    case SoakFault::Stall:
    case SoakFault::StallBurst: {
        // The transfer makes three attempts; a burst silences all of them.
        const int times = fault == SoakFault::StallBurst ? 3 : 1;
        machine_->WithFaults([command, times](sim::FaultInjector& faults) {
            faults.Add(sim::InjectedFault::Stall, command, times);
        });
        break;
    }
    case SoakFault::WrongEcho:
    case SoakFault::WrongLength:
    case SoakFault::Refuse:
        machine_->WithFaults([command, fault](sim::FaultInjector& faults) {
            faults.Add(Injected(fault), command, 1);
        });
        break;
    }
    hits_.push_back({fault, command});
}

std::vector<link::UsbDeviceIds> FaultTap::Candidates(link::UsbDeviceIds wanted) {
    return inner_->Candidates(wanted);
}

link::UsbStatus FaultTap::Open(std::size_t index) {
    return inner_->Open(index);
}

std::vector<link::UsbEndpoint> FaultTap::Endpoints() {
    return inner_->Endpoints();
}

link::UsbStatus FaultTap::SubmitWrite(link::TransferSlot slot, std::uint8_t endpoint,
                                      std::span<const std::uint8_t> data,
                                      link::TransferCompletion& completion) {
    // A shorter write has no two-byte command id, so it passes through uncounted.
    if (data.size() > 1) {
        // Each submission counts, so a request sent again takes a new number. The fault is planted
        // before the inner backend gets the data, so it is waiting when the request arrives.
        const int request = requests_.fetch_add(1) + 1;
        const sim::CommandId command{data[0], data[1]};
        const std::lock_guard lock(mutex_);
        for (const Strike& strike : strikes_) {
            if (strike.atRequest == request) {
                StrikeLocked(strike.fault, command);
            }
        }
    }
    return inner_->SubmitWrite(slot, endpoint, data, completion);
}

link::UsbStatus FaultTap::SubmitRead(link::TransferSlot slot, std::uint8_t endpoint,
                                     std::span<std::uint8_t> buffer,
                                     link::TransferCompletion& completion) {
    return inner_->SubmitRead(slot, endpoint, buffer, completion);
}

bool FaultTap::Cancel(link::TransferSlot slot) {
    return inner_->Cancel(slot);
}

void FaultTap::Close() {
    inner_->Close();
}

} // namespace velmora::soak
