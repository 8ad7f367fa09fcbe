#pragma once

// The Y Axis Range Setting dialog's rules: how a range value is shown, how an edit is read, and
// what an answer does to a series axis.

#include <QString>
#include <optional>

namespace velmora::machine {

// A value within 0.000001 of its whole part as that whole part ("%d" of the truncated value),
// otherwise "%.3f": 2.0000004 gives "2", 2.5 gives "2.500".
QString RangeValueText(double value);

// An edit's text as a decimal number; text that is not a number gives 0.
double ParseRangeValue(const QString& text);

struct AxisRange {
    double minimum = 0.0;
    double maximum = 0.0;
};

// The fixed range an OK answer sets, or nothing when maximum < minimum (the axis then keeps its
// scaling; it is shown either way).
std::optional<AxisRange> FixedRangeOf(double minimum, double maximum);

} // namespace velmora::machine
