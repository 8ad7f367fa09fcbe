#pragma once

#include <QString>

namespace velmora::machine {

// What the Tuning view's indicators and buttons mean, for their tooltips.
QString TuningAxisIconTip();
QString TuningStateTip();
QString TuningFaultTip();
QString TuningLimitTip();
QString TuningEStopTip();
QString AllSettingsTip();

} // namespace velmora::machine
