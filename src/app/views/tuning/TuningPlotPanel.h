#pragma once

#include "machine/model/ControllerModel.h"

#include <QWidget>
#include <cstdint>

namespace velmora::app {

// The Tuning view's live plot of the selected axis's servo loop.
class TuningPlotPanel : public QWidget {
    Q_OBJECT
public:
    explicit TuningPlotPanel(QWidget* parent = nullptr);
    // The selected axis, 0..2; a change clears and redraws the plot.
    void SetAxis(int axis);
    // Save Data's scale lines for the selected axis: uiLinearResolution,
    // uiRotaryResolution (define block read copy) and the lead in use (mm/rev).
    void SetScales(std::uint32_t linearResolution, std::uint32_t rotaryResolution, float leadInUse);
    // Every 20 ms tick's feedback reply (all three axes): keeps the latest sample and runs
    // the sampling step (intake on every (period / 20)-th call while not frozen).
    void OnFeedback(const machine::AxisFeedback& feedback);
    void ClearAndRedraw(); // on connection
    void EndFreeze();      // Apply, Go, Cycle, a successful fault clearing, state 0
    void Freeze();         // entering state 6
    bool Frozen() const;
};

} // namespace velmora::app
