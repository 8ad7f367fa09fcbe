#pragma once

#include "machine/estop/EStopIndicators.h"
#include "machine/stepresponse/StepFiguresText.h"
#include "machine/testing/AxisIndicators.h"
#include "machine/testing/MoveSettings.h"
#include "machine/tuning/TuningFields.h"
#include "machine/tuning/TuningRunLog.h"

#include <QString>
#include <array>
#include <bit>
#include <chrono>
#include <cstdint>
#include <optional>

namespace velmora::config {
class ParameterStore;
}
namespace velmora::link {
struct MachineStatus;
}

namespace velmora::machine {

class AccessGate;
class AxisMotion;
class CommandPort;
class ControllerState;
class EStopWarning;
class MoveAnalysis;
class UnstoredTuning;

// The Tuning view polls the status and the servo feedback on every tick while connected.
inline constexpr std::chrono::milliseconds kTuningPollPeriod{20};
// Ticks a gain edit may keep the keyboard focus before it is moved to the feedback display.
inline constexpr int kEditingTicksLimit = 200;

// What the view asks of its live plot after an event.
enum class PlotFreeze { Unchanged, Freeze, EndFreeze };

// The scale lines of the plot's saved data for the selected axis.
struct PlotScales {
    std::uint32_t linearResolution = 0;
    std::uint32_t rotaryResolution = 0;
    float leadInUse = 0.0F;

    // Bit for bit, so that a lead that is no number compares equal to itself.
    bool operator==(const PlotScales& other) const {
        return linearResolution == other.linearResolution &&
               rotaryResolution == other.rotaryResolution &&
               std::bit_cast<std::uint32_t>(leadInUse) ==
                   std::bit_cast<std::uint32_t>(other.leadInUse);
    }
};

// Everything the Tuning view draws.
struct TuningScreen {
    QString viewText = QStringLiteral("Disconnected from Machine.");
    QString title;
    int axis = kAxisX;
    QString groupCaption = QStringLiteral("X-Axis");
    TuningFieldTexts fields;
    // Counts the loads of the fields from the read copies (connection, axis change, Apply): the
    // edits are rewritten only then, so a status never overwrites what the user is typing.
    int fieldsLoaded = 0;
    // Enabling; a greyed control says why in its tooltip.
    bool connected = false;
    bool motionEnabled = false; // motion inputs, Set 1/2, Go 1/2, Cycle 1-2, Stop
    QString motionWhy;
    std::array<bool, kTuningFieldCount> fieldEnabled{};
    std::array<QString, kTuningFieldCount> fieldWhy;
    bool applyEnabled = false;
    QString applyWhy;
    // Auto-Tune...: it writes gains and moves the axis, so it needs what Apply and the motion
    // panel need.
    bool autoTuneEnabled = false;
    QString autoTuneWhy;
    // Status: the axis icons beside the radio buttons, red while the axis is faulted, and the
    // state, fault and limit indicators of the selected axis.
    std::array<bool, 3> axisFaulted{};
    AxisIndicatorRow selected;
    // The figures of the last move of the selected axis that the view commanded, measured at the
    // servo rate; "-" while there is none.
    std::array<QString, kStepFigureFields> stepFigures = StepFigureTexts(std::nullopt);
};

// The outcome of Apply for the user: nothing to say when the controller took both blocks and
// they were read back.
struct ApplyOutcome {
    bool sent = false;     // the fields parsed and both writes were sent
    bool written = false;  // both writes accepted
    bool readBack = false; // both blocks read back into the read copies
    // A field that did not parse: it takes the focus again.
    std::optional<TuningField> refusedField;
    QString message; // the warning for the user; empty when written and read back
    QString done;    // what the status bar says when all went well
};

// The Tuning view's rules: its parameter fields and Apply, the axis selection, the enabling
// rules, the status display, the title and the single-axis move panel over the shared axis
// motion. It never owns the plot: it says when the plot is cleared, frozen or unfrozen.
class TuningPresenter {
public:
    TuningPresenter(CommandPort& port, ControllerState& state, config::ParameterStore& store,
                    const AccessGate& access, EStopWarning& warning, AxisMotion& motion);

