#pragma once

#include "app/CControllerView.h"
#include "machine/stepresponse/MoveAnalysis.h"
#include "machine/tuning/TuningPresenter.h"

#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace velmora::app {

class AutoTuneDialog;
class IconLabel;
class StepResponseGroup;
class TuningMovePanel;
class TuningPlotPanel;
class TuningStoreRow;
class TuningRunsPanel;

// The Tuning view: one axis's servo loop gains, windows and limits, written to the controller;
// the axis moved between two test positions; its live servo signals plotted. The presenter holds
// the rules, the frame's axis motion the move settings; this widget binds them and draws.
class CTuningDlg : public CControllerView {
    Q_OBJECT
public:
    explicit CTuningDlg(CMainFrame& frame);

    void InitialUpdate() override;
    void EngineeringUnlocked() override;

    void OnLinkUp() override;
    void OnLinkDown() override;
    void OnStatus(const link::MachineStatus& status) override;
    void OnLeadCalibration(const records::LeadCalibration& leads) override;
    void OnAxisFeedback(const machine::AxisFeedback& feedback) override;

    std::optional<machine::MoveForm> ShownMoveForm() const override;

    const machine::TuningPresenter& Presenter() const { return presenter_; }
    TuningPlotPanel& Plot() const { return *plot_; }
    TuningRunsPanel& Runs() const { return *runs_; }
    // The Auto-Tune dialog for the selected axis, with the view's window and enabling (the
    // caller owns it).
    AutoTuneDialog* MakeAutoTune();

signals:
    // All Settings...: the motion settings of this axis are to be shown. The view applies its
    // access-dependent enabling and reloads the fields once the handler returns, so a handler
    // shows its dialog modally.
    void AllSettingsRequested(int axis);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildAxisChoice();
    QGroupBox* BuildParameters();
    TuningStoreRow* BuildStoreRow();
    QGroupBox* BuildMotion();
    QGroupBox* BuildEStop();
    QWidget* BuildDialogButtons();
    void BuildLayout();
    void Draw();
    void DrawFields();
    // Hands the plot what the presenter decided: a new axis or a cleared plot, a freeze.
    void UpdatePlot();
    // Runs a move handler with the panel's fields, then shows the message or the settings.
    template <typename Handler> void Move(Handler handler);
    void AxisClicked(int axis);
    void Apply();
    void ClearFaults();
    void OpenAutoTune();
    void MoveFocusToFeedback();
    machine::TuningFieldTexts FieldTexts() const;

    machine::TuningPresenter presenter_;
    // The test moves' servo-rate capture and figures; the presenter drives it.
    machine::MoveAnalysis analysis_;
    TuningPlotPanel* plot_ = nullptr;
    StepResponseGroup* stepResponse_ = nullptr;
    TuningRunsPanel* runs_ = nullptr;
    TuningMovePanel* move_ = nullptr;
    TuningStoreRow* storeRow_ = nullptr;
    std::array<QRadioButton*, 3> axisButtons_{};
    std::array<IconLabel*, 3> axisIcons_{};
    std::array<QLineEdit*, machine::kTuningFieldCount> fields_{};
    QGroupBox* axisGroup_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* allSettings_ = nullptr;
    QPushButton* autoTune_ = nullptr;
    std::array<IconLabel*, 3> stateIcons_{}; // state, fault, limit
    std::array<QLabel*, 3> stateLabels_{};
    std::array<IconLabel*, 3> estopIcons_{}; // pendant, chassis, software
    std::array<QLabel*, 3> estopLines_{};
    int fieldsShown_ = -1;
    int plotAxis_ = -1;
    std::optional<machine::PlotScales> scalesShown_;
};

} // namespace velmora::app
