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

} // namespace velmora::machine
