/*
 * Describes one axis's define record as a constant table that Fields() hands to generic record
 * code. Each row links a member, through Member, to its byte offset, its XML name and place, and
 * its label and unit; the last flag says whether a change is reported. The order of the rows
 * carries meaning, so a new field belongs where its element stands in the document and not simply
 * at the end.
 */
#include "config/AxisDefineParams.h"

namespace velmora::config {
namespace {

using P = AxisDefineParams;
// The rows pair this place with index -1 because a record covers a single axis; the joystick rows
// of the accessory table, whose record holds all three, carry 0 to 2 instead.
constexpr XmlPlace kAxis = XmlPlace::Axis;

// Document order of the define elements; fPhysAccLimitDeprecated is reported but not stored
// in documents, fMechanicalLead is stored but not reported.
constexpr std::array<FieldInfo<P>, 20> kFields{{
    {"uiPWMDutyMax", 0x00, Member<&P::uiPWMDutyMax>(), "pwm-duty-max", kAxis, -1, " PWM Duty Max ",
     "%", true},
    {"uiPWMDutyMin", 0x04, Member<&P::uiPWMDutyMin>(), "pwm-duty-min", kAxis, -1, " PWM Duty Min ",
     "%", true},
    {"fMotorMaxSpeed", 0x08, Member<&P::fMotorMaxSpeed>(), "motor-max-speed", kAxis, -1,
     " Motor Peak Speed ", "rpm", true},
    {"fAmplifierCurrentLimit", 0x0C, Member<&P::fAmplifierCurrentLimit>(), "amplifier-max-current",
     kAxis, -1, " Motor Peak Current ", "A", true},
    {"fPhysAccLimitDeprecated", 0x10, Member<&P::fPhysAccLimitDeprecated>(), "", XmlPlace::None, -1,
     " Mech Acc/Dec Limit ", "mm/s^2", true},
    {"fTrajSpeedLimit", 0x14, Member<&P::fTrajSpeedLimit>(), "traj-vel", kAxis, -1,
     " Traj Speed Limit ", "mm/s", true},
    {"fTrajAccDecLimit", 0x18, Member<&P::fTrajAccDecLimit>(), "traj-acc-dec", kAxis, -1,
     " Traj Acc/Dec Limit ", "mm/s^2", true},
    {"fTrajJerkLimit", 0x1C, Member<&P::fTrajJerkLimit>(), "traj-jerk", kAxis, -1,
     " Traj Jerk Limit ", "mm/s^3", true},
    {"fTrajJerkLimitFast", 0x20, Member<&P::fTrajJerkLimitFast>(), "traj-jerk-fast", kAxis, -1,
     " Traj Jerk Limit (Fast) ", "mm/s^3", true},
    {"fMechanicalLead", 0x24, Member<&P::fMechanicalLead>(), "me-lead", kAxis, -1,
     " Mechanical Lead ", "mm/rev", false},
    {"uiLinearResolution", 0x28, Member<&P::uiLinearResolution>(), "linear-resolution", kAxis, -1,
     " Linear Encoder Resolution ", "counts/mm", true},
    {"uiRotaryResolution", 0x2C, Member<&P::uiRotaryResolution>(), "rotary-resolution", kAxis, -1,
     " Rotary Encoder Resolution ", "counts/rev", true},
    {"bSwapLinearDirection", 0x30, Member<&P::bSwapLinearDirection>(), "swap-linear-direction",
     kAxis, -1, "Swap Linear Direction", "", true},
    {"bSwapRotaryDirection", 0x31, Member<&P::bSwapRotaryDirection>(), "swap-rotary-direction",
     kAxis, -1, "Swap Rotary Direction", "", true},
    {"bSwapMotorDirection", 0x32, Member<&P::bSwapMotorDirection>(), "swap-motor-direction", kAxis,
     -1, "Swap Motor Direction", "", true},
    {"fLinPosMargin", 0x34, Member<&P::fLinPosMargin>(), "lin-pos-margin", kAxis, -1,
     " Limit Pos Margin ", "mm", true},
    {"fLinNegMargin", 0x38, Member<&P::fLinNegMargin>(), "lin-neg-margin", kAxis, -1,
     " Limit Neg Margin ", "mm", true},
    {"uiOverCurrentTime", 0x3C, Member<&P::uiOverCurrentTime>(), "over-current-time", kAxis, -1,
     " Over Current Time ", "ms", true},
    {"uiSyncErrWindow", 0x40, Member<&P::uiSyncErrWindow>(), "sync-err-window", kAxis, -1,
     " Sync Error Window ", "counts", true},
    {"fVolumeFindVelocity", 0x44, Member<&P::fVolumeFindVelocity>(), "homing-vel", kAxis, -1,
     " Initialization Velocity ", "mm/s", true},
}};
// Checked at compile time against the 128-byte record. The last row ends at 0x44 + 4 = 0x48, where
// the reserved words begin. The three swap flags take one byte each at 0x30 to 0x32, so the next
// float starts at 0x34 and leaves 0x33 as padding.
static_assert(FieldsFit(kFields, P::kSize));

} // namespace

// Gives a view of the one shared table, without a copy; it stays valid for the whole run.
std::span<const FieldInfo<AxisDefineParams>> AxisDefineParams::Fields() {
    return kFields;
}

} // namespace velmora::config
