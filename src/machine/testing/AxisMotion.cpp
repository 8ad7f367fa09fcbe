/*
 * Turns the move form into move, jog and stop commands for three axes and keeps their cycles
 * going. The handlers read the form into settings_ first, then check for obstacles, then send
 * through port_ and tell the outcome through Report. A cycle has no loop of its own: cycleFlags
 * says what cycles, and CycleStep, fed with each status, sends the next move once the axes report
 * done. movingFlags remembers which axes the cycle had in hand, so that those it lets go can be
 * stopped. Whoever changes cycleFlags must call CyclesChanged afterwards, since state_ holds a
 * copy of whether a cycle runs.
 */
#include "machine/testing/AxisMotion.h"

#include "link/records/ProbeTripBlock.h"
#include "machine/CommandPort.h"
#include "machine/ControllerState.h"
#include "machine/testing/MoveRefusal.h"
#include "machine/testing/NumberFields.h"

#include <bit>
#include <cmath>
#include <limits>

namespace velmora::machine {
namespace {

// Axis masks carry one bit per axis, bit 0 for the first; the grouped cycle has a flag of its own
// beside them in cycleFlags.
constexpr std::uint8_t kAllAxes = 0x07;
constexpr std::uint8_t kMotionDone = 0x01; // bit 0 of an axis status word
constexpr std::uint8_t kProbeTripArmed = 3;
// The controller's control-mode values.
constexpr std::uint8_t kWirePosition = 2;
constexpr std::uint8_t kWireVelocity = 1;
// "%.*g" digits of the "still equal" test and of the fields.
constexpr int kPositionDigits = 15;
constexpr int kNumberDigits = 6;
constexpr double kPositionScale = 10000.0;

const QString kEnterANumber = QStringLiteral("Enter a number.");
const QString kNotANumber = QStringLiteral("a field is not a number");
const QString kNotMoved = QStringLiteral("not moved");
const QString kCycleNotStarted = QStringLiteral("cycle not started");

std::uint8_t Bit(std::size_t axis) {
    return static_cast<std::uint8_t>(1U << axis);
}

bool ValidAxis(int axis) {
    return axis >= kAxisX && axis <= kGrouped;
}

bool ValidIndex(int index) {
    return index == kPosition1 || index == kPosition2;
}

// Who a handler's report is about: the axis, or the grouped panel.
QString Subject(int axis) {
    return axis == kGrouped ? QStringLiteral("XYZ-Grouped")
                            : AxesName(Bit(static_cast<std::size_t>(axis)));
}

QString TargetName(int index) {
    return index == kPosition1 ? QStringLiteral("Position 1") : QStringLiteral("Position 2");
}

// "Y: not moved: the pendant e-stop is activated".
QString NotDone(const QString& subject, const QString& notDone, const QString& reason) {
    // The three texts go in with one arg call, so a percent sign followed by a digit inside a
    // reason is not taken for a placeholder.
    return QStringLiteral("%1: %2: %3").arg(subject, notDone, reason);
}

// Rounds to four decimals before formatting: 12.34567 shows as 12.3457. The stored value keeps its
// full precision, which TakeField relies on.
QString PositionText(double mm) {
    return FormatSignificant(std::round(mm * kPositionScale) / kPositionScale, kPositionDigits);
}

QString NumberText(float value) {
    return FormatSignificant(value, kNumberDigits);
}

// Compares without the four-decimal rounding of PositionText, so 12.34567 and 12.3457 count as
// different although a field shows both alike.
bool SamePosition(double a, double b) {
    return FormatSignificant(a, kPositionDigits) == FormatSignificant(b, kPositionDigits);
}

bool SameNumber(float a, float b) {
    return NumberText(a) == NumberText(b);
}

// Bit for bit, so that a NaN in a define record counts as changed once, not at every status.
bool Differs(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) != std::bit_cast<std::uint32_t>(b);
}

// A field's text: unchanged from what the stored value shows, the stored value stays (a target
// rounded for display is not moved); otherwise the text must be a number.
template <class T, class Show, class Parse>
bool TakeField(const QString& text, T& stored, Show show, Parse parse) {
    // With 12.34567 stored and 12.3457 shown, an untouched field keeps 12.34567; parsing it would
    // shift the target by 0.00003.
    if (text == show(stored)) {
        return true;
    }
    const auto parsed = parse(text);
    if (!parsed) {
        return false;
    }
    stored = *parsed;
    return true;
}

// A default replaces a field only while the field is 0 or still shows the previous default.
template <class T, class Same> void TakeDefault(T& field, T& cache, T fresh, Same same) {
    // With the old default at 100 and a fresh one of 120, a field at 100 becomes 120 and one at 80
    // stays 80. The cache moves to 120 either way, so the next comparison is against the latest
    // default.
    if (field == T{} || same(field, cache)) {
        field = fresh;
    }
    cache = fresh;
}

// The form's texts and choices into next; false when a field is not a number.
bool ReadFields(const MoveForm& form, MoveSettings& next) {
    bool numbers = true;
    for (std::size_t axis = 0; axis < form.axes.size(); ++axis) {
        const AxisMoveForm& f = form.axes[axis];
        next.controlMode[axis] = f.controlMode;
        next.profile[axis] = f.profile;
        // Once one field fails, the && skips the parsing of all later ones, so next can be left
        // half filled. The caller must pass a copy and drop it on false.
        numbers = numbers &&
                  TakeField(f.position1, next.position[kPosition1][axis], PositionText,
                            ParseFieldDouble) &&
                  TakeField(f.position2, next.position[kPosition2][axis], PositionText,
                            ParseFieldDouble) &&
                  TakeField(f.velocity, next.velocity[axis], NumberText, ParseFieldFloat) &&
                  TakeField(f.acceleration, next.acceleration[axis], NumberText, ParseFieldFloat) &&
                  TakeField(f.jerk, next.jerk[axis], NumberText, ParseFieldFloat);
    }
    next.enable = form.enable;
    next.synchronized = form.synchronized;
    next.logCycleCount = form.logCycleCount;
    return numbers;
}

} // namespace

