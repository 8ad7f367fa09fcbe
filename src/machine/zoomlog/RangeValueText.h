#pragma once

// The numbers of the axis range dialog: shown as a whole number when the value is one (within a
// millionth), else with three decimals; read as a decimal number, anything else as 0.

#include <QString>

namespace velmora::machine {

QString RangeValueText(double value);
double RangeValueFrom(const QString& text);

} // namespace velmora::machine
