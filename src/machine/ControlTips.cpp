/*
 * Turns the state of the link, the unlock and the machine into the sentence that tells why a
 * control is greyed, or an empty string when it is available. Both reason functions test the
 * conditions in a fixed order and return the first one that is not met, so the user reads one
 * obstacle at a time. The remaining functions return fixed tooltips.
 */
#include "machine/ControlTips.h"

namespace velmora::machine {

QString GreyedReason(Needs needs, bool linkUp, bool unlocked, bool unconfigured) {
    if (needs == Needs::LaterVersion) {
        return QStringLiteral("Not available in this version.");
    }
    // Tested before the general link check because linkUp here means connected at some time, so
    // the usual "no controller" text would be wrong.
    if (needs == Needs::ConnectedOnce) {
        return linkUp ? QString()
                      : QStringLiteral("Greyed: no configuration has been read from a controller "
                                       "yet.");
    }
    if (!linkUp) {
        return QStringLiteral("Greyed: no controller is connected.");
    }
    switch (needs) {
    // unconfigured changes only the wording here; for UnlockOrUnconfigured it makes the control
    // available.
    case Needs::Unlock:
        if (unlocked) {
            return {};
        }
        return unconfigured ? QStringLiteral("Greyed: needs the engineering unlock (Ctrl+Alt+P). "
                                             "An unconfigured machine takes its model and serial "
                                             "number without it.")
                            : QStringLiteral("Greyed: needs the engineering unlock (Ctrl+Alt+P).");
    case Needs::UnlockOrUnconfigured:
        return unlocked || unconfigured
                   ? QString()
                   : QStringLiteral("Greyed: needs the engineering unlock (Ctrl+Alt+P), or a "
                                    "machine that reports itself unconfigured.");
    // Controller needs no more than the link checked above; the other two have already returned
    // and are listed to keep the switch complete.
    case Needs::Controller:
    case Needs::LaterVersion:
    case Needs::ConnectedOnce:
        break;
    }
    return {};
}

QString TestingGreyedReason(TestingNeeds needs, const TestingFlags& flags) {
    if (!flags.connected) {
        // Passing linkUp as false yields the same "no controller" sentence as the other views.
        return GreyedReason(Needs::Controller, false, false);
    }
    if (needs == TestingNeeds::Controller) {
        return {};
    }
    if (!flags.configured) {
        return QStringLiteral("Greyed: the machine has not reported itself configured.");
    }
    if (needs == TestingNeeds::JoystickDialog && flags.reloadBusy) {
        return QStringLiteral("Greyed: the controller is reloading its firmware configuration.");
    }
    // The interface is tested before the volume: with both missing the tip names the PI-200, and
    // the volume only once that is connected.
    if (needs == TestingNeeds::ProbeTripMode) {
        if (!flags.probeLink) {
            return QStringLiteral("Greyed: the PI-200 probe interface is not connected.");
        }
        if (!flags.volumeKnown) {
            return QStringLiteral("Greyed: the machine's volume is not known yet (Tools > Find "
                                  "Volume).");
        }
    }
    // ConfiguredAxes gets here as soon as the machine is connected and configured.
    return {};
}

QString LinkIndicatorTip() {
    return QStringLiteral("Link to the controller: blue connected, grey not connected.");
}

QString PendantIndicatorTip() {
    return QStringLiteral("Pendant e-stop: green inactive, red activated, yellow released, grey "
                          "not known (no status read since the link came up).\nDouble-click to "
                          "clear the axis faults.");
}

QString ConfigureResultTip() {
    return QStringLiteral("Last configure from this button: green every write accepted, red one "
                          "refused, grey not tried or a field not acceptable.");
}

QString PlatenResultTip() {
    return QStringLiteral("Green when the platen holds the identity chosen here, grey when it "
                          "does not.");
}

QString ShownOnlyFieldTip() {
    return QStringLiteral("Set by the machine configurator; shown, never typed.");
}

} // namespace velmora::machine