AxisMotion::AxisMotion(CommandPort& port, ControllerState& state, CycleFiles& files)
    : port_(port), state_(state), files_(files) {}

// Uses the same text functions that ReadFields compares against, so a form read back unedited
// leaves every stored number as it was.
MoveForm AxisMotion::Form() const {
    MoveForm form;
    for (std::size_t axis = 0; axis < form.axes.size(); ++axis) {
        AxisMoveForm& f = form.axes[axis];
        f.controlMode = settings_.controlMode[axis];
        f.profile = settings_.profile[axis];
        f.position1 = PositionText(settings_.position[kPosition1][axis]);
        f.position2 = PositionText(settings_.position[kPosition2][axis]);
        f.velocity = NumberText(settings_.velocity[axis]);
        f.acceleration = NumberText(settings_.acceleration[axis]);
        f.jerk = NumberText(settings_.jerk[axis]);
    }
    form.enable = settings_.enable;
    form.synchronized = settings_.synchronized;
    form.logCycleCount = settings_.logCycleCount;
    return form;
}

// All or nothing: the form is read into a copy, and one bad field leaves settings_ untouched and
// puts a message up for TakeMessage. A good read also hands the control modes to state_, whichever
// handler asked for it.
bool AxisMotion::ReadForm(const MoveForm& form) {
    MoveSettings next = settings_;
    if (!ReadFields(form, next)) {
        message_ = kEnterANumber;
        return false;
    }
    settings_ = next;
    state_.SetControlModes(WireModes());
    return true;
}

QString AxisMotion::TakeMessage() {
    // Hands the message over once and leaves it empty, so the same text is not shown twice.
    return std::exchange(message_, QString());
}

bool AxisMotion::ControlModeChanged(const MoveForm& form) {
    // The modes go to the controller only after the whole form has been read; a bad number in any
    // field holds them back.
    return ReadForm(form) && port_.SetControlMode(WireModes());
}

