#pragma once

#include <QString>
#include <cstdint>

namespace velmora::machine {

// The pictures an indicator dot can show: grey off, green active, dark-red fault, blue limit,
// olive encoder error.
enum class Lamp { Off, Active, Fault, Limit, Encoder };

// One axis row of the Testing view: motion, fault and limit, each a lamp and a label.
struct AxisIndicatorRow {
    Lamp motion = Lamp::Off;
    Lamp fault = Lamp::Off;
    Lamp limit = Lamp::Off;
    QString motionText;
    QString faultText;
    QString limitText;

    bool operator==(const AxisIndicatorRow&) const = default;
};

// Redraws row from an axis status word. An axis that is not active greys its three lamps and
// keeps the labels' texts; otherwise each of motion, fault and limit shows the first of its bits
// that is set, in a fixed priority (an encoder error hides every other fault).
void UpdateAxisRow(std::uint16_t statusWord, AxisIndicatorRow& row);

} // namespace velmora::machine
