/*
 * Builds one scenario's simulated controller, link and model, and judges the link afterwards.
 * Start makes the rig the receiver of the link's messages; event logs connects and disconnects as
 * letters and then feeds the model, whose signals fill a second log. Messages arrive while
 * PumpUntil processes events. Settle belongs before LinkInvariants, which expects both logs to end
 * connected.
 */
#include "soak/SoakRig.h"

#include "config/ParameterStore.h"
#include "link/Commands.h"
#include "link/ControllerMessages.h"
#include "link/ReplyEvent.h"
#include "sim/SimBackend.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <algorithm>

namespace velmora::soak {

namespace {

using namespace std::chrono_literals;

// Generous: a reconnection takes well under a second even on a loaded machine.
constexpr auto kSettleLimit = 10s;

// For one loss "CDC" passes all three checks. "CD" fails for its end, and "CDCDC" for two
// disconnects against one loss. An empty sequence counts as not connected.
std::vector<std::string> CheckSequence(const std::string& what, const std::string& sequence,
                                       int losses) {
    std::vector<std::string> broken;
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        const char expected = i % 2 == 0 ? 'C' : 'D';
        if (sequence[i] != expected) {
            broken.push_back(what + " do not alternate from a first connect: " + sequence);
            break;
        }
    }
    if (sequence.empty() || sequence.back() != 'C') {
        broken.push_back(what + " do not end connected: " + sequence);
    }
    const auto disconnects = std::ranges::count(sequence, 'D');
    if (disconnects != losses) {
        broken.push_back(what + ": " + std::to_string(disconnects) + " disconnects for " +
                         std::to_string(losses) + " losses injected: " + sequence);
    }
    return broken;
}

} // namespace

// Members are built in declaration order: clock_ is ready before machine_ takes it, and commands_
// before model_ does.
SoakRig::SoakRig(std::uint32_t machineSeed)
    : machine_(std::make_shared<sim::SimulatedMachine>(clock_, machineSeed)),
      model_(commands_, [] { return machine::Resolutions{}; }) {
    auto tap = std::make_unique<FaultTap>(sim::MakeSimBackend(machine_), machine_);
    // Taken before the move: the link context receives the tap, and this plain pointer keeps it
    // reachable for arming. It must not be used once link_ is gone.
    tap_ = tap.get();
    link_ = std::make_unique<link::LinkContext>(std::move(tap));
    QObject::connect(&model_, &machine::ControllerModel::Connected, this,
                     [this] { modelSignals_ += 'C'; });
    QObject::connect(&model_, &machine::ControllerModel::Disconnected, this,
                     [this] { modelSignals_ += 'D'; });
}

SoakRig::~SoakRig() {
    // Disarm waits for a pending replug, so no replug is left to run while the link stops and the
    // members are destroyed.
    tap_->Disarm();
    link::StopLink(*link_);
}

bool SoakRig::event(QEvent* e) {
    const link::ReplyEvent* message = link::ReceiveControllerMessage(e);
    if (message == nullptr) {
        return QObject::event(e);
    }
    if (message->Message() == link::WM_CTRL_CONNECTED) {
        linkMessages_ += 'C';
    } else if (message->Message() == link::WM_CTRL_DISCONNECTED) {
        linkMessages_ += 'D';
    }
    model_.HandleReply(*message);
    return true;
}

bool SoakRig::Start() {
    return link::StartLink(*link_, this) && PumpUntil([this] { return model_.LinkUp(); }, 5s);
}

bool SoakRig::Settle() {
    // Strikes end before the injector is cleared, so that none can follow the clearing.
    tap_->Disarm();
    machine_->WithFaults([](sim::FaultInjector& faults) { faults.Clear(); });
    const bool up = PumpUntil(
        [this] {
            // A request finds a session that an unplug ended; the link then reconnects.
            return machine_->IsPresent(link::ExchangeDevice::Controller) &&
                   link::CMD_READ_STATUS(*link_) && model_.LinkUp();
        },
        kSettleLimit);
    // Whatever the link thread posted before the last request arrives now.
    Pump(50ms);
    // Asked again because a disconnect delivered by the last pump would have taken the link down
    // after the wait succeeded.
    return up && model_.LinkUp();
}

std::vector<std::string> SoakRig::LinkInvariants(int lossesInjected) {
    std::vector<std::string> broken = CheckSequence("link messages", linkMessages_, lossesInjected);
    const std::vector<std::string> model =
        CheckSequence("model signals", modelSignals_, lossesInjected);
    broken.insert(broken.end(), model.begin(), model.end());
    const std::uint64_t stale =
        machine_->WithController([](sim::Controller& c) { return c.BadCheckWords(); });
    if (stale != 0) {
        broken.push_back(std::to_string(stale) +
                         " requests reached the controller with an old check word");
    }
    return broken;
}

std::optional<config::ParameterSet> SoakRig::ControllerBlocks() {
    config::ParameterStore store;
    if (!store.ReadAllParameters(*link_)) {
        return std::nullopt;
    }
    // A block with a bad checksum counts as a failed read, so a caller never compares against
    // damaged contents.
    const config::BlockSelection bad = store.badChecksums;
    if (bad.snModel || bad.define || bad.tuning || bad.accessory) {
        return std::nullopt;
    }
    return store.read;
}

bool SoakRig::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const QDeadlineTimer deadline(limit, Qt::PreciseTimer);
    // The condition is tested before the deadline, so it is checked at least once even with a zero
    // limit, and once more after the last round of events.
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

void SoakRig::Pump(std::chrono::milliseconds duration) {
    // A condition that never holds makes the wait last the full duration; its false result means
    // nothing here.
    PumpUntil([] { return false; }, duration);
}

} // namespace velmora::soak
