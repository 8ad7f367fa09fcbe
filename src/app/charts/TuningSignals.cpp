/*
 * Holds the constant table that describes each tuning signal and pairs it with a function reading
 * its value from a sample. Plain members are read through Field, single flag bits through Stopped,
 * Settled and Trigger, so a user of the table calls value on a sample without knowing which kind
 * it has.
 */
#include "app/charts/TuningSignals.h"

#include <array>

namespace velmora::charts {
namespace {

using S = records::AxisTuningSample;
constexpr SignalForm kInt = SignalForm::Integer;
constexpr SignalForm kReal = SignalForm::Real;

// M is a template argument, so the lambda captures nothing and converts to the plain function
// pointer that SignalInfo stores. The cast gives integer and floating members the same return
// type.
template <auto M> constexpr double (*Field())(const S&) {
    return [](const S& s) { return static_cast<double>(s.*M); };
}
// Inverse of the moving bit: a sample with kLoopMoving clear gives 1.
constexpr double Stopped(const S& s) {
    return (s.loopFlags & S::kLoopMoving) == 0 ? 1.0 : 0.0;
}
constexpr double Settled(const S& s) {
    return (s.loopFlags & S::kLoopSettled) != 0 ? 1.0 : 0.0;
}
// Bit is a mask, not a bit position: mask 0x04 on flags 0x06 gives 1, on flags 0x02 gives 0.
template <std::uint8_t Bit> constexpr double Trigger(const S& s) {
    return (s.triggerFlags & Bit) != 0 ? 1.0 : 0.0;
}

constexpr ChartColour Rgb(std::uint32_t rgb) {
    return ChartColour::FromRgb(rgb);
}

// The five flag signals share axis 15.
constexpr std::array<SignalInfo<S>, kTuningSignalCount> kSignals{{
    {"LinPosCmd", "lin", Rgb(0xFF0000), 0, kInt, false, Field<&S::linPosCmd>()},
    {"CmdVel", "rev/s", Rgb(0x00FF40), 1, kReal, true, Field<&S::cmdVel>()},
    {"CmdAcc", "rev/s/s", Rgb(0x0080FF), 2, kReal, false, Field<&S::cmdAcc>()},
    {"LinPosSrc", "lin", Rgb(0x804040), 3, kInt, false, Field<&S::linPosSrc>()},
    {"LinPosErr", "lin", Rgb(0x008000), 4, kInt, true, Field<&S::linPosErr>()},
    {"PosInteg", "lin*s", Rgb(0x0000FF), 5, kReal, false, Field<&S::posInteg>()},
    {"VelPosSrc", "rot", Rgb(0x8C6AB7), 6, kInt, false, Field<&S::velPosSrc>()},
    {"VelRef", "rev/s", Rgb(0xE1A77B), 7, kReal, false, Field<&S::velRef>()},
    {"VelLimited", "rev/s", Rgb(0x00E6E6), 8, kReal, false, Field<&S::velLimited>()},
    {"VelLpf", "rev/s", Rgb(0xBACD32), 9, kReal, false, Field<&S::velLpf>()},
    {"VelErr", "rev/s", Rgb(0x808080), 10, kReal, false, Field<&S::velErr>()},
    {"VelInteg", "rev", Rgb(0xFF8000), 11, kReal, true, Field<&S::velInteg>()},
    {"PwmDutyCmd", "%", Rgb(0xCB5676), 12, kReal, false, Field<&S::pwmDutyCmd>()},
    {"Current", "amps", Rgb(0x804040), 13, kReal, false, Field<&S::current>()},
    {"SyncErr", "lin", Rgb(0xE4C11B), 14, kInt, false, Field<&S::syncErr>()},
    {"Stopped", "bool", Rgb(0x408080), 15, kInt, false, Stopped},
    {"Settled", "bool", Rgb(0x06CEA6), 15, kInt, false, Settled},
    {"TpSync", "bool", Rgb(0xAEAEFF), 15, kInt, false, Trigger<S::kTriggerSync>},
    {"TpHalt", "bool", Rgb(0x8000FF), 15, kInt, false, Trigger<S::kTriggerHalt>},
    {"TpTripped", "bool", Rgb(0x0080FF), 15, kInt, false, Trigger<S::kTriggerTripped>},
}};

} // namespace

// The span refers to kSignals, which has static storage, so it stays valid after the return.
SignalTable<records::AxisTuningSample> TuningSignals() {
    return kSignals;
}

} // namespace velmora::charts