void AxisMotion::SetTarget(int axis, int index, const MoveForm& form) {
    if (!ValidAxis(axis) || !ValidIndex(index)) {
        return;
    }
    if (!ReadForm(form)) {
        Report(NotDone(Subject(axis), TargetName(index) + QStringLiteral(" not set"), kNotANumber),
               true);
        return;
    }
    const std::array<double, 3>& present = state_.PositionMm();
    auto& target = settings_.position[static_cast<std::size_t>(index)];
    // The grouped panel takes all three axes here, enabled or not; a single axis leaves the other
    // two targets alone.
    if (axis == kGrouped) {
        target = present;
    } else {
        target[static_cast<std::size_t>(axis)] = present[static_cast<std::size_t>(axis)];
    }
    // The new target exists only in settings_ so far; the flag tells the view, through
    // FormChanged, that its fields are out of date.
    formChanged_ = true;
    Report(
        QStringLiteral("%1: %2 set to the present position").arg(Subject(axis), TargetName(index)),
        false);
}

// The checks run from cheapest to most specific: indexes, form, known blockers, travel. Up to that
// point no cycle is touched, so a Go turned down by them leaves a running cycle alone. GoMoves
// then ends the cycles concerned and sends the moves.
bool AxisMotion::Go(int axis, int index, const MoveForm& form) {
    if (!ValidAxis(axis) || !ValidIndex(index)) {
        return false;
    }
    const QString subject = Subject(axis);
    if (!ReadForm(form)) {
        Report(NotDone(subject, kNotMoved, kNotANumber), true);
        return false;
    }
    if (Blocked(subject, kNotMoved)) {
        return false;
    }
    const std::uint8_t mask =
        axis == kGrouped ? EnabledMask() : Bit(static_cast<std::size_t>(axis));
    // A target beyond the travel is not sent: the controller would stop at its limit silently.
    if (const QString outside = TravelRefusal(
            mask, TargetName(index), settings_.position[static_cast<std::size_t>(index)], state_);
        !outside.isEmpty()) {
        Report(NotDone(subject, kNotMoved, outside), true);
        return false;
    }
    const std::uint8_t refused = GoMoves(axis, index);
    CyclesChanged();
    // Only axes whose move was taken are watched: mask 0b111 with 0b010 refused leaves 0b101.
    const std::uint8_t sent = static_cast<std::uint8_t>(mask & ~refused);
    for (std::size_t a = 0; a < goTargets_.size(); ++a) {
        if ((sent & Bit(a)) != 0) {
            goTargets_[a] = settings_.position[static_cast<std::size_t>(index)][a];
        }
    }
    goWatched_ |= sent;
    // Cleared so that the done bit left over from before this move is not taken for its arrival;
    // WatchArrivals wants to see the axis moving first.
    goSeenMoving_ &= static_cast<std::uint8_t>(~sent);
    if (refused != 0) {
        Report(NotDone(AxesName(refused), kNotMoved, RefusalReason(state_)), true);
        return false;
    }
    // An empty mask yields no refusal above, so it needs its own answer here. GoMoves has ended
    // the running cycles by then.
    if (mask == 0) {
        Report(NotDone(subject, kNotMoved, QStringLiteral("no axis is enabled")), true);
        return false;
    }
    Report(QStringLiteral("%1: moving to %2").arg(AxesName(mask), TargetName(index)), false);
    return true;
}

