/*
 * Builds the status bar's texts from link events, status records and action results, and hands the
 * whole set to one listener. An action stores its text and may leave a watch, which later status
 * records run through until it gives a final outcome. Status works on a copy of the fields and
 * notifies on a difference. Nothing is locked here, so calls from several threads need ordering by
 * the caller.
 */
#include "machine/frame/StatusBarPresenter.h"

#include "machine/MachineStateText.h"
#include "machine/estop/EStopIndicators.h"
#include "machine/platen/PlatenBits.h"

namespace velmora::machine {

namespace {

const QString kUnknownState = QStringLiteral("State: unknown");
const QString kUnknownEStops = QStringLiteral("E-stops: unknown");

QString EStopWord(std::uint8_t state) {
    switch (static_cast<link::EStopState>(state)) {
    case link::EStopState::Inactive:
        return QStringLiteral("inactive");
    case link::EStopState::Activated:
        return QStringLiteral("ACTIVATED");
    case link::EStopState::Released:
        return QStringLiteral("released");
    }
    // A byte matching none of the states is shown by its number, not taken for inactive.
    return QStringLiteral("unknown (%1)").arg(state);
}

// "Pendant inactive, Chassis ACTIVATED, Software released".
QString EStopSummary(std::uint8_t pendant, std::uint8_t chassis, std::uint8_t software) {
    return QStringLiteral("Pendant %1, Chassis %2, Software %3")
        .arg(EStopWord(pendant), EStopWord(chassis), EStopWord(software));
}

} // namespace

StatusBarPresenter::StatusBarPresenter() {
    fields_.connection = QStringLiteral("Not connected");
    ForgetMachine();
}

void StatusBarPresenter::SetDevice(const QString& deviceName) {
    fields_.device = QStringLiteral("Device: %1").arg(deviceName);
    Changed();
}

void StatusBarPresenter::SetListener(Listener listener) {
    listener_ = std::move(listener);
    Changed();
}

void StatusBarPresenter::LinkUp() {
    fields_.connection = QStringLiteral("Connected");
    Changed();
}

void StatusBarPresenter::LinkDown() {
    fields_.connection = QStringLiteral("Not connected");
    // Dropped here so that records after a reconnect are not taken for the outcome of an action
    // from before the loss.
    watch_ = nullptr;
    ForgetMachine();
    Changed();
}

void StatusBarPresenter::Status(const link::MachineStatus& status) {
    StatusBarFields next = fields_;
    const QString state = MachineStateText(status.machineState);
    next.machineState = state.isEmpty()
                            ? QStringLiteral("State: unknown (%1)").arg(status.machineState)
                            : QStringLiteral("State: %1").arg(state);
    next.estops = EStopSummary(status.pendantEStop, status.chassisEStop, status.softwareEStop);
    next.estopActivated =
        EStopBytes{status.pendantEStop, status.chassisEStop, status.softwareEStop, status.estopAux}
            .AnyActivated();
    // Seen in every view, not only in Platen Tuning.
    next.platen = PlatenFaultText(status.platenFaults);
    // After a fault clear, a first record still in fault gives no outcome and keeps the text; a
    // second one gives the failure. Running the watch before the comparison puts its text and the
    // new state into one redraw.
    if (watch_) {
        if (const std::optional<Outcome> outcome = watch_(status)) {
            next.lastAction = outcome->text;
            next.lastActionFailed = outcome->failed;
            if (outcome->final) {
                watch_ = nullptr;
            }
        }
    }
    // Status records arrive many times a second; the bar is redrawn only when they change it.
    if (next != fields_) {
        fields_ = std::move(next);
        Changed();
    }
}

void StatusBarPresenter::ActionDone(const QString& text, OutcomeWatch watch) {
    // Without a watch argument this stores an empty one, so the previous action's watch cannot
    // overwrite the new text.
    watch_ = std::move(watch);
    fields_.lastAction = text;
    fields_.lastActionFailed = false;
    Changed();
}

void StatusBarPresenter::ActionFailed(const QString& text) {
    watch_ = nullptr;
    fields_.lastAction = text;
    fields_.lastActionFailed = true;
    Changed();
}

// Leaves notifying to its callers, and keeps the device and the last action.
void StatusBarPresenter::ForgetMachine() {
    fields_.machineState = kUnknownState;
    fields_.estops = kUnknownEStops;
    fields_.estopActivated = false;
    fields_.platen.clear();
}

void StatusBarPresenter::Changed() {
    if (listener_) {
        listener_(fields_);
    }
}

} // namespace velmora::machine
