#pragma once

#include <QString>

namespace velmora::machine {

// What the Testing view's indicators mean, for their tooltips.
QString AxisMotionTip();
QString AxisFaultTip();
QString AxisLimitTip();
QString CycleCounterTip();
QString ProbeLinkTip();
QString JoystickTip();
QString PendantButtonTip();
QString TestingEStopTip();
// Controls of panels this version does not drive yet.
QString NotYetWiredTip();

} // namespace velmora::machine
