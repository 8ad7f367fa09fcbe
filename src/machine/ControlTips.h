#pragma once

#include <QString>

namespace velmora::machine {

// What a control needs before it can be used; decides the tooltip that says why it is greyed.
enum class Needs {
    Controller,           // a connected controller
    Unlock,               // a controller and the engineering unlock
    UnlockOrUnconfigured, // a controller and the unlock, or a machine that reports Unconfigured
    LaterVersion,         // not built in this version
};

// Why a control that needs needs is greyed in this state; empty when it is available.
QString GreyedReason(Needs needs, bool linkUp, bool unlocked, bool unconfigured = false);

// What the indicators mean, for their tooltips.
QString LinkIndicatorTip();
QString PendantIndicatorTip();
QString ConfigureResultTip();
QString PlatenResultTip();
// Set Date, Expire Date and Engineering Model are never typed.
QString ShownOnlyFieldTip();

} // namespace velmora::machine
