/*
 * Moves one axis to a position, optionally following it until it settles, and stops one axis or
 * all of them. A move is parsed and confirmed before the link is opened; then the parameters, the
 * status and the axis's record at rest are read, the form is filled and AxisMotion sends it. With
 * --wait, the record at rest and the sent settings start a capture, which is fed with one axis
 * record per period until the axis settles or something ends the move. Stopping needs neither a
 * confirmation nor those reads.
 */
#include "cli/MoveCommands.h"

#include "cli/ExitCodes.h"
#include "cli/MachineFaults.h"
#include "cli/MotionSession.h"
#include "cli/TuningCommands.h"
#include "link/AxisStatus.h"
#include "link/Commands.h"
#include "link/records/AxisTuningSample.h"
#include "machine/stepresponse/MoveCapture.h"
#include "machine/stepresponse/StepFiguresText.h"
#include "machine/testing/NumberFields.h"

#include <cmath>
#include <limits>
#include <optional>

namespace velmora::cli {
namespace {

const QString kMoveUsage = QStringLiteral(
    "Usage: velmora-cli move --axis X|Y|Z --to MM [--velocity MM/S] [--accel MM/S^2]\n"
    "                        [--jerk MM/S^3] [--profile s-curve|trapezoidal] [--wait]\n"
    "                        [--trip expected|unexpected] --yes\n"
    "       velmora-cli stop [--axis X|Y|Z]\n");

// The numbers stay as the text that was typed, because the motion form takes text. An empty string
// means that the option was not given.
struct MoveOptions {
    int axis = 0;
    QString to;
    QString velocity;
    QString accel;
    QString jerk;
    int profile = machine::kProfileSCurve;
    std::optional<machine::TripMode> trip;
    bool wait = false;
    bool yes = false;
};

// Walks the words once: --wait and --yes stand alone, while every other option consumes the word
// after it. In "--axis X --to 12.5 --yes" the loop looks at words 0, 2 and 4. On failure why says
// what was wrong and nothing is returned.
std::optional<MoveOptions> ParseMove(const QStringList& args, QString& why) {
    MoveOptions o;
    bool axisGiven = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& option = args[i];
        if (option == QLatin1String("--wait") || option == QLatin1String("--yes")) {
            (option == QLatin1String("--wait") ? o.wait : o.yes) = true;
            continue;
        }
        if (i + 1 >= args.size()) {
            why = QStringLiteral("unexpected argument: %1").arg(option);
            return std::nullopt;
        }
        const QString value = args[++i];
        bool ok = true;
        if (option == QLatin1String("--axis")) {
            const std::optional<int> axis = TuningAxisNamed(value);
            // A second --axis is refused, even for the same axis, so a command names exactly one.
            // For the other options a later value replaces an earlier one.
            ok = axis.has_value() && !axisGiven;
            o.axis = axis.value_or(0);
            axisGiven = true;
        } else if (option == QLatin1String("--trip")) {
            o.trip = TripModeNamed(value);
            ok = o.trip.has_value();
        } else if (option == QLatin1String("--profile")) {
            ok = value == QLatin1String("s-curve") || value == QLatin1String("trapezoidal");
            o.profile = value == QLatin1String("trapezoidal") ? machine::kProfileTrapezoidal
                                                              : machine::kProfileSCurve;
        } else {
            // The numbers as the panel's fields take them; the controller judges their range.
            QString* field = option == QLatin1String("--to")         ? &o.to
                             : option == QLatin1String("--velocity") ? &o.velocity
                             : option == QLatin1String("--accel")    ? &o.accel
                             : option == QLatin1String("--jerk")     ? &o.jerk
                                                                     : nullptr;
            const std::optional<double> number = machine::ParseFieldDouble(value);
            // An unknown option ends up here with a null field and is refused together with its
            // value. The isfinite test keeps infinity and NaN out of the form.
            ok = field != nullptr && number && std::isfinite(*number);
            if (ok) {
                *field = value;
            }
        }
        if (!ok) {
            why = QStringLiteral("bad argument: %1 %2").arg(option, value);
            return std::nullopt;
        }
    }
    // An empty position text means --to was missing, since a value that was accepted has parsed as
    // a number and is not empty.
    if (!axisGiven || o.to.isEmpty()) {
        why = QStringLiteral("--axis and --to are needed");
        return std::nullopt;
    }
    return o;
}

// The panel's form with the command's fields over the axis's defaults.
machine::MoveForm FormFor(const machine::AxisMotion& motion, const MoveOptions& o) {
    // Starts from the form the motion object holds, so CycleStep must have filled in the defaults
    // before. Only the entry of the commanded axis is changed.
    machine::MoveForm form = motion.Form();
    machine::AxisMoveForm& f = form.axes[static_cast<std::size_t>(o.axis)];
    f.controlMode = machine::kPositionMode;
    f.profile = o.profile;
    f.position1 = o.to;
    for (const auto& [given, field] :
         {std::pair{&o.velocity, &f.velocity}, std::pair{&o.accel, &f.acceleration},
          std::pair{&o.jerk, &f.jerk}}) {
        // An option that was not given leaves the default in its field. The position has no such
        // test, as ParseMove insists on it.
        if (!given->isEmpty()) {
            *field = *given;
        }
    }
    return form;
}

// One reply carries the records of the axes one after another; the part that belongs to this axis
// is cut out and decoded. No record comes back when the request fails.
std::optional<records::AxisTuningSample> ReadAxisRecord(link::LinkContext& link, int axis) {
    std::array<std::uint8_t, link::kLongReplySize> reply{};
    if (!link::CMD_READ_AXIS_FEEDBACK(link, reply)) {
        return std::nullopt;
    }
    return records::DecodeAxisTuningSample(
        std::span(reply)
            .subspan(records::AxisTuningSampleOffset(static_cast<std::size_t>(axis)))
            .first<records::AxisTuningSample::kSize>());
}

// What --wait looks for: the settling band and target of the move, and how long it waits.
struct WaitPlan {
    std::uint32_t band = 0;
    std::optional<std::int32_t> target; // counts
    long long reads = 0;
};

// Until the axis settled, or what ended the move: the step-response figures of the leg (a
// move longer than the leg's limit has none), and the exit code of how it ended.
int Wait(link::LinkContext& link, MotionSession& m, const MoveOptions& o, const WaitPlan& plan,
         const records::AxisTuningSample& atRest, const MoveCommandIo& io) {
    // The order matters: the capture gets the target first, then the record taken before the move
    // was sent, so that it knows the axis at rest before the first moving record arrives.
    machine::MoveCapture capture(plan.band);
    capture.Commanded(plan.target);
    capture.Take(atRest);
    std::optional<machine::CapturedLeg> leg;
    bool capped = false; // the leg reached its limit while the axis still moved
    bool settled = false;
    QString stopped;
    // The loop ends when the axis settled, when a reason to stop was noted, or when the planned
    // reads are used up. Only the last case leaves both settled and stopped unset, which the code
    // after the loop reports as a timeout.
    for (long long read = 0; !settled && stopped.isEmpty() && read < plan.reads; ++read) {
        io.wait(kWaitPeriodMs);
        // The callback may be empty, so it is tested before it is called. The check comes right
        // after the pause and before the next requests, so a stop does not wait for them.
        if (io.stopRequested && io.stopRequested()) {
            // The user's stop covers every axis and not just the one being moved. Whether the
            // controller took it only changes the message; the command fails in both cases.
            const bool taken = m.motion.Stop(machine::kGrouped, m.motion.Form());
            stopped = taken ? QStringLiteral("stopped (Ctrl+C or SIGTERM): every axis was stopped")
                            : QStringLiteral("stopped (Ctrl+C or SIGTERM), but the controller "
                                             "did not take the stop");
            leg = leg ? leg : capture.Finish();
            break;
        }
        const std::optional<records::AxisTuningSample> record = ReadAxisRecord(link, o.axis);
        const std::optional<link::MachineStatus> status = ReadMachineStatus(link);
        if (!record || !status) {
            stopped = QStringLiteral("the link to the controller was lost");
            break;
        }
        // Checked before the record goes to the capture, so a fault ends the leg as faulted and is
        // not taken for normal motion. A leg that is already complete is kept.
        if (const std::optional<QString> blocker = MotionBlocker(*status, o.axis)) {
            stopped = QStringLiteral("the move ended: %1").arg(*blocker);
            leg = leg ? leg : capture.Faulted();
            break;
        }
        if (!leg) {
            leg = capture.Take(*record);
            // No leg and no further wish for records means that the capture saw no move to follow.
            // This counts as success: the axis is already where it was sent.
            if (!leg && !capture.Wanted()) {
                io.out << "The " << AxisLetter(o.axis) << " axis did not move (it stood at " << o.to
                       << " mm already).\n";
                return kExitOk;
            }
            // A leg that hit its time limit is complete for the capture, but the axis may still be
            // moving. The loop goes on without feeding further records and waits for the status to
            // show the end.
            capped = leg && leg->end == machine::LegEnd::TimeUp;
            if (leg && leg->end == machine::LegEnd::NextMove) {
                stopped = QStringLiteral("another move of the axis began before it settled");
            }
        }
        const link::AxisIndicators axis =
            link::DescribeAxis(status->axisStatus[static_cast<std::size_t>(o.axis)]);
        // Normally the leg itself tells that the axis settled. After a capped leg the status
        // decides instead, and it must show the axis as both settled and no longer moving.
        settled = leg && (leg->end == machine::LegEnd::Settled ||
                          (capped && axis.settled && !axis.moving));
    }
    // A leg cut short by a stop, a fault or another move still gets its figures if the analysis
    // can produce them. A capped one does not, because its records end before the move does.
    if (leg && !capped) {
        if (const auto figures =
                machine::AnalyseStep(leg->records, plan.band, leg->end, plan.target)) {
            io.out << machine::StepFiguresLine(*figures) << "\n";
        }
    } else if (capped && settled) {
        io.out << "No step-response figures: the move took longer than "
               << machine::kLegCapNs / 1'000'000'000 << " s.\n";
    }
    if (stopped.isEmpty() && !settled) {
        stopped = QStringLiteral("the %1 axis did not settle in time").arg(AxisLetter(o.axis));
    }
    if (!stopped.isEmpty()) {
        io.err << stopped << "\n";
        return kExitFailed;
    }
    io.out << "The " << AxisLetter(o.axis) << " axis settled.\n";
    return kExitOk;
}

} // namespace

