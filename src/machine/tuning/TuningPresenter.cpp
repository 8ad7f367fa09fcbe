/*
 * Holds the state of the tuning screen and changes it on link events, ticks and user actions.
 * Whatever affects what may be edited ends in ApplyEnablingRules, and whatever affects the values
 * shown ends in LoadFields, which reads the store's read copy. Moves go to the shared AxisMotion
 * with the shown axis's form merged in; parameter edits go through Apply, which writes, reads back
 * and reloads. The step analysis and the unstored-values tracker are optional, so they are tested
 * for null before use. Messages, plot clearing and freeze changes wait in members until a Take
 * method collects them.
 */
#include "machine/tuning/TuningPresenter.h"

#include "config/ParameterStore.h"
#include "link/AxisStatus.h"
#include "link/MachineStatus.h"
#include "machine/CommandPort.h"
#include "machine/ControlTips.h"
#include "machine/ControllerState.h"
#include "machine/MachineStateText.h"
#include "machine/access/AccessGate.h"
#include "machine/stepresponse/MoveAnalysis.h"
#include "machine/testing/AxisMotion.h"
#include "machine/testing/NumberFields.h"
#include "machine/tuning/AxisGains.h"
#include "machine/tuning/UnstoredTuning.h"

#include <QStringList>
#include <cmath>
#include <utility>