std::uint8_t AxisMotion::GoMoves(int axis, int index) {
    bool noLogEntry = false;
    std::uint8_t refused = 0;
    if (axis == kGrouped) {
        // Must come before the moves: Move counts a trip to Position 2 while the grouped flag is
        // set, and a Go is not to be counted.
        settings_.cycleFlags = 0;
        const std::uint8_t mask = EnabledMask();
        if (settings_.synchronized) {
            if (!Move(mask, index, noLogEntry)) {
                refused = mask;
            }
        } else {
            // Each axis gets its own command, so one refusal does not keep the others from moving;
            // the result names just the refused ones.
            for (std::size_t a = 0; a < 3; ++a) {
                if ((mask & Bit(a)) != 0 && !Move(Bit(a), index, noLogEntry)) {
                    refused |= Bit(a);
                }
            }
        }
        // An axis left in movingFlags without a cycle would look dropped to CycleStep, which would
        // stop the move just sent. Cycling axes outside the mask keep their flag for that very
        // reason and are stopped at the next step.
        settings_.movingFlags &= static_cast<std::uint8_t>(~mask);
        return refused;
    }
    const std::uint8_t bit = Bit(static_cast<std::size_t>(axis));
    // A single Go also ends the grouped cycle. Its other axes stay in movingFlags: from 0b111, a
    // Go on the first axis leaves 0b110, and the next CycleStep stops those two.
    settings_.cycleFlags &= static_cast<std::uint8_t>(~(bit | kGroupedCycleBit));
    settings_.movingFlags &= static_cast<std::uint8_t>(~bit);
    return Move(bit, index, noLogEntry) ? 0 : bit;
}

void AxisMotion::Cycle(int axis, const MoveForm& form) {
    if (!ValidAxis(axis)) {
        return;
    }
    const QString subject = Subject(axis);
    if (!ReadForm(form)) {
        Report(NotDone(subject, kCycleNotStarted, kNotANumber), true);
        return;
    }
    const std::uint8_t bit =
        axis == kGrouped ? kGroupedCycleBit : Bit(static_cast<std::size_t>(axis));
    // Checked before any flag changes, so asking again does not interrupt the cycle with another
    // stop.
    if ((settings_.cycleFlags & bit) != 0) {
        Report(QStringLiteral("%1: already cycling").arg(subject), false);
        return;
    }
    if (axis == kGrouped && EnabledMask() == 0) {
        Report(NotDone(subject, kCycleNotStarted, QStringLiteral("no axis is enabled")), true);
        return;
    }
    if (Blocked(subject, kCycleNotStarted)) {
        return;
    }
    // Both positions are checked before anything is stopped, because the cycle will visit both and
    // CycleStep does not check the travel again.
    const std::uint8_t axes = axis == kGrouped ? EnabledMask() : bit;
    for (const int index : {kPosition1, kPosition2}) {
        if (const QString outside =
                TravelRefusal(axes, TargetName(index),
                              settings_.position[static_cast<std::size_t>(index)], state_);
            !outside.isEmpty()) {
            Report(NotDone(subject, kCycleNotStarted, outside), true);
            return;
        }
    }
    // A zero-velocity jog starts the cycle: the step moves the axes once they report done.
    ForgetArrivals(axis == kGrouped ? kAllAxes : bit);
    // Single cycles can run side by side, while the grouped one excludes them. With the first axis
    // cycling (0b001), starting the second gives 0b011; starting the grouped cycle replaces both
    // bits with its own flag.
    const std::uint8_t before = settings_.cycleFlags;
    settings_.cycleFlags = axis == kGrouped
                               ? kGroupedCycleBit
                               : static_cast<std::uint8_t>((before & ~kGroupedCycleBit) | bit);
    CyclesChanged();
    if (!StopAxes(axis == kGrouped ? kAllAxes : bit)) {
        // The cycle would start from a state the controller did not confirm: it does not start.
        settings_.cycleFlags = static_cast<std::uint8_t>(settings_.cycleFlags & ~bit);
        CyclesChanged();
        Report(NotDone(subject, kCycleNotStarted, RefusalReason(state_)), true);
        return;
    }
    Report(QStringLiteral("%1: cycling between Position 1 and Position 2").arg(subject), false);
}