int RunMoveCommand(const QStringList& args, const MoveCommandIo& io, const LinkProvider& connect) {
    QString why;
    const std::optional<MoveOptions> o = ParseMove(args, why);
    if (!o) {
        io.err << why << "\n" << kMoveUsage;
        return kExitUsage;
    }
    // Without --yes nothing is sent and no connection is opened: the command tells what it would
    // do and ends with the usage code.
    if (!o->yes) {
        io.err << "The " << AxisLetter(o->axis) << " axis would move to " << o->to
               << " mm: add --yes to move it.\n";
        return kExitUsage;
    }
    io.out << "The machine will move: the " << AxisLetter(o->axis) << " axis to " << o->to
           << " mm.\n";
    // Flushed before connecting, so the warning is visible before the machine can start to move.
    io.out.flush();
    QString error;
    link::LinkContext* link = connect(error);
    if (link == nullptr) {
        io.err << "velmora-cli: " << error << "\n";
        // The exit code is derived from the error text, so the text must reach this call
        // unchanged.
        return ExitCodeForConnectFailure(error);
    }
    MotionSession m(*link);
    const std::optional<config::AxisDefineSet> defines = m.port.ReadDefineSet();
    const std::optional<config::AxisTuningSet> tuning = m.port.ReadTuningSet();
    const std::optional<link::MachineStatus> status = ReadMachineStatus(*link);
    const std::optional<records::AxisTuningSample> atRest = ReadAxisRecord(*link, o->axis);
    // All four reads must succeed before anything that moves the machine is sent. The axis record
    // has to be taken now, as the starting position is gone once the move runs.
    if (!defines || !tuning || !status || !atRest) {
        io.err << "the parameters and the status could not be read from the controller\n";
        return kExitFailed;
    }
    // The panel's defaults come with a status; the command's fields go over them.
    m.motion.CycleStep(*status, *defines);
    // The trip mode is set before the move is sent, so that it applies from the start; if the
    // controller does not take it, no move follows.
    if (o->trip && !m.state.ChangeTripMode(*o->trip)) {
        io.err << "the controller did not take the probe trip mode\n";
        return kExitFailed;
    }
    const machine::MoveForm form = FormFor(m.motion, *o);
    if (!m.motion.Go(o->axis, machine::kPosition1, form)) {
        // The status is read afresh because the earlier one predates the refusal. If it fails or
        // shows no blocker, the message goes out without a reason.
        const std::optional<link::MachineStatus> now = ReadMachineStatus(*link);
        const std::optional<QString> blocker = now ? MotionBlocker(*now, o->axis) : std::nullopt;
        io.err << "the controller refused the move"
               << (blocker ? QStringLiteral(": ") + *blocker : QString()) << "\n";
        return kExitFailed;
    }
    const auto a = static_cast<std::size_t>(o->axis);
    // The settings the motion object used are reported, so defaults for options left out appear
    // with their real values.
    const machine::MoveSettings& sent = m.motion.Settings();
    io.out << QStringLiteral("Move sent: %1 mm/s, %2 mm/s^2, %3\n")
                  .arg(static_cast<double>(sent.velocity[a]))
                  .arg(static_cast<double>(sent.acceleration[a]))
                  .arg(o->profile == machine::kProfileTrapezoidal
                           ? QStringLiteral("trapezoidal")
                           : QStringLiteral("s-curve, %1 mm/s^3")
                                 .arg(static_cast<double>(sent.jerk[a])));
    io.out.flush();
    if (!o->wait) {
        return kExitOk;
    }
    const double perMm = static_cast<double>((*defines)[a].uiLinearResolution);
    // The move is already under way here. Only following it needs the resolution, which is used
    // below as a factor and as a divisor.
    if (perMm <= 0.0) {
        io.err << "the axis's linear resolution is 0: the move cannot be followed\n";
        return kExitFailed;
    }
    const double targetMm = sent.position[machine::kPosition1][a];
    const double targetCounts = std::round(targetMm * perMm);
    // A target outside the 32-bit count range goes into the plan as no target, as casting it would
    // be undefined. At 1000 counts per mm, 12.5 mm gives 12500 counts, while 3,000,000 mm would be
    // too large.
    const bool countable = std::fabs(targetCounts) <= std::numeric_limits<std::int32_t>::max();
    // The distance runs from the commanded position at rest to the target. With 1000 counts per
    // mm, a rest at 2500 counts and a target of 12.5 mm, it is 10 mm.
    const WaitPlan plan{(*tuning)[a].uiSettleCountWindow,
                        countable ? std::optional(static_cast<std::int32_t>(targetCounts))
                                  : std::nullopt,
                        WaitReads(std::fabs(targetMm - atRest->linPosCmd / perMm), sent.velocity[a],
                                  sent.acceleration[a])};
    return Wait(*link, m, *o, plan, *atRest, io);
}

