/*
 * Describes the accessory record as one constant table, which Fields() hands out so that generic
 * record code can work without knowing the struct. Each row ties a reported name and a byte offset
 * in the record to an accessor for the struct member, an XML name and place, and a label with its
 * unit. The joystick arrays and the nested probe settings need the small accessor templates, while
 * a direct member uses Member.
 */
#include "config/AccessoryParams.h"

namespace velmora::config {
namespace {

using P = AccessoryParams;

// The axis is a template argument because only a lambda without captures converts to a plain
// function pointer, so each axis gets its own function. Axis must be 0 to 2, as the array access
// is not checked.
template <std::size_t Axis> constexpr FieldAccess<P> JoystickNormal() {
    float& (*access)(P&) = [](P& p) -> float& { return p.fJoystickTopSpeedNormal[Axis]; };
    return access;
}
// The rapid speeds follow the three normal ones in the record: axis 2 is at 0x0C + 2 * 4 = 0x14.
template <std::size_t Axis> constexpr FieldAccess<P> JoystickRapid() {
    float& (*access)(P&) = [](P& p) -> float& { return p.fJoystickTopSpeedRapid[Axis]; };
    return access;
}
// Reaches a float two levels down, with the probe and the value both fixed at compile time. The
// struct keeps only three floats per probe while the record gives each 32 bytes, so TP200 starts
// at 0x7C + 0x20 = 0x9C; the table's offsets cannot be taken from the struct's layout.
template <ProbeDebounceParams TouchProbeParams::*Probe, float ProbeDebounceParams::*Value>
constexpr FieldAccess<P> Debounce() {
    float& (*access)(P&) = [](P& p) -> float& { return (p.sTouchProbeParams.*Probe).*Value; };
    return access;
}
// The reference type must match the member: this one is an unsigned integer, unlike the floats
// above.
constexpr FieldAccess<P> ProbeType() {
    std::uint32_t& (*access)(P&) = [](P& p) -> std::uint32_t& {
        return p.sTouchProbeParams.u32Type;
    };
    return access;
}

using D = ProbeDebounceParams;
using T = TouchProbeParams;
constexpr XmlPlace kAxis = XmlPlace::Axis;

// Change-report order: the joystick speeds axis by axis, then the machine and probe fields.
constexpr std::array<FieldInfo<P>, 14> kFields{{
    {"fJoystickTopSpeedNormal", 0x00, JoystickNormal<0>(), "joystick-vel-normal", kAxis, 0,
     " Joystick Speed (Normal) ", "mm/s", true},
    {"fJoystickTopSpeedRapid", 0x0C, JoystickRapid<0>(), "joystick-vel-rapid", kAxis, 0,
     " Joystick Speed (Fast) ", "mm/s", true},
    {"fJoystickTopSpeedNormal", 0x04, JoystickNormal<1>(), "joystick-vel-normal", kAxis, 1,
     " Joystick Speed (Normal) ", "mm/s", true},
    {"fJoystickTopSpeedRapid", 0x10, JoystickRapid<1>(), "joystick-vel-rapid", kAxis, 1,
     " Joystick Speed (Fast) ", "mm/s", true},
    {"fJoystickTopSpeedNormal", 0x08, JoystickNormal<2>(), "joystick-vel-normal", kAxis, 2,
     " Joystick Speed (Normal) ", "mm/s", true},
    {"fJoystickTopSpeedRapid", 0x14, JoystickRapid<2>(), "joystick-vel-rapid", kAxis, 2,
     " Joystick Speed (Fast) ", "mm/s", true},
    {"fSnapshotCaptureDelay", 0x5C, Member<&P::fSnapshotCaptureDelay>(), "snapshot-capture-delay",
     XmlPlace::Machine, -1, " Snapshot Capture Delay ", "s", true},
    {"sTouchProbeParams.u32Type", 0x78, ProbeType(), "type", XmlPlace::TouchProbe, -1,
     " TProbe Type ", "", true},
    {"sPrbTP20.fDebounceSpeedThresh", 0x7C, Debounce<&T::sPrbTP20, &D::fDebounceSpeedThresh>(),
     "debounce-speed-thresh", XmlPlace::Tp20, -1, " TP20 Debounce Speed Thresh ", "mm/s", true},
    {"sPrbTP20.fDebounceTimeFast", 0x80, Debounce<&T::sPrbTP20, &D::fDebounceTimeFast>(),
     "debounce-time-fast", XmlPlace::Tp20, -1, " TP20 Debounce Time Fast ", "s", true},
    {"sPrbTP20.fDebounceTimeSlow", 0x84, Debounce<&T::sPrbTP20, &D::fDebounceTimeSlow>(),
     "debounce-time-slow", XmlPlace::Tp20, -1, " TP20 Debounce Time Slow ", "s", true},
    {"sPrbTP200.fDebounceSpeedThresh", 0x9C, Debounce<&T::sPrbTP200, &D::fDebounceSpeedThresh>(),
     "debounce-speed-thresh", XmlPlace::Tp200, -1, " TP200 Debounce Speed Thresh ", "mm/s", true},
    {"sPrbTP200.fDebounceTimeFast", 0xA0, Debounce<&T::sPrbTP200, &D::fDebounceTimeFast>(),
     "debounce-time-fast", XmlPlace::Tp200, -1, " TP200 Debounce Time Fast ", "s", true},
    {"sPrbTP200.fDebounceTimeSlow", 0xA4, Debounce<&T::sPrbTP200, &D::fDebounceTimeSlow>(),
     "debounce-time-slow", XmlPlace::Tp200, -1, " TP200 Debounce Time Slow ", "s", true},
}};
// A bad table stops the build. The last row ends at 0xA4 + 4 = 168, well inside the 252 bytes.
static_assert(FieldsFit(kFields, P::kSize));

} // namespace

// The span points at a constant that lives as long as the program, so callers may keep it.
std::span<const FieldInfo<AccessoryParams>> AccessoryParams::Fields() {
    return kFields;
}

} // namespace velmora::config
