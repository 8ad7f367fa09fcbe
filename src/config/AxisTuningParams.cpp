/*
 * Describes one axis's tuning record, the loop gains, integrator limits and settling windows, as a
 * constant table that Fields() hands to generic record code. Rows follow the document and not the
 * bytes, so code that walks the table must use each row's own offset and must not add up sizes.
 */
#include "config/AxisTuningParams.h"

namespace velmora::config {
namespace {

using P = AxisTuningParams;
// As a record covers one axis, each row pairs this place with index -1.
constexpr XmlPlace kAxis = XmlPlace::Axis;

// Document order of the tuning elements ("dff" sits after "pos-ki"); fKdff is not reported.
constexpr std::array<FieldInfo<P>, 16> kFields{{
    {"fVelKp", 0x00, Member<&P::fVelKp>(), "vel-kp", kAxis, -1, " Kvp ", "Hz", true},
    {"fVelKi", 0x04, Member<&P::fVelKi>(), "vel-ki", kAxis, -1, " Kvi ", "-", true},
    {"fPosKp", 0x08, Member<&P::fPosKp>(), "pos-kp", kAxis, -1, " Kpp ", "Hz", true},
    {"fPosKi", 0x0C, Member<&P::fPosKi>(), "pos-ki", kAxis, -1, " Kpi ", "-", true},
    {"fKdff", 0x3C, Member<&P::fKdff>(), "dff", kAxis, -1, " Kdff ", "-", false},
    {"fKvff", 0x10, Member<&P::fKvff>(), "vff", kAxis, -1, " Kvff ", "-", true},
    {"fKaff", 0x14, Member<&P::fKaff>(), "aff", kAxis, -1, " Kaff ", "-", true},
    {"fVelIntegSettleLimit", 0x18, Member<&P::fVelIntegSettleLimit>(), "vel-settle-il", kAxis, -1,
     " Vel Integ Settle Limit ", "counts/s", true},
    {"fVelIntegLimit", 0x1C, Member<&P::fVelIntegLimit>(), "vel-il", kAxis, -1, " Vel Integ Limit ",
     "counts/s", true},
    {"fPosIntegSettleLimit", 0x20, Member<&P::fPosIntegSettleLimit>(), "pos-settle-il", kAxis, -1,
     " Pos Integ Settle Limit ", "counts", true},
    {"fPosIntegLimit", 0x24, Member<&P::fPosIntegLimit>(), "pos-il", kAxis, -1, " Pos Integ Limit ",
     "counts", true},
    {"uiFollowingErrWindow", 0x28, Member<&P::uiFollowingErrWindow>(), "following-err-window",
     kAxis, -1, " Following Error Window ", "counts", true},
    {"uiLPFFreq", 0x2C, Member<&P::uiLPFFreq>(), "vel-lpf", kAxis, -1, " LPF Cutoff ", "Hz", true},
    {"uiSettleCountWindow", 0x30, Member<&P::uiSettleCountWindow>(), "settle-count-window", kAxis,
     -1, " Settling Window ", "counts", true},
    {"uiSettleCycleWindow", 0x34, Member<&P::uiSettleCycleWindow>(), "settle-cycle-window", kAxis,
     -1, " Cycles until Settle ", "cycle", true},
    {"fPWMDutyOffsetNominal", 0x38, Member<&P::fPWMDutyOffsetNominal>(), "pwm-duty-offset", kAxis,
     -1, " PWM Duty Offset ", "%", true},
}};
// The record's end cannot be read off the last row: that one ends at 0x38 + 4 = 0x3C, while fKdff,
// fifth in the table, reaches 0x3C + 4 = 0x40.
static_assert(FieldsFit(kFields, P::kSize));

} // namespace

// Hands out the table in document order; the view stays valid for the whole run.
std::span<const FieldInfo<AxisTuningParams>> AxisTuningParams::Fields() {
    return kFields;
}

} // namespace velmora::config