    // The measurement of the view's test moves (its sampler reads the link on a thread of its
    // own); without one no move is measured.
    void AttachAnalysis(MoveAnalysis* analysis) { analysis_ = analysis; }
    // The run's record of applied but unstored parameters, which Apply marks; without one
    // nothing is marked.
    void AttachUnstored(UnstoredTuning* unstored) { unstored_ = unstored; }
    // What the view says of the selected axis's stored state; empty when nothing.
    QString StoreMark() const;

    const TuningScreen& Screen() const { return screen_; }
    const EStopIndicators& EStop() const { return estop_; }
    int Axis() const { return screen_.axis; }

    // Lifecycle and controller events.
    void SetUp();
    void OnConnected();
    void OnDisconnected();
    void OnStatus(const link::MachineStatus& status);
    // A lead reply changed the lead in use: Rot to Lin and the plot's scales follow.
    void OnLeadCalibration();
    // The engineering unlock, or a dialog that may have changed access or the read copies (the
    // motion settings grid): the enabling is applied again and the fields reloaded.
    void AccessGranted();
    void SettingsDialogClosed();
    // The Auto-Tune dialog closed: the axis's gains are read again (it may have written them);
    // kept: its new gains stay, and are marked as applied but not stored.
    void AutoTuneClosed(bool kept);

    // One poll tick (a status of the view's poll set): the editing-focus count. True when the
    // focus must leave the gain edit for the feedback display.
    bool Tick();
    // One feedback tick of the view: the moves' measurement takes what its sampler read. True
    // when the step figures changed.
    bool OnFeedbackTick();
    // A field edit gained or lost the keyboard focus.
    void EditFocusChanged(TuningField field, bool focused);

    // Clicks. Each takes the move panel's fields of the selected axis as typed; a field that is
    // not a number stops it with a message (TakeMessage).
    bool SelectAxis(int axis, const AxisMoveForm& shown);
    void ControlModeChanged(const AxisMoveForm& shown);
    void ProfileChanged(const AxisMoveForm& shown);
    void SetTarget(int index, const AxisMoveForm& shown);
    void Go(int index, const AxisMoveForm& shown);
    void Cycle(const AxisMoveForm& shown);
    void Stop(const AxisMoveForm& shown);
    // Writes the fields of the selected axis, then reads both blocks back. A field that does not
    // parse stops it: nothing is sent and the message names the field's type. A write the
    // controller took marks the axis as not stored.
    ApplyOutcome Apply(const TuningFieldTexts& texts);
    // The frame's fault clearing ran; a successful one ends a freeze.
    void FaultsCleared(bool cleared);

    // The move fields of all three axes with the selected axis's entry as shown.
    MoveForm FullMoveForm(const AxisMoveForm& shown) const;
    // The selected axis's entry of the shared move settings, as the panel shows it.
    AxisMoveForm ShownMoveForm() const;

    // Taken by the view after each call: the message for the user (empty when none), whether
    // the plot is cleared and redrawn, and what becomes of its freeze.
    QString TakeMessage();
    bool TakePlotCleared();
    PlotFreeze TakeFreeze();
    PlotScales Scales() const;
    // The selected axis's gains in the read copy, which the plot's files name.
    LoopGains Gains() const;
    // A row for every move measured, with the gains of its axis then.
    const TuningRunLog& Runs() const { return runs_; }

private:
    void ShowMachineState(std::uint8_t state);
    void ApplyEnablingRules();
    void LoadFields();
    float RotaryToLinearOf(int axis) const;
    // The shared motion's message after a handler; true when it had none.
    bool TookMotionMessage();
    // The figures of the attached analysis into the screen.
    void ShowStepFigures();
    // The moves the analysis measured into the run table; true when there were any.
    bool LogRuns();

    CommandPort& port_;
    ControllerState& state_;
    config::ParameterStore& store_;
    const AccessGate& access_;
    AxisMotion& motion_;
    MoveAnalysis* analysis_ = nullptr;
    UnstoredTuning* unstored_ = nullptr;
    TuningRunLog runs_;
    EStopIndicators estop_;
    TuningScreen screen_;
    std::uint8_t stateShown_ = 0xFF;
    bool initialised_ = false;
    std::optional<TuningField> editing_;
    int editingTicks_ = 0;
    QString message_;
    bool plotCleared_ = false;
    PlotFreeze freeze_ = PlotFreeze::Unchanged;
};

} // namespace velmora::machine
