#include "app/views/tuning/TuningPlotPanel.h"

namespace velmora::app {

TuningPlotPanel::TuningPlotPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TuningPlotPanel"));
}

void TuningPlotPanel::SetAxis(int axis) {
    (void)axis;
}

void TuningPlotPanel::SetScales(std::uint32_t linearResolution, std::uint32_t rotaryResolution,
                                float leadInUse) {
    (void)linearResolution;
    (void)rotaryResolution;
    (void)leadInUse;
}

void TuningPlotPanel::OnFeedback(const machine::AxisFeedback& feedback) {
    (void)feedback;
}

void TuningPlotPanel::ClearAndRedraw() {}

void TuningPlotPanel::EndFreeze() {}

void TuningPlotPanel::Freeze() {}

bool TuningPlotPanel::Frozen() const {
    return false;
}

} // namespace velmora::app
