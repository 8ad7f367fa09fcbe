#pragma once

// The rules of the desktop's Auto-Tune dialog: its form (the travel window, the caps, the
// preset) read into a request, the confirm that names the axis and the window, the progress
// while the tuner runs on a worker, and what may follow its report. The tuner always runs with
// the new gains kept when they prove better; the dialog then offers Accept (they stay) and
// Revert (the gains the axis had are written back). Closing the dialog without a choice reverts:
// gains nobody accepted do not stay in the controller.

#include "machine/autotune/AutoTuner.h"
#include "machine/stepresponse/StepFiguresText.h"

#include <QString>
#include <array>
#include <optional>

namespace velmora::machine::autotune {

// The dialog's fields as typed. Empty caps take the tuner's defaults.
struct AutoTuneForm {
    QString position1;       // mm
    QString position2;       // mm
    QString speedCap;        // mm/s
    QString accelerationCap; // mm/s^2
    QString currentPercent;  // of the amplifier's current limit
    TunePreset preset = TunePreset::Standard;
};

enum class AutoTuneStage : std::uint8_t {
    Editing,  // the form, Start
    Running,  // the tuner runs: the phase and Cancel
    Stopping, // Cancel was pressed: the tuner stops the axis and restores the gains
    Choosing, // new gains proved better and are in force: Accept or Revert
    Finished, // nothing left to choose (old gains back, or the new ones accepted)
};

// Everything the dialog shows.
struct AutoTuneScreen {
    QString title;
    AutoTuneStage stage = AutoTuneStage::Editing;
    bool formEnabled = true;
    bool startEnabled = false;
    QString startWhy; // why Start is greyed
    bool cancelEnabled = false;
    bool acceptEnabled = false;
    bool revertEnabled = false;
    bool saveEnabled = false;
    bool closeEnabled = true;
    QString progress; // the phase while running, the outcome after
    QString result;   // the outcome's reason and what the buttons do
    // The proof moves' figures: old gains, new gains.
    std::array<QString, kStepFigureFields> oldFigures = StepFigureTexts(std::nullopt);
    std::array<QString, kStepFigureFields> newFigures = StepFigureTexts(std::nullopt);
};

// A form read into a request, or why it cannot be; with the confirm's question.
struct PreparedRun {
    std::optional<TuneRequest> request;
    QString error;
    QString confirm;
};

class AutoTunePresenter {
public:
    // allowedWhy: why the view does not allow the tune now (empty: it does); the same rule as the
    // gain edits and the motion panel.
    AutoTunePresenter(int axis, const QString& allowedWhy);

    const AutoTuneScreen& Screen() const { return screen_; }
    int Axis() const { return axis_; }

    // The form the dialog opens with: the view's Position 1 and 2, the default caps.
    static AutoTuneForm DefaultForm(const QString& position1, const QString& position2);

    PreparedRun Prepare(const AutoTuneForm& form) const;
    // The engineer confirmed: the tuner starts on its worker.
    void Started();
    void OnPhase(TunePhase phase);
    void CancelRequested();
    void Finished(TuneReport report);
    // Accept: the new gains stay. Revert: the caller writes RevertGains back and reports whether
    // the controller took them.
    void Accepted();
    void Reverted(bool written);
    // The gains to write back on Revert or on closing while the choice is open.
    std::optional<config::AxisTuningParams> RevertGains() const;
    // Whether closing now must revert first; whether it may close at all (not while running).
    bool RevertOnClose() const { return screen_.stage == AutoTuneStage::Choosing; }

    const std::optional<TuneReport>& Report() const { return report_; }

private:
    void Enable();

    int axis_ = 0;
    QString allowedWhy_;
    AutoTuneScreen screen_;
    std::optional<TuneReport> report_;
};

// The phase as the progress line says it.
QString PhaseText(TunePhase phase);

} // namespace velmora::machine::autotune