bool AxisMotion::Stop(int axis, const MoveForm& form) {
    if (!ValidAxis(axis)) {
        return false;
    }
    // A stop is never held back by a field that is not a number; the message still tells.
    ReadForm(form);
    if (axis == kGrouped) {
        return StopAllAxes();
    }
    const std::uint8_t bit = Bit(static_cast<std::size_t>(axis));
    // The stop is sent directly below, so CycleStep must not find this axis dropped and stop it a
    // second time.
    settings_.movingFlags &= static_cast<std::uint8_t>(~bit);
    std::uint8_t ended = bit;
    // Read from the form, not from settings_, which is out of date when the form had a bad number.
    // Stopping an axis outside the group lets the grouped cycle run on; stopping one inside it
    // ends the cycle, and CycleStep stops the remaining axes.
    if (form.enable[static_cast<std::size_t>(axis)]) {
        ended |= kGroupedCycleBit;
    }
    settings_.cycleFlags &= static_cast<std::uint8_t>(~ended);
    CyclesChanged();
    // An axis stopped on purpose ends away from its target, which WatchArrivals would otherwise
    // report as a limited move.
    ForgetArrivals(bit);
    return ReportStop(Subject(axis), StopAxes(bit));
}

bool AxisMotion::StopAllAxes() {
    // The flags go before the command and stay cleared even if the stop is not confirmed, so that
    // no later status sends another cycle move.
    ForgetArrivals(kAllAxes);
    settings_.cycleFlags = 0;
    settings_.movingFlags = 0;
    CyclesChanged();
    return ReportStop(QStringLiteral("All axes"), port_.StopAll());
}

bool AxisMotion::ReportStop(const QString& subject, bool taken) {
    if (taken) {
        Report(QStringLiteral("%1: stopped").arg(subject), false);
        return true;
    }
    Report(NotDone(subject, QStringLiteral("stop not confirmed"),
                   state_.LinkUp() ? QStringLiteral("the controller did not take the command")
                                   : QStringLiteral("no controller is connected")),
           true);
    return false;
}

void AxisMotion::CycleStep(const link::MachineStatus& status, const config::AxisDefineSet& defines,
                           const std::optional<MoveForm>& shown) {
    // Runs ahead of the early returns below, so that new defaults reach the form also when nothing
    // cycles or the machine is in another state.
    TakeDefaults(defines, shown);
    WatchArrivals(status);

    MoveSettings& s = settings_;
    const auto machineState = static_cast<link::MachineState>(status.machineState);
    if (machineState != link::MachineState::Initialization &&
        machineState != link::MachineState::Idle) {
        if (s.cycleFlags != 0) {
            Report(QStringLiteral("Cycle ended: %1").arg(StatusRefusal(status)), true);
        }
        // The flags are dropped without sending a stop. Clearing movingFlags as well keeps a later
        // step from stopping axes on account of this ended cycle.
        s.cycleFlags = 0;
        s.movingFlags = 0;
        CyclesChanged();
        return;
    }
    // movingFlags alone is reason enough to go on: the cycle may have been ended by a handler
    // while some of its axes are still to be stopped.
    if (s.cycleFlags == 0 && s.movingFlags == 0) {
        return;
    }

    const bool grouped = (s.cycleFlags & kGroupedCycleBit) != 0;
    std::uint8_t group = 0;
    std::uint8_t single = 0;
    std::uint8_t done = 0;
    int groupTarget = kPosition1;
    bool logEntry = false;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const std::uint8_t bit = Bit(axis);
        // The next target is the one not sent last. The flip works only while the two position
        // indexes are 0 and 1.
        const int other = 1 - s.lastTarget[axis];
        if (grouped && s.enable[axis]) {
            group |= bit;
            groupTarget = other; // the other target of the last enabled axis
            logEntry = other == kPosition2;
        }
        if ((s.cycleFlags & bit) != 0) {
            single |= bit;
            logEntry = other == kPosition2;
        }
        if ((status.axisStatus[axis] & kMotionDone) != 0) {
            done |= bit;
        }
    }
    // A synchronized group moves with one command and stays in group; otherwise its axes are
    // handled like single ones. With the first two axes enabled that is group 0b011 or single
    // 0b011, never both, so no axis is commanded twice in a step.
    if (grouped && s.synchronized) {
        single = 0;
    } else {
        single |= group;
        group = 0;
    }
    // Axes the last step had in hand that no cycle claims now: movingFlags 0b111 with 0b101 still
    // cycling leaves 0b010 to be stopped.
    std::uint8_t dropped = s.movingFlags & static_cast<std::uint8_t>(~(single | group));
    s.movingFlags = single | group;

    std::uint8_t failed = 0;
    // The group waits for its slowest axis: with group 0b011 and done 0b001 nothing is sent, since
    // a new command would turn the second axis round before it arrived.
    if (group != 0 && (group & done) == group && !Move(group, groupTarget, logEntry)) {
        EndAllCycling(dropped, done);
        failed = group;
    }
    // Single axes turn round independently, each as soon as its own done bit is set. The first
    // refusal ends the loop, and with it all cycling.
    for (std::size_t axis = 0; axis < 3 && failed == 0; ++axis) {
        const std::uint8_t bit = Bit(axis);
        if ((single & done & bit) != 0 && !Move(bit, 1 - s.lastTarget[axis], logEntry)) {
            EndAllCycling(dropped, done);
            failed = bit;
        }
    }
    if (failed != 0) {
        Report(NotDone(AxesName(failed), QStringLiteral("cycle ended"), RefusalReason(state_)),
               true);
    }
    // Comes after the moves because EndAllCycling may have added axes to dropped.
    if (dropped == kAllAxes) {
        port_.StopAll();
    } else if (dropped != 0) {
        StopAxes(dropped);
    }
    CyclesChanged();
}

