/*
 * Turns an axis status word into one row's lamps and labels: the enabled bit decides whether the
 * row is decoded at all, and DescribeAxis supplies the texts, where an empty text means a lamp
 * that is off.
 */
#include "machine/testing/AxisIndicators.h"

#include "link/AxisStatus.h"

namespace velmora::machine {

namespace {

QString TextOf(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

void UpdateAxisRow(std::uint16_t statusWord, AxisIndicatorRow& row) {
    namespace bits = link::axis_bits;
    if ((statusWord & bits::kEnabled) == 0) {
        row.motion = Lamp::Off;
        row.fault = Lamp::Off;
        row.limit = Lamp::Off;
        return;
    }
    const link::AxisIndicators axis = link::DescribeAxis(statusWord);
    if (axis.settled) {
        row.motion = Lamp::Active;
        row.motionText = QStringLiteral("Settled");
    } else if (axis.moving) {
        row.motion = Lamp::Active;
        row.motionText = QStringLiteral("Moving");
    } else {
        row.motion = Lamp::Off;
        row.motionText.clear();
    }
    // The encoder bit is read from the raw word because it only picks the lamp; the label below
    // still comes from DescribeAxis.
    if ((statusWord & bits::kEncoderError) != 0) {
        row.fault = Lamp::Encoder;
    } else {
        row.fault = axis.faultText.empty() ? Lamp::Off : Lamp::Fault;
    }
    row.faultText = TextOf(axis.faultText);
    row.limit = axis.limitText.empty() ? Lamp::Off : Lamp::Limit;
    row.limitText = TextOf(axis.limitText);
}

} // namespace velmora::machine
