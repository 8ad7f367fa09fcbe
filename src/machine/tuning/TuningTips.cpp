/*
 * Supplies the fixed tooltip texts of the Tuning view, which depend on no state and so must be
 * edited by hand when an indicator's colours or double-click action change.
 */
#include "machine/tuning/TuningTips.h"

namespace velmora::machine {

QString TuningAxisIconTip() {
    return QStringLiteral("Red while the axis is active and faulted, grey otherwise.\n"
                          "Double-click to clear the axis faults.");
}

// Speaks of the selected axis without naming its letter, so the text stays right when the
// selection changes.
QString TuningStateTip() {
    return QStringLiteral("Motion of the selected axis: green settled or moving, grey idle or "
                          "axis not active.");
}

QString TuningFaultTip() {
    // Adjacent literals join into one string, so the space ending each piece separates the words.
    return QStringLiteral("Fault of the selected axis: red an axis fault (the first by "
                          "priority), olive an encoder error, grey none.\nDouble-click to clear "
                          "the axis faults.");
}

QString TuningLimitTip() {
    return QStringLiteral("Limits of the selected axis: blue on the index mark or a limit "
                          "switch, grey none.");
}

QString TuningEStopTip() {
    return QStringLiteral("E-stops: green inactive, red activated, yellow released, grey not "
                          "known.\nDouble-click to clear the axis faults.");
}

QString AllSettingsTip() {
    return QStringLiteral("Every motion control setting of the selected axis.");
}

} // namespace velmora::machine
