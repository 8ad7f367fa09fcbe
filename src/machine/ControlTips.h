#pragma once

#include <QString>

namespace velmora::machine {

// What a control needs before it can be used; decides the tooltip that says why it is greyed.
enum class Needs {
    Controller,           // a connected controller
    Unlock,               // a controller and the engineering unlock
    UnlockOrUnconfigured, // a controller and the unlock, or a machine that reports Unconfigured
    LaterVersion,         // not built in this version
    ConnectedOnce,        // a controller connected at least once since the program started (the
                          // last-read configuration can still be saved after a disconnect)
};

// Why a control that needs needs is greyed in this state; empty when it is available. linkUp is
// whether the controller is connected now; for Needs::ConnectedOnce, whether it has ever been.
QString GreyedReason(Needs needs, bool linkUp, bool unlocked, bool unconfigured = false);

// The Testing view's flags its controls wait on.
struct TestingFlags {
    bool connected = false;
    bool configured = false;  // the last status reported a state other than Unconfigured
    bool reloadBusy = false;  // a firmware configuration reload has not finished
    bool probeLink = false;   // the PI-200 interface reports itself connected
    bool volumeKnown = false; // the machine's volume data has arrived
};

// What a control of the Testing view needs before it can be used.
enum class TestingNeeds {
    Controller,     // a connected controller
    ConfiguredAxes, // a connected, configured machine
    JoystickDialog, // a configured machine that is not reloading its configuration
    ProbeTripMode,  // a configured machine with the PI-200 connected and its volume known
};

// Why a Testing view control that needs needs is greyed with these flags; empty when it is
// available.
QString TestingGreyedReason(TestingNeeds needs, const TestingFlags& flags);

// What the indicators mean, for their tooltips.
QString LinkIndicatorTip();
QString PendantIndicatorTip();
QString ConfigureResultTip();
QString PlatenResultTip();
// Set Date, Expire Date and Engineering Model are never typed.
QString ShownOnlyFieldTip();

} // namespace velmora::machine
