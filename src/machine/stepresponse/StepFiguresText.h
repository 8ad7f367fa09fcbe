#pragma once

// The texts of a test move's figures, one per field of the Tuning view's Step Response group,
// and the line the command-line capture prints from the same texts, so both always say the same
// of the same move.

#include "machine/stepresponse/StepAnalysis.h"

#include <QString>
#include <array>
#include <cstddef>
#include <optional>

namespace velmora::machine {

enum class StepFigureField : std::size_t {
    MoveTime,
    Settling,
    Overshoot,
    Ringing,
    FollowingError,
    PeakCurrent,
};
inline constexpr std::size_t kStepFigureFields = 6;

// The field's label: "Move time", "Settling time", ...
QString StepFigureLabel(StepFigureField field);

// "200.0 ms"; "131 ms" (or "131 ms, controller 160 ms" when the Settled flag disagrees, "not
// settled" when the error did not stay in the band); "+0.25 % (+25 counts)"; "18.0 Hz, decay
// 0.49 a cycle" or "none"; "peak 50, RMS 49.9 counts"; "2.00 A". An interrupted move gives its
// errors and current and "did not finish" for the move time, "-" for the rest. No figures at all
// (no move the tool commanded): "-" everywhere.
std::array<QString, kStepFigureFields> StepFigureTexts(const std::optional<StepFigures>& figures);

// "Move time 200.0 ms  Settling time 131 ms  Overshoot +0.25 % (+25 counts)  ..." in field
// order.
QString StepFiguresLine(const StepFigures& figures);

} // namespace velmora::machine
