/*
 * Turns one axis status word into display flags plus at most one fault text and one limit text.
 * Row order in the two tables, not bit position, decides which text wins, and a disabled axis
 * leaves before either table is consulted.
 */
#include "link/AxisStatus.h"

#include <array>

namespace velmora::link {
namespace {

struct BitText {
    std::uint16_t bit;
    std::string_view text;
};

// The order in which one text is chosen when several bits are set.
constexpr std::array kFaultPriority{
    BitText{axis_bits::kEncoderError, "Encoder Error"},
    BitText{axis_bits::kReverse, "Reverse"},
    BitText{axis_bits::kRunaway, "Runaway"},
    BitText{axis_bits::kOvercurrent, "OverCurrent"},
    BitText{axis_bits::kStall, "Stall"},
    BitText{axis_bits::kFollowing, "Following"},
    BitText{axis_bits::kSynchronization, "Synchronization"},
    BitText{axis_bits::kPwmDisable, "PWM Disable"},
    BitText{axis_bits::kLimit, "Limit"},
};

constexpr std::array kLimitPriority{
    BitText{axis_bits::kIndex, "Index"},
    BitText{axis_bits::kPosLimit, "Pos Limit"},
    BitText{axis_bits::kNegLimit, "Neg Limit"},
};

template <std::size_t N>
std::string_view FirstSet(const std::array<BitText, N>& table, std::uint16_t word) {
    for (const auto& row : table) {
        if ((word & row.bit) != 0) {
            return row.text;
        }
    }
    return {};
}

} // namespace

// With 0x0068 (enabled, reverse, runaway) the fault text is "Reverse", as its row stands first
// although runaway is the lower bit.
AxisIndicators DescribeAxis(std::uint16_t statusWord) {
    AxisIndicators out;
    out.enabled = (statusWord & axis_bits::kEnabled) != 0;
    out.moving = (statusWord & axis_bits::kMoving) != 0;
    out.settled = (statusWord & axis_bits::kSettled) != 0;
    out.motionDone = (statusWord & axis_bits::kMotionDone) != 0;
    // The motion flags above are still reported for a disabled axis.
    if (!out.enabled) {
        return out;
    }
    // The mask must cover the same bits as kFaultPriority, so that faulted and a non-empty
    // faultText agree.
    out.faulted = (statusWord & axis_bits::kFaultMask) != 0;
    out.faultText = FirstSet(kFaultPriority, statusWord);
    out.limitText = FirstSet(kLimitPriority, statusWord);
    return out;
}

} // namespace velmora::link