// Follows each watched Go through two stages: the axis must first be seen moving, and only a done
// bit after that counts as the end of the move. The position is then compared with the target kept
// in goTargets_, not with settings_, which may have been edited meanwhile.
void AxisMotion::WatchArrivals(const link::MachineStatus& status) {
    const auto machineState = static_cast<link::MachineState>(status.machineState);
    if (machineState != link::MachineState::Idle &&
        machineState != link::MachineState::Initialization) {
        ForgetArrivals(kAllAxes); // the state ended the moves; the cycle step tells why
        return;
    }
    for (std::size_t axis = 0; axis < goTargets_.size(); ++axis) {
        const std::uint8_t bit = Bit(axis);
        if ((goWatched_ & bit) == 0) {
            continue;
        }
        if ((status.axisStatus[axis] & kMotionDone) == 0) {
            goSeenMoving_ |= bit;
            continue;
        }
        if ((goSeenMoving_ & bit) == 0) {
            continue; // the move has not begun yet
        }
        // Forgotten before the comparison, so one move is reported at most once.
        ForgetArrivals(bit);
        const double at = state_.PositionMm()[axis];
        if (std::abs(at - goTargets_[axis]) > kArrivalToleranceMm) {
            Report(QStringLiteral("%1: stopped at %2 mm, not at %3 mm: the controller limited the "
                                  "move")
                       .arg(AxesName(bit), QString::number(at, 'f', 3),
                            QString::number(goTargets_[axis])),
                   true);
        }
    }
}

void AxisMotion::ForgetArrivals(std::uint8_t mask) {
    goWatched_ &= static_cast<std::uint8_t>(~mask);
    goSeenMoving_ &= static_cast<std::uint8_t>(~mask);
}

// Cycles end here without a stop command or a report. The cleared flags also mean that the first
// status after a new connection resumes no cycle.
void AxisMotion::LinkLost() {
    ForgetArrivals(kAllAxes);
    settings_.cycleFlags = 0;
    settings_.movingFlags = 0;
    CyclesChanged();
}

bool AxisMotion::FormChanged() {
    // Reading the flag clears it, so one change is answered with true once.
    return std::exchange(formChanged_, false);
}

void AxisMotion::LoadCounters() {
    counts_ = files_.ReadCounters();
}

