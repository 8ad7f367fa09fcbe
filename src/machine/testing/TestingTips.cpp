/*
 * Supplies the fixed tooltip wording for the indicators, through free functions that take no input
 * and share no state. Nothing here draws a colour or handles a double-click, so the sentences are
 * not tied to the behaviour they describe: when an indicator gains a colour or loses its
 * double-click action, the matching text has to be edited by hand. The \n in some texts starts a
 * second tooltip line.
 */
#include "machine/testing/TestingTips.h"

namespace velmora::machine {

QString AxisMotionTip() {
    return QStringLiteral("Motion: green settled or moving, grey idle or axis not active.");
}

QString AxisFaultTip() {
    return QStringLiteral("Fault: dark red an axis fault (the first by priority), olive an "
                          "encoder error, grey none.\nDouble-click to clear the axis faults.");
}

QString AxisLimitTip() {
    return QStringLiteral("Limits: blue on the index mark or a limit switch, grey none.");
}

QString CycleCounterTip() {
    return QStringLiteral("Grouped cycles counted with Log Cycle Count (X, Y, Z).\n"
                          "Double-click to clear the counts.");
}

QString ProbeLinkTip() {
    return QStringLiteral("Probe interface: green connected, grey not connected.");
}

QString JoystickTip() {
    return QStringLiteral("Pendant joystick: grey not connected, green slow mode, yellow rapid "
                          "mode.");
}

QString PendantButtonTip() {
    return QStringLiteral("Pendant button: green pressed, grey released.");
}

QString TestingEStopTip() {
    return QStringLiteral("E-stops: green inactive, red activated, yellow released, grey not "
                          "known.\nDouble-click to clear the axis faults.");
}

} // namespace velmora::machine
