#pragma once

// The Tuning view's live plot: the "Tuning Data" chart of twenty servo signals of the selected
// axis (100 points that scroll), the Graph Series Axis Show boxes with their range dialog,
// Freeze, Update Period, Save BMP..., Save Data... and the Axis Feedback fields. The rules live
// in machine::TuningPlotModel; this panel binds them to the widgets and draws.

#include "machine/model/ControllerModel.h"
#include "machine/tuningplot/TuningPlotModel.h"

#include <QWidget>
#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace velmora::charts {
class Chart;
}

namespace velmora::app {

class ReadoutField;

class TuningPlotPanel : public QWidget {
    Q_OBJECT
public:
    explicit TuningPlotPanel(QWidget* parent = nullptr);

    // The selected axis, 0..2; a change clears and redraws the plot.
    void SetAxis(int axis);
    // Save Data's scale lines for the selected axis: uiLinearResolution,
    // uiRotaryResolution (define block read copy) and the lead in use (mm/rev).
    void SetScales(std::uint32_t linearResolution, std::uint32_t rotaryResolution, float leadInUse);
    // The selected axis's gains, which Save Data's CSV form names.
    void SetGains(const machine::LoopGains& gains) { model_.SetGains(gains); }
    // Every 20 ms tick's feedback reply (all three axes): keeps the latest sample and runs
    // the sampling step (intake on every (period / 20)-th call while not frozen).
    void OnFeedback(const machine::AxisFeedback& feedback);
    void ClearAndRedraw(); // on connection
    void EndFreeze();      // Apply, Go, Cycle, a successful fault clearing, state 0
    void Freeze();         // entering state 6
    // Freeze, Update Period, Save BMP and Save Data; why, as their tooltip, when greyed.
    void SetControlsEnabled(bool enabled, const QString& why);
    bool Frozen() const;

    const machine::TuningPlotModel& Model() const { return model_; }
    charts::Chart* PlotChart() const { return chart_; }

signals:
    // A file was written: what the status bar says, with its path.
    void Saved(const QString& done);

private:
    QWidget* BuildAxisShowBoxes();
    QWidget* BuildFeedbackFields();
    QWidget* BuildButtons();
    void OnAxisShowToggled(std::size_t box, bool checked);
    void OnMouseMoved(int x);
    // The model's readout and cursor line onto the chart.
    void ShowReadout();
    void OnPeriodChosen(int index);
    void ToggleFreeze();
    void ShowFreezeState();
    void SaveBitmap();
    void SaveData();

    machine::TuningPlotModel model_;
    charts::Chart* chart_;
    std::array<QCheckBox*, 10> axisShow_{};
    std::array<ReadoutField*, machine::kTuningFeedbackFields> feedback_{};
    QPushButton* freeze_ = nullptr;
    QComboBox* period_ = nullptr;
    QWidget* buttons_ = nullptr; // Freeze, Update Period, Save BMP, Save Data
};

} // namespace velmora::app