QString AxisMotion::CounterText() const {
    return QStringLiteral("%1, %2, %3").arg(counts_[0]).arg(counts_[1]).arg(counts_[2]);
}

bool AxisMotion::ClearCounters() {
    // The shown counts go to zero even if the write fails; the result tells whether the files took
    // it.
    counts_ = {};
    return files_.WriteCounters(counts_);
}

records::MoveRecord AxisMotion::MoveRecordFor(std::uint8_t mask, int index) const {
    const std::array<std::uint8_t, 64>& block = state_.ProbeTripBlock();
    const records::ProbeTripBlock trip = records::DecodeProbeTripBlock(block);
    records::MoveRecord move;
    move.axisMask = mask;
    // Any non-zero first byte of the block counts as armed and is sent as the one armed value.
    move.probeTripArmed = block[0] != 0 ? kProbeTripArmed : 0;
    move.probeTripMode = block[1];
    // Every axis is filled whatever the mask; the controller moves only the axes in it.
    move.target = settings_.position[static_cast<std::size_t>(index)];
    move.velocity = settings_.velocity;
    move.acceleration = settings_.acceleration;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        // An infinite jerk limit is no limit, which makes the acceleration ramps trapezoidal. The
        // jerk in settings_ stays, so it is there again when the profile is switched back.
        move.jerk[axis] = settings_.profile[axis] == kProfileTrapezoidal
                              ? std::numeric_limits<float>::infinity()
                              : settings_.jerk[axis];
    }
    move.probeLimit = trip.parameters[2]; // block bytes 32-35
    move.probeSettle = trip.settle;       // block bytes 40-43
    return move;
}

bool AxisMotion::Move(std::uint8_t mask, int index, bool& logEntry) {
    for (std::size_t axis = 0; axis < 3; ++axis) {
        if ((mask & Bit(axis)) != 0) {
            // Recorded before sending and whatever the port answers; the next cycle move therefore
            // heads for the other position.
            settings_.lastTarget[axis] = static_cast<std::uint8_t>(index);
        }
    }
    const bool moved = port_.Move(MoveRecordFor(mask, index));
    // Only a grouped cycle counts, once per move to Position 2.
    if (settings_.cycleFlags == kGroupedCycleBit && index == kPosition2 &&
        settings_.logCycleCount) {
        // The counts are read from the files each time, and counts_ is only the copy shown. A move
        // with mask 0b011 turns 5, 5, 2 into 6, 6, 2.
        CycleCounters counts = files_.ReadCounters();
        for (std::size_t axis = 0; axis < 3; ++axis) {
            if ((mask & Bit(axis)) != 0) {
                ++counts[axis];
            }
        }
        // Clearing the caller's flag limits a step to one log entry, even when an unsynchronized
        // group calls this once per axis.
        if (logEntry) {
            files_.AppendLog(counts, settings_);
            logEntry = false;
        }
        files_.WriteCounters(counts);
        counts_ = counts;
    }
    return moved;
}

// Stops by jogging the masked axes at zero velocity, so other axes are not addressed and can keep
// moving.
bool AxisMotion::StopAxes(std::uint8_t mask) {
    return port_.Jog(mask, {0.0F, 0.0F, 0.0F}, state_.ProbeTripBlock());
}

bool AxisMotion::Blocked(const QString& subject, const QString& notDone) {
    // The reason is reported here, so a caller that gets true has only to return.
    const QString blocker = KnownMoveBlocker(state_);
    if (blocker.isEmpty()) {
        return false;
    }
    Report(NotDone(subject, notDone, blocker), true);
    return true;
}

void AxisMotion::Report(const QString& text, bool failed) {
    // Without a reporter the texts are dropped and the commands work the same.
    if (reporter_) {
        reporter_(text, failed);
    }
}

