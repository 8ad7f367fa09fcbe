/*
 * Answers bus requests for the simulated controller and zoom device, moving simulated time only
 * when somebody calls. The public calls here take the lock and run AdvanceLocked first, so a
 * restart that is due is settled before the request is looked at. Attach hands out a session
 * number; Exchange compares it with the device's slot, then routes to the controller through the
 * fault injector, or to the zoom reply. Unplugging and restarting both end a session by zeroing
 * its slot.
 */
#include "sim/SimulatedMachine.h"

#include "link/records/VuvTelemetryFrame.h"
#include "sim/CommandTable.h"

#include <algorithm>
#include <velmora/BuildSettings.h>

namespace velmora::sim {
namespace {
std::size_t Index(link::ExchangeDevice device) {
    return static_cast<std::size_t>(device);
}

// The reply of a command the controller does not hand to its handlers (ignored, or refused by
// the injector, which sets the status byte afterwards): echo, status 0, zeros.
std::optional<std::vector<std::uint8_t>> NotCarriedOut(CommandId command) {
    // A command missing from the table yields nothing, which ControllerExchange turns into silence
    // even when the fault was a refusal.
    const std::optional<CommandShape> shape = FindCommand(command.category, command.code);
    if (!shape) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> reply(shape->replySize, 0);
    reply[0] = command.category;
    reply[1] = command.code;
    return reply;
}
} // namespace

SimulatedMachine::SimulatedMachine(std::shared_ptr<SimClock> clock, std::uint32_t seed)
    : clock_(std::move(clock)), controller_(seed) {}

// The caller must hold mutex_. No timer ends a downtime: the first call at or after the deadline
// does.
void SimulatedMachine::AdvanceLocked() {
    controller_.AdvanceTo(clock_->Now());
    const std::int64_t now = clock_->Now().count();
    if (controller_.RestartRequested()) {
        // Cleared at once, or each later call would start the downtime afresh. A request noticed
        // at 2,000,000,000 ns brings the controller back at 3,500,000,000 ns.
        controller_.ClearRestartRequest();
        EndSession(link::ExchangeDevice::Controller);
        backOnBusNs_ = now + std::chrono::nanoseconds(kRestartDowntime).count();
    }
    if (backOnBusNs_ && now >= *backOnBusNs_) {
        backOnBusNs_.reset();
        controller_.Restart();
    }
}

void SimulatedMachine::EndSession(link::ExchangeDevice device) {
    session_[Index(device)] = 0;
}

std::vector<link::PresentDevice> SimulatedMachine::Present() {
    std::lock_guard lock(mutex_);
    AdvanceLocked();
    std::vector<link::PresentDevice> present;
    // A restart hides only the controller; the zoom device stays listed.
    if (plugged_[0] && !backOnBusNs_) {
        present.push_back(
            {link::ExchangeDevice::Controller, build::kUsbVendorId, build::kUsbProductId});
    }
    if (plugged_[1]) {
        present.push_back({link::ExchangeDevice::Zoom, build::kUsbVendorId, build::kZoomProductId});
    }
    return present;
}

bool SimulatedMachine::IsPresent(link::ExchangeDevice device) {
    // Present takes the lock itself and std::mutex is not recursive, so it must not be taken here
    // as well.
    const auto present = Present();
    return std::ranges::any_of(
        present, [device](const link::PresentDevice& p) { return p.device == device; });
}

std::optional<std::uint64_t> SimulatedMachine::Attach(link::ExchangeDevice device) {
    std::lock_guard lock(mutex_);
    AdvanceLocked();
    const bool onBus =
        plugged_[Index(device)] && !(device == link::ExchangeDevice::Controller && backOnBusNs_);
    if (!onBus) {
        return std::nullopt;
    }
    // One counter starting at 1 serves both devices, which leaves 0 free to mean no session.
    // Attaching again overwrites the slot: after sessions 1 and 2 on one device, an exchange with
    // 1 gets Gone.
    session_[Index(device)] = nextSession_++;
    return session_[Index(device)];
}

link::ExchangeAnswer SimulatedMachine::Exchange(link::ExchangeDevice device, std::uint64_t session,
                                                std::size_t pair,
                                                std::span<const std::uint8_t> request) {
    std::lock_guard lock(mutex_);
    AdvanceLocked();
    // An ended slot holds 0, so without the first test a caller passing 0 would match it.
    if (session == 0 || session_[Index(device)] != session) {
        return {link::ExchangeAnswer::Outcome::Gone, {}, {}};
    }
    return device == link::ExchangeDevice::Controller ? ControllerExchange(pair, request)
                                                      : ZoomExchange(pair, request);
}

link::ExchangeAnswer SimulatedMachine::ControllerExchange(std::size_t pair,
                                                          std::span<const std::uint8_t> request) {
    const CommandId command{request.size() > 0 ? request[0] : std::uint8_t{0},
                            request.size() > 1 ? request[1] : std::uint8_t{0}};
    // Decided before Handle, so a stalled command never reaches the controller.
    const std::optional<InjectedFault> fault = faults_.Decide(command);
    if (fault == InjectedFault::Stall) {
        return {link::ExchangeAnswer::Outcome::Silence, {}, faults_.Latency()};
    }
    // A refused command is answered without being carried out, as an ignored one is: a caller
    // told "refused" must find the controller unchanged.
    const bool carriedOut = fault != InjectedFault::Ignore && fault != InjectedFault::Refuse;
    std::optional<std::vector<std::uint8_t>> reply =
        carriedOut ? controller_.Handle(pair, request) : NotCarriedOut(command);
    if (!reply) {
        return {link::ExchangeAnswer::Outcome::Silence, {}, faults_.Latency()};
    }
    if (fault) {
        faults_.Apply(*fault, *reply);
    }
    // Runs with or without an injected fault, and after Apply, so it works on the reply as the
    // fault left it.
    faults_.CorruptBlockRead(command, *reply);
    return {link::ExchangeAnswer::Outcome::Reply, std::move(*reply), faults_.Latency()};
}

link::ExchangeAnswer SimulatedMachine::ZoomExchange(std::size_t pair,
                                                    std::span<const std::uint8_t> request) {
    // Only this exact request on pair 0 is answered. The fault injector plays no part on this
    // device.
    if (pair != 0 || !std::ranges::equal(request, records::kVuvTelemetryRequest)) {
        return {link::ExchangeAnswer::Outcome::Silence, {}, {}};
    }
    std::vector<std::uint8_t> frame(records::VuvTelemetryFrame::kSize);
    records::EncodeVuvTelemetryFrame(
        controller_.Zoom().Telemetry(),
        std::span<std::uint8_t, records::VuvTelemetryFrame::kSize>(frame));
    return {link::ExchangeAnswer::Outcome::Reply, std::move(frame), {}};
}

void SimulatedMachine::Unplug(link::ExchangeDevice device) {
    std::lock_guard lock(mutex_);
    AdvanceLocked();
    // A downtime under way keeps running, so a controller replugged too early is still off the
    // bus.
    plugged_[Index(device)] = false;
    EndSession(device);
}

void SimulatedMachine::Replug(link::ExchangeDevice device) {
    std::lock_guard lock(mutex_);
    AdvanceLocked();
    plugged_[Index(device)] = true;
}

void SimulatedMachine::Restart() {
    std::lock_guard lock(mutex_);
    AdvanceLocked();
    EndSession(link::ExchangeDevice::Controller);
    // A second restart during the downtime moves the deadline: calls at 0 s and 1 s bring the
    // controller back at 2.5 s.
    backOnBusNs_ = clock_->Now().count() + std::chrono::nanoseconds(kRestartDowntime).count();
}

link::MachineStatus SimulatedMachine::Status() {
    std::lock_guard lock(mutex_);
    AdvanceLocked();
    return controller_.Status();
}

} // namespace velmora::sim
