#pragma once

// The per-axis status word of the machine status record and what a view shows for it: whether
// the axis is active, whether it is faulted, one fault text and one limit text, each chosen by a
// fixed priority when several bits are set.

#include <cstdint>
#include <string_view>

namespace velmora::link {

namespace axis_bits {
inline constexpr std::uint16_t kMotionDone = 1u << 0;
inline constexpr std::uint16_t kMoving = 1u << 1;
inline constexpr std::uint16_t kSettled = 1u << 2;
inline constexpr std::uint16_t kEnabled = 1u << 3;
inline constexpr std::uint16_t kEncoderError = 1u << 4;
inline constexpr std::uint16_t kRunaway = 1u << 5;
inline constexpr std::uint16_t kReverse = 1u << 6;
inline constexpr std::uint16_t kOvercurrent = 1u << 7;
inline constexpr std::uint16_t kStall = 1u << 8;
inline constexpr std::uint16_t kFollowing = 1u << 9;
inline constexpr std::uint16_t kSynchronization = 1u << 10;
inline constexpr std::uint16_t kIndex = 1u << 11;
inline constexpr std::uint16_t kPosLimit = 1u << 12;
inline constexpr std::uint16_t kNegLimit = 1u << 13;
inline constexpr std::uint16_t kLimit = 1u << 14;
inline constexpr std::uint16_t kPwmDisable = 1u << 15;
// An enabled axis with any of these set is faulted.
inline constexpr std::uint16_t kFaultMask = 0xC7F0;
} // namespace axis_bits

// What a view shows for one axis. An axis that is not enabled is shown inactive: not faulted and
// without texts, whatever its other bits say.
struct AxisIndicators {
    bool enabled = false;
    bool faulted = false;
    bool moving = false;
    bool settled = false;
    bool motionDone = false;
    std::string_view faultText; // empty when no fault bit is set
    std::string_view limitText; // "Index", "Pos Limit", "Neg Limit" or empty
};

AxisIndicators DescribeAxis(std::uint16_t statusWord);

} // namespace velmora::link