// Takes fresh controller limits as defaults in two passes. The first only looks for a change, so
// the usual status costs a few comparisons and leaves the form alone; the second replaces the
// fields that still follow their default.
void AxisMotion::TakeDefaults(const config::AxisDefineSet& defines,
                              const std::optional<MoveForm>& shown) {
    const records::VolumeData& volume = state_.VolumeData();
    MoveDefaults& cache = settings_.defaults;
    // The software limits as the Volume Data dialog shows them: G[3] first, then G[2].
    const auto softLimit = [&](std::size_t index, std::size_t axis) {
        return volume.millimetres[axis][index == kPosition1 ? 3 : 2];
    };
    const auto softChanged = [&](std::size_t index, std::size_t axis) {
        const double fresh = softLimit(index, axis);
        // A limit of 0 counts as not given: it neither replaces a target nor enters the cache.
        return fresh != 0.0 && fresh != cache.softLimit[index][axis];
    };
    bool changed = false;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const config::AxisDefineParams& define = defines[axis];
        changed = changed || softChanged(kPosition1, axis) || softChanged(kPosition2, axis) ||
                  Differs(define.fTrajSpeedLimit, cache.speed[axis]) ||
                  Differs(define.fTrajAccDecLimit, cache.acceleration[axis]) ||
                  Differs(define.fTrajJerkLimitFast, cache.jerk[axis]);
    }
    if (!changed) {
        return;
    }
    if (shown) {
        // What is typed but not yet read must be in settings_ before the defaults are compared, or
        // the refreshed form would overwrite it. If a field is not a number, settings_ stays as it
        // was.
        ReadForm(*shown);
    }
    for (std::size_t axis = 0; axis < 3; ++axis) {
        for (const std::size_t index : {std::size_t{kPosition1}, std::size_t{kPosition2}}) {
            // Tested again for each field, since TakeDefault also fills fields at 0: a change on
            // one axis must not overwrite a 0 entered on another.
            if (softChanged(index, axis)) {
                TakeDefault(settings_.position[index][axis], cache.softLimit[index][axis],
                            softLimit(index, axis), SamePosition);
            }
        }
        const config::AxisDefineParams& define = defines[axis];
        if (Differs(define.fTrajSpeedLimit, cache.speed[axis])) {
            TakeDefault(settings_.velocity[axis], cache.speed[axis], define.fTrajSpeedLimit,
                        SameNumber);
        }
        if (Differs(define.fTrajAccDecLimit, cache.acceleration[axis])) {
            TakeDefault(settings_.acceleration[axis], cache.acceleration[axis],
                        define.fTrajAccDecLimit, SameNumber);
        }
        if (Differs(define.fTrajJerkLimitFast, cache.jerk[axis])) {
            TakeDefault(settings_.jerk[axis], cache.jerk[axis], define.fTrajJerkLimitFast,
                        SameNumber);
        }
    }
    formChanged_ = true;
}

void AxisMotion::EndAllCycling(std::uint8_t& dropped, std::uint8_t done) {
    // Keeps Move from counting and CycleStep from sending anything further. The stop itself is
    // left to the caller, through dropped: movingFlags 0b111 with done 0b001 adds 0b110.
    settings_.cycleFlags = 0;
    // The axes the cycle was moving that have not arrived are stopped with those it left.
    dropped |= settings_.movingFlags & static_cast<std::uint8_t>(~done);
    settings_.movingFlags = 0;
}

std::array<std::uint8_t, 3> AxisMotion::WireModes() const {
    std::array<std::uint8_t, 3> modes{};
    for (std::size_t axis = 0; axis < modes.size(); ++axis) {
        // Every mode other than velocity goes out as position mode.
        modes[axis] = settings_.controlMode[axis] == kVelocityMode ? kWireVelocity : kWirePosition;
    }
    return modes;
}

std::uint8_t AxisMotion::EnabledMask() const {
    std::uint8_t mask = 0;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        if (settings_.enable[axis]) {
            mask |= Bit(axis);
        }
    }
    return mask;
}

void AxisMotion::CyclesChanged() {
    // Single and grouped cycles count alike: any bit left in cycleFlags means a cycle is running.
    state_.SetCycleRunning(settings_.cycleFlags != 0);
}

} // namespace velmora::machine
