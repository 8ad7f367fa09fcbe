#pragma once

// One scenario's world: a simulated controller on a stepped clock, the fault tap in front of
// it, the real link thread, and the controller model fed as the frame feeds it. It records the
// link's connect and disconnect messages and the model's Connected and Disconnected signals,
// brings everything back to a quiet, connected state after the faults, and reads the
// controller's blocks without faults to compare them with what a workflow reported.

#include "config/ParameterSet.h"
#include "link/LinkContext.h"
#include "machine/RecordingCommandPort.h"
#include "machine/model/ControllerModel.h"
#include "sim/SimClock.h"
#include "sim/SimulatedMachine.h"
#include "soak/FaultTap.h"

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmora::soak {

class SoakRig : public QObject {
public:
    explicit SoakRig(std::uint32_t machineSeed);
    ~SoakRig() override;
    SoakRig(const SoakRig&) = delete;
    SoakRig& operator=(const SoakRig&) = delete;

    bool event(QEvent* e) override;

    // Starts the link thread and waits for the model to see the controller.
    bool Start();
    // Ends the strikes, clears what the injector still holds, waits for the controller to be
    // back, exposes a session an unplug ended (with one status request) and waits until the
    // link is up and no message is on its way.
    bool Settle();
    // What the link broke: its connect and disconnect messages (and the model's signals)
    // alternate from a first connect, end connected and number one disconnect per loss
    // injected; no request reached the controller with a check word it had not handed out.
    std::vector<std::string> LinkInvariants(int lossesInjected);
    // The controller's four blocks as it holds them now, read without faults; empty when a
    // read failed.
    std::optional<config::ParameterSet> ControllerBlocks();

    // Lets posted events arrive until done holds or limit passes.
    static bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
    static void Pump(std::chrono::milliseconds duration);

    sim::SteppedClock& Clock() { return *clock_; }
    sim::SimulatedMachine& Machine() { return *machine_; }
    FaultTap& Tap() { return *tap_; }
    link::LinkContext& Link() { return *link_; }
    machine::ControllerModel& Model() { return model_; }

private:
    std::shared_ptr<sim::SteppedClock> clock_ = std::make_shared<sim::SteppedClock>();
    std::shared_ptr<sim::SimulatedMachine> machine_;
    FaultTap* tap_ = nullptr;
    std::unique_ptr<link::LinkContext> link_;
    test::RecordingCommandPort commands_;
    machine::ControllerModel model_;
    std::string linkMessages_; // 'C' connected, 'D' disconnected, in arrival order
    std::string modelSignals_; // the same, as the model published them
};

} // namespace velmora::soak