int RunStopCommand(const QStringList& args, const MoveCommandIo& io, const LinkProvider& connect) {
    // No arguments means all axes. Otherwise exactly "--axis" and a valid name are needed, so a
    // mistyped stop prints the usage text and does not silently stop something else.
    int axis = machine::kGrouped;
    if (!args.isEmpty()) {
        const std::optional<int> named = args.size() == 2 && args[0] == QLatin1String("--axis")
                                             ? TuningAxisNamed(args[1])
                                             : std::nullopt;
        if (!named) {
            io.err << kMoveUsage;
            return kExitUsage;
        }
        axis = *named;
    }
    QString error;
    link::LinkContext* link = connect(error);
    if (link == nullptr) {
        io.err << "velmora-cli: " << error << "\n";
        return ExitCodeForConnectFailure(error);
    }
    MotionSession m(*link);
    if (!m.motion.Stop(axis, m.motion.Form())) {
        io.err << "the controller did not take the stop\n";
        return kExitFailed;
    }
    // The grouped value is no axis index, so AxisLetter is called only in the other branch.
    io.out << (axis == machine::kGrouped
                   ? QStringLiteral("Every axis stopped.\n")
                   : QStringLiteral("The %1 axis stopped.\n").arg(AxisLetter(axis)));
    return kExitOk;
}

} // namespace velmora::cli