namespace velmora::machine {

namespace {

constexpr std::uint8_t kUnconfigured = 1;
constexpr std::uint8_t kInitialization = 2;
constexpr std::uint8_t kAsleep = 6;
// Differs from 0, so the first ShowMachineState(0) in SetUp is not skipped as a repeat.
constexpr std::uint8_t kNoStateShown = 0xFF;
constexpr int kFloatDigits = 6;

QString TuningCaption(std::uint8_t state) {
    if (state == 0) {
        return QStringLiteral("Tuning (Disconnected from Machine.) : ");
    }
    const QString text = MachineStateText(state);
    return QStringLiteral("Tuning (Machine Found.) : ") +
           (text.isEmpty() ? QString() : QStringLiteral("Machine ") + text);
}

QChar AxisLetter(int axis) {
    // Counts on X, Y and Z being consecutive characters and axes starting at 0: axis 1 gives 'Y'.
    return QLatin1Char(static_cast<char>('X' + axis));
}

// The edits whose focus the editing ticks watch: the six gains, Rot to Lin, Sync Err, Pos Err.
bool WatchedForFocus(TuningField field) {
    switch (field) {
    case TuningField::VelLowPass:
    case TuningField::VelIntegSettle:
    case TuningField::VelInteg:
        return false;
    default:
        return true;
    }
}

// These fields are greyed when the axes are not ready for motion, as the feed-forward ones are,
// and also while the axis is in velocity mode.
bool PositionLoopField(TuningField field) {
    return field == TuningField::Kpp || field == TuningField::Kpi || field == TuningField::PosErr;
}

bool FeedForwardField(TuningField field) {
    return field == TuningField::Kvff || field == TuningField::Kaff;
}

} // namespace

TuningPresenter::TuningPresenter(CommandPort& port, ControllerState& state,
                                 config::ParameterStore& store, const AccessGate& access,
                                 EStopWarning& warning, AxisMotion& motion)
    : port_(port), state_(state), store_(store), access_(access), motion_(motion), estop_(warning) {
}

void TuningPresenter::SetUp() {
    screen_ = {};
    estop_.SetUp();
    // Must be reset before ShowMachineState(0) below; if 0 were still the state shown, that call
    // would return without setting the caption or the freeze.
    stateShown_ = kNoStateShown;
    editing_.reset();
    editingTicks_ = 0;
    plotCleared_ = true;
    ShowMachineState(0);
    ApplyEnablingRules();
    LoadFields();
    // Until this is set, a status updates the e-stop display and the machine state but leaves the
    // axis indicators alone.
    initialised_ = true;
}

void TuningPresenter::OnConnected() {
    // Figures measured over an earlier connection are dropped and the cleared texts shown at once.
    if (analysis_ != nullptr) {
        analysis_->Clear();
        ShowStepFigures();
    }
    screen_.connected = true;
    screen_.viewText = QStringLiteral("Connected to Machine.");
    LoadFields();
    plotCleared_ = true;
    ShowMachineState(kInitialization);
    // Not redundant: ShowMachineState returns early when the state is unchanged, and the rules
    // must still take in the new connected flag.
    ApplyEnablingRules();
}

void TuningPresenter::OnDisconnected() {
    screen_.connected = false;
    if (analysis_ != nullptr) {
        analysis_->Clear();
    }
    screen_.viewText = QStringLiteral("Disconnected from Machine.");
    screen_.title = QStringLiteral("Tuning (Disconnected from Machine. )");
    ShowMachineState(0);
    // The e-stop states are not known again until the next status.
    estop_.ShowUnknown();
    // Ends a running edit count, so that Tick does not report an expired edit from before the
    // disconnection.
    editing_.reset();
    editingTicks_ = 0;
    ApplyEnablingRules();
}

void TuningPresenter::OnStatus(const link::MachineStatus& status) {
    // With invalid pendant data the e-stop display keeps what it showed before.
    if (status.PendantDataValid()) {
        estop_.UpdateAll(
            {status.pendantEStop, status.chassisEStop, status.softwareEStop, status.estopAux},
            status.machineState);
    }
    if (initialised_) {
        for (std::size_t axis = 0; axis < screen_.axisFaulted.size(); ++axis) {
            screen_.axisFaulted[axis] = link::DescribeAxis(status.axisStatus[axis]).faulted;
        }
        UpdateAxisRow(status.axisStatus[static_cast<std::size_t>(screen_.axis)], screen_.selected);
    }
    if (analysis_ != nullptr) {
        const auto axis = static_cast<std::size_t>(screen_.axis);
        // One bit per axis: axis 2 is tested with 1 << 2 = 4. The flag is taken again at each
        // status, so the analysis notices when a cycle ends.
        analysis_->SetCycling((motion_.Settings().cycleFlags & (1U << axis)) != 0);
        const link::AxisIndicators shown = link::DescribeAxis(status.axisStatus[axis]);
        // A fault takes precedence over moving: the analysis is told first, then its figures are
        // shown and the finished moves logged.
        if (shown.faulted) {
            analysis_->Faulted();
            ShowStepFigures();
            LogRuns();
        } else if (shown.moving && analysis_->SeenMoving()) {
            ShowStepFigures();
        }
    }
    ShowMachineState(status.machineState);
}

// Replaces this one text and leaves the others and fieldsLoaded alone, where LoadFields would
// reload the whole set.
void TuningPresenter::OnLeadCalibration() {
    screen_.fields[static_cast<std::size_t>(TuningField::RotToLin)] =
        FormatSignificant(RotaryToLinearOf(screen_.axis), kFloatDigits);
}

void TuningPresenter::AccessGranted() {
    ApplyEnablingRules();
}

void TuningPresenter::SettingsDialogClosed() {
    ApplyEnablingRules();
    LoadFields();
}

// The tuning set is read back whether or not the result was kept, so the fields follow the
// controller. If that read fails, the store keeps its old copy and the fields are reloaded from
// it.
void TuningPresenter::AutoTuneClosed(bool kept) {
    if (const std::optional<config::AxisTuningSet> back = port_.ReadTuningSet()) {
        store_.read.tuning = *back;
        store_.working.tuning = *back;
    }
    const auto axis = static_cast<std::size_t>(screen_.axis);
    // Comes after the read-back, so the tracker gets the values the controller returned and not
    // the ones held before auto-tuning.
    if (kept && unstored_ != nullptr) {
        unstored_->Applied(screen_.axis, store_.read.tuning[axis], store_.read.define[axis]);
    }
    ApplyEnablingRules();
    LoadFields();
}

void TuningPresenter::ShowMachineState(std::uint8_t state) {
    // Statuses call this repeatedly, so only a change of state goes further. A caller that changed
    // something else the rules depend on must call ApplyEnablingRules itself.
    if (state == stateShown_) {
        return;
    }
    stateShown_ = state;
    screen_.title = TuningCaption(state);
    // Falling asleep freezes the plot, but waking does not release it: that takes a disconnection,
    // a move or cycle accepted without a message, an Apply that was sent, or cleared faults. Other
    // states leave a waiting freeze change as it is.
    if (state == 0) {
        freeze_ = PlotFreeze::EndFreeze;
    } else if (state == kAsleep) {
        freeze_ = PlotFreeze::Freeze;
    }
    ApplyEnablingRules();
}

// Works out each enabled flag and its reason afresh from the connection, the unlock, the state
// shown and the control mode of the shown axis. It keeps no memory, so it must run again after any
// of these changes.
void TuningPresenter::ApplyEnablingRules() {
    const bool connected = screen_.connected;
    const bool unlocked = access_.EngineeringUnlocked();
    TestingFlags flags;
    flags.connected = connected;
    flags.configured = stateShown_ != kUnconfigured;
    // The connection is tested too, because state 0, shown while disconnected, differs from
    // kUnconfigured and so counts as configured.
    const bool ready = connected && flags.configured;
    const bool velocityMode =
        motion_.Settings().controlMode[static_cast<std::size_t>(screen_.axis)] == kVelocityMode;

    screen_.motionEnabled = ready;
    screen_.motionWhy = TestingGreyedReason(TestingNeeds::ConfiguredAxes, flags);
    // The parameters are the engineer's: they need the unlock, and a link to write them to.
    const QString accessWhy = GreyedReason(Needs::Unlock, connected, unlocked);
    for (const TuningFieldInfo& info : TuningFieldTable()) {
        QString why = accessWhy;
        if (info.field == TuningField::RotToLin) {
            why = QStringLiteral("Worked out from the encoder resolutions and the lead in use; "
                                 "shown, never written.");
        } else if (why.isEmpty() &&
                   (PositionLoopField(info.field) || FeedForwardField(info.field))) {
            // Reached only when access gives no reason, so a field shows one reason at a time:
            // access first, then readiness for motion, then velocity mode. The filter, integral
            // limit and Sync Err fields skip this step and need access alone.
            why = screen_.motionWhy;
            if (why.isEmpty() && PositionLoopField(info.field) && velocityMode) {
                why = QStringLiteral("Greyed: the axis is in Velocity Mode (Apply still writes "
                                     "the value shown).");
            }
        }
        const auto index = static_cast<std::size_t>(info.field);
        // A field is enabled exactly when it has no reason to be greyed, so the flag and the
        // explanation cannot disagree.
        screen_.fieldEnabled[index] = why.isEmpty();
        screen_.fieldWhy[index] = why;
    }
    // Apply needs access but not configured axes, unlike auto-tuning below, which needs both.
    screen_.applyEnabled = accessWhy.isEmpty();
    screen_.applyWhy = accessWhy;
    screen_.autoTuneWhy = accessWhy.isEmpty() ? screen_.motionWhy : accessWhy;
    screen_.autoTuneEnabled = screen_.autoTuneWhy.isEmpty();
}

float TuningPresenter::RotaryToLinearOf(int axis) const {
    const config::AxisDefineParams& define = store_.read.define[static_cast<std::size_t>(axis)];
    return RotaryToLinear(define.uiLinearResolution, define.uiRotaryResolution,
                          state_.LeadCal().inUse[static_cast<std::size_t>(axis)]);
}

// Overwrites all the field texts with the stored values of the shown axis, so text typed but not
// applied is replaced.
void TuningPresenter::LoadFields() {
    const auto axis = static_cast<std::size_t>(screen_.axis);
    screen_.fields = ShowTuningFields(store_.read.tuning[axis], store_.read.define[axis],
                                      RotaryToLinearOf(screen_.axis));
    // Goes up even when the texts come out the same, so a reload can be told from no reload.
    ++screen_.fieldsLoaded;
    if (analysis_ != nullptr) {
        // The settle window belongs to the axis, so the band has to follow both a change of axis
        // and newly read parameters.
        analysis_->SetBand(store_.read.tuning[axis].uiSettleCountWindow);
    }
}

PlotScales TuningPresenter::Scales() const {
    const auto axis = static_cast<std::size_t>(screen_.axis);
    const config::AxisDefineParams& define = store_.read.define[axis];
    return {define.uiLinearResolution, define.uiRotaryResolution, state_.LeadCal().inUse[axis]};
}

LoopGains TuningPresenter::Gains() const {
    return AxisGains(store_.read.tuning[static_cast<std::size_t>(screen_.axis)]);
}

bool TuningPresenter::OnFeedbackTick() {
    if (analysis_ == nullptr) {
        return false;
    }
    // A move measured outside the tick (when the next one was commanded) counts here too.
    const bool polled = analysis_->Poll();
    // LogRuns must stand first: with the operands swapped, a true polled would short-circuit the
    // test and leave the measured moves unlogged.
    if (!LogRuns() && !polled) {
        return false;
    }
    ShowStepFigures();
    return true;
}

// Needs a non-null analysis_, as LogRuns does; the callers test it.
void TuningPresenter::ShowStepFigures() {
    screen_.stepFigures = analysis_->Texts();
}

// Empties the analysis of its finished moves and files each with the gains in the read copy at
// this moment. It therefore has to run before new gains are stored, as Apply makes sure.
bool TuningPresenter::LogRuns() {
    std::vector<MeasuredMove> measured = analysis_->TakeMeasured();
    for (MeasuredMove& move : measured) {
        // Uses the axis of the move, which need not be the one shown. The gains are looked up
        // before the move is handed over on the next line.
        const LoopGains gains = AxisGains(store_.read.tuning[static_cast<std::size_t>(move.axis)]);
        runs_.Add(QDateTime::currentDateTime(), gains, std::move(move));
    }
    // Still right after the loop: the elements were moved from, not removed, so the vector keeps
    // its size.
    return !measured.empty();
}

// Returns true once, on the tick that brings the count to kEditingTicksLimit, and then forgets the
// edit. It stays false until a watched field gains focus again.
bool TuningPresenter::Tick() {
    if (!editing_) {
        editingTicks_ = 0;
        return false;
    }
    if (++editingTicks_ < kEditingTicksLimit) {
        return false;
    }
    editing_.reset();
    editingTicks_ = 0;
    return true;
}

void TuningPresenter::EditFocusChanged(TuningField field, bool focused) {
    if (!WatchedForFocus(field)) {
        return;
    }
    if (focused) {
        editing_ = field;
        editingTicks_ = 0;
    } else if (editing_ == field) {
        // Only the field being edited can end the edit. If focus goes from Kvp to Kvi and the gain
        // arrives before the loss, the late loss of Kvp does not cancel Kvi.
        editing_.reset();
        editingTicks_ = 0;
    }
}

// Starts from the shared form and replaces only the shown axis, so a command from this screen
// carries the other axes' entries unchanged.
MoveForm TuningPresenter::FullMoveForm(const AxisMoveForm& shown) const {
    MoveForm form = motion_.Form();
    form.axes[static_cast<std::size_t>(screen_.axis)] = shown;
    return form;
}

AxisMoveForm TuningPresenter::ShownMoveForm() const {
    return motion_.Form().axes[static_cast<std::size_t>(screen_.axis)];
}

// Returns true when there was no message, which the callers read as success. It also overwrites
// message_, so an earlier message not yet collected is lost.
bool TuningPresenter::TookMotionMessage() {
    message_ = motion_.TakeMessage();
    return message_.isEmpty();
}

// The form is read while screen_.axis still names the old axis, because FullMoveForm files the
// shown values under it. If those values are refused, the axis does not change and the message
// says why.
bool TuningPresenter::SelectAxis(int axis, const AxisMoveForm& shown) {
    if (axis < kAxisX || axis > kAxisZ) {
        return false;
    }
    // The fields of the axis left behind are kept in the shared move settings first.
    if (!motion_.ReadForm(FullMoveForm(shown))) {
        TookMotionMessage();
        return false;
    }
    // Choosing the same axis again still stores its form, but reloads nothing, so parameter texts
    // being typed survive.
    if (axis == screen_.axis) {
        return true;
    }
    screen_.axis = axis;
    screen_.groupCaption = QStringLiteral("%1-Axis").arg(AxisLetter(axis));
    if (analysis_ != nullptr) {
        analysis_->SetAxis(axis);
        ShowStepFigures();
    }
    // The indicators of the axis left behind do not stay under the new one's name.
    screen_.selected = {};
    // Has to follow the change of screen_.axis, since the control mode that greys the position
    // loop fields is looked up per axis.
    ApplyEnablingRules();
    LoadFields();
    plotCleared_ = true;
    return true;
}

void TuningPresenter::ControlModeChanged(const AxisMoveForm& shown) {
    motion_.ControlModeChanged(FullMoveForm(shown));
    TookMotionMessage();
    // Entering or leaving velocity mode changes which position loop fields are greyed.
    ApplyEnablingRules();
}

void TuningPresenter::ProfileChanged(const AxisMoveForm& shown) {
    motion_.ReadForm(FullMoveForm(shown));
    TookMotionMessage();
}

void TuningPresenter::SetTarget(int index, const AxisMoveForm& shown) {
    motion_.SetTarget(screen_.axis, index, FullMoveForm(shown));
    TookMotionMessage();
}

void TuningPresenter::Go(int index, const AxisMoveForm& shown) {
    // The move is measured from the record before it is sent, against where it is sent.
    if (analysis_ != nullptr && index >= kPosition1 && index <= kPosition2 &&
        motion_.ReadForm(FullMoveForm(shown))) {
        const auto axis = static_cast<std::size_t>(screen_.axis);
        const double target = motion_.Settings().position[static_cast<std::size_t>(index)][axis];
        // The target is turned into counts and rounded to the nearest: 2.5 at a resolution of 1000
        // gives 2500.
        analysis_->Commanded(static_cast<std::int32_t>(std::lround(
            target * static_cast<double>(store_.read.define[axis].uiLinearResolution))));
    }
    // Called even when the form was refused above; the move is then not measured, and a message
    // left by this call reaches the user through TookMotionMessage.
    motion_.Go(screen_.axis, index, FullMoveForm(shown));
    if (TookMotionMessage()) {
        freeze_ = PlotFreeze::EndFreeze;
    }
}

void TuningPresenter::Cycle(const AxisMoveForm& shown) {
    if (analysis_ != nullptr) {
        analysis_->SetCycling(true); // each status follows the cycle's flag from here on
    }
    motion_.Cycle(screen_.axis, FullMoveForm(shown));
    if (TookMotionMessage()) {
        freeze_ = PlotFreeze::EndFreeze;
    }
}

void TuningPresenter::Stop(const AxisMoveForm& shown) {
    motion_.Stop(screen_.axis, FullMoveForm(shown));
    TookMotionMessage();
}

// Takes the texts into copies of both sets, writes them, reads them back and reloads the fields. A
// refused text returns before anything is sent, with sent still false and the field named. After
// that, message holds a problem and done holds the success text, never both.
ApplyOutcome TuningPresenter::Apply(const TuningFieldTexts& texts) {
    if (analysis_ != nullptr) {
        LogRuns(); // a move measured before the write ran with the gains before it
    }
    ApplyOutcome outcome;
    const auto axis = static_cast<std::size_t>(screen_.axis);
    // The whole sets are copied because they are written whole: the other axes go out with the
    // values last read, and only the entry of the shown axis is edited.
    config::AxisTuningSet tuning = store_.read.tuning;
    config::AxisDefineSet define = store_.read.define;
    if (const auto error = TakeTuningFields(texts, tuning[axis], define[axis])) {
        outcome.refusedField = error->field;
        outcome.message = error->message;
        return outcome;
    }
    outcome.sent = true;
    // Both results are kept in variables so that the second write is tried even when the first is
    // refused.
    const bool tuningWritten = port_.WriteTuningSet(tuning);
    const bool defineWritten = port_.WriteDefineSet(define);
    // What was sent becomes the read copy whatever the replies; the read-back below then shows
    // what the controller really holds, so a refused write is not shown as taken.
    store_.read.tuning = tuning;
    store_.read.define = define;
    const std::optional<config::AxisTuningSet> tuningBack = port_.ReadTuningSet();
    const std::optional<config::AxisDefineSet> defineBack = port_.ReadDefineSet();
    // The two read-backs stand alone, so one set can be refreshed when the other fails. The
    // working copy changes only here; without a read-back it keeps its earlier values.
    if (tuningBack) {
        store_.read.tuning = *tuningBack;
        store_.working.tuning = *tuningBack;
    }
    if (defineBack) {
        store_.read.define = *defineBack;
        store_.working.define = *defineBack;
    }
    outcome.written = tuningWritten && defineWritten;
    outcome.readBack = tuningBack.has_value() && defineBack.has_value();
    // One accepted write is enough to count as applied. The tracker gets the values read back or,
    // where that failed, the values sent.
    if (unstored_ != nullptr && (tuningWritten || defineWritten)) {
        unstored_->Applied(screen_.axis, store_.read.tuning[axis], store_.read.define[axis]);
    }
    LoadFields();
    freeze_ = PlotFreeze::EndFreeze;

    const QChar letter = AxisLetter(screen_.axis);
    if (!outcome.written) {
        QStringList refused;
        if (!tuningWritten) {
            refused << QStringLiteral("the tuning parameters");
        }
        if (!defineWritten) {
            refused << QStringLiteral("the axis definition (Sync Err)");
        }
        // The message joins what was refused with what the fields now show. When both writes fail,
        // the first part reads "the tuning parameters and the axis definition (Sync Err)".
        outcome.message =
            QStringLiteral("The controller did not accept %1 of the %2 axis.\n")
                .arg(refused.join(QStringLiteral(" and ")), letter) +
            (outcome.readBack ? QStringLiteral("The fields show what the controller holds now.")
                              : QStringLiteral("Reading them back failed too: the fields show "
                                               "the values sent, the controller may hold "
                                               "others."));
    } else if (!outcome.readBack) {
        outcome.message = QStringLiteral("The parameters of the %1 axis were written, but reading "
                                         "them back failed: the fields show the values sent.")
                              .arg(letter);
    } else {
        outcome.done =
            QStringLiteral("Tuning parameters of the %1 axis written and read back.").arg(letter);
    }
    return outcome;
}

QString TuningPresenter::StoreMark() const {
    return unstored_ != nullptr ? unstored_->Mark(screen_.axis) : QString();
}

void TuningPresenter::FaultsCleared(bool cleared) {
    if (cleared) {
        freeze_ = PlotFreeze::EndFreeze;
    }
}

// Hands the message over and leaves an empty one, so a message is given once. The two methods
// below work the same way.
QString TuningPresenter::TakeMessage() {
    return std::exchange(message_, QString());
}

bool TuningPresenter::TakePlotCleared() {
    return std::exchange(plotCleared_, false);
}

// Only the latest change is kept: a Freeze followed by an EndFreeze before this call is seen as
// EndFreeze alone.
PlotFreeze TuningPresenter::TakeFreeze() {
    return std::exchange(freeze_, PlotFreeze::Unchanged);
}

} // namespace velmora::machine
