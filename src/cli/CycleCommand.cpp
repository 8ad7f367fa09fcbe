/*
 * Moves one axis back and forth between two positions by filling in the grouped cycle's form and
 * stepping the shared motion rules from a polling loop. The command checks its arguments and the
 * machine's status before it starts the cycle. Each round then waits, looks for a reason to end,
 * and lets the rules send the next move when they see fit. Moves are counted by watching the last
 * target change, and a counted run finishes by waiting for the axis to settle at P1. Ending early
 * goes through one function that stops every axis and reports the count.
 */
#include "cli/CycleCommand.h"

#include "cli/ExitCodes.h"
#include "cli/MachineFaults.h"
#include "cli/MotionSession.h"
#include "cli/TuningCommands.h"
#include "link/AxisStatus.h"
#include "machine/testing/NumberFields.h"

#include <algorithm>
#include <cmath>

namespace velmora::cli {
namespace {

const QString kCycleUsage =
    QStringLiteral("Usage: velmora-cli cycle --axis X|Y|Z --between P1,P2 [--count N] [--log]\n"
                   "                         [--trip expected|unexpected] --yes\n");

struct CycleOptions {
    int axis = 0;
    QString position1;
    QString position2;
    std::optional<long long> count;
    bool log = false;
    std::optional<machine::TripMode> trip;
    bool yes = false;
};

// The finite check turns away infinities and NaN, should the field parser accept them.
bool Number(const QString& text) {
    const std::optional<double> number = machine::ParseFieldDouble(text);
    return number && std::isfinite(*number);
}

// Walks the words once: a flag stands alone, while any other word takes the next one as its value.
// An unknown option that has a value leaves ok false and is reported together with that value. A
// second --axis is refused, whereas a repeated --count or --between replaces the earlier one.
std::optional<CycleOptions> ParseCycle(const QStringList& args, QString& why) {
    CycleOptions o;
    bool axisGiven = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& option = args[i];
        if (option == QLatin1String("--yes") || option == QLatin1String("--log")) {
            (option == QLatin1String("--yes") ? o.yes : o.log) = true;
            continue;
        }
        if (i + 1 >= args.size()) {
            why = QStringLiteral("unexpected argument: %1").arg(option);
            return std::nullopt;
        }
        const QString value = args[++i];
        bool ok = false;
        if (option == QLatin1String("--axis")) {
            const std::optional<int> axis = TuningAxisNamed(value);
            ok = axis.has_value() && !axisGiven;
            o.axis = axis.value_or(0);
            axisGiven = true;
        } else if (option == QLatin1String("--trip")) {
            o.trip = TripModeNamed(value);
            ok = o.trip.has_value();
        } else if (option == QLatin1String("--between")) {
            const QStringList both = value.split(QLatin1Char(','));
            ok = both.size() == 2 && Number(both[0]) && Number(both[1]);
            // QStringList::value gives an empty string when there is no such part, so a value
            // without a comma is handled here and refused by ok below. The positions stay text
            // because the form takes them as typed.
            o.position1 = both.value(0).trimmed();
            o.position2 = both.value(1).trimmed();
        } else if (option == QLatin1String("--count")) {
            const long long count = value.toLongLong(&ok);
            ok = ok && count > 0;
            o.count = count;
        }
        if (!ok) {
            why = QStringLiteral("bad argument: %1 %2").arg(option, value);
            return std::nullopt;
        }
    }
    // position1 is filled only by --between, so an empty one means that the option was not given.
    if (!axisGiven || o.position1.isEmpty()) {
        why = QStringLiteral("--axis and --between are needed");
        return std::nullopt;
    }
    return o;
}

// A running cycle: the session, the axis and what the steps have sent so far.
struct Run {
    link::LinkContext& link;
    MotionSession& m;
    const config::AxisDefineSet& defines;
    const CycleOptions& o;
    const MoveCommandIo& io;
    QString failure; // the last failure the motion rules reported
    long long movesToPosition2 = 0;
    long long movesToPosition1 = 0;
};

// Cycles done: every move to P2 after the first began at P1, where the last cycle ended.
long long CyclesDone(const Run& r) {
    // After the moves P2, P1, P2 the count of moves to P2 is 2, which makes one cycle done. The
    // lower bound keeps a run that has sent no move from showing -1.
    return std::max(0LL, r.movesToPosition2 - 1);
}

// Ends the command with every axis stopped: the counts, and why it ended on the error output.
int Stopped(Run& r, const QString& why, bool failed) {
    // The stop goes out before anything is printed. A stop that was not taken gives exit 1 even
    // where the caller sees no failure.
    const bool taken = r.m.motion.StopAllAxes();
    r.io.out << "Cycles done: " << CyclesDone(r) << "\n";
    r.io.err << why
             << (taken ? QStringLiteral(": every axis was stopped")
                       : QStringLiteral(", but the controller did not take the stop"))
             << "\n";
    return failed || !taken ? kExitFailed : kExitOk;
}

// What ends a step early: a stop request, a lost link, or the cycle ended by the motion rules.
// Returns the exit code then; none while the cycle goes on.
std::optional<int> Step(Run& r, std::optional<link::MachineStatus>& status) {
    // The wait comes first, so every round is paced and the status judged below is newer than the
    // wait. A stop request is looked at before the link is read, so it is honoured without needing
    // a status.
    r.io.wait(kWaitPeriodMs);
    if (r.io.stopRequested && r.io.stopRequested()) {
        // Without --count a stop request is the normal way to end, so it gives exit 0 when the
        // stop was taken. With --count it means the asked number was not completed, which is a
        // failure.
        return Stopped(r, QStringLiteral("stopped (Ctrl+C or SIGTERM)"), r.o.count.has_value());
    }
    status = ReadMachineStatus(r.link);
    if (!status) {
        return Stopped(r, QStringLiteral("the link to the controller was lost"), true);
    }
    if (const std::optional<QString> blocker = MotionBlocker(*status, r.o.axis)) {
        return Stopped(r, QStringLiteral("the cycle ended: %1").arg(*blocker), true);
    }
    return std::nullopt;
}

// After the last move to P1 was sent: until the axis has arrived and settled there.
int Arrive(Run& r) {
    const auto a = static_cast<std::size_t>(r.o.axis);
    const double perMm = static_cast<double>(r.defines[a].uiLinearResolution);
    const machine::MoveSettings& s = r.m.motion.Settings();
    const double target = s.position[machine::kPosition1][a];
    // The number of reads is bounded by an allowance worked out from the distance, velocity and
    // acceleration of this move, so an axis that never settles cannot hold the loop forever.
    const long long reads = WaitReads(std::fabs(s.position[machine::kPosition2][a] - target),
                                      s.velocity[a], s.acceleration[a]);
    // Just after the move was sent the axis can still read as settled and at rest at P2. So rest
    // counts as arrival only once motion has been seen or the axis stands at the target.
    bool seenMoving = false;
    for (long long read = 0; read < reads; ++read) {
        std::optional<link::MachineStatus> status;
        if (const std::optional<int> ended = Step(r, status)) {
            return *ended;
        }
        const link::AxisIndicators axis = link::DescribeAxis(status->axisStatus[a]);
        seenMoving = seenMoving || axis.moving;
        // A move that ended between two reads is known by where the axis stands.
        const bool there =
            perMm > 0.0 && std::fabs(link::CountsToMm(status->positionCounts[a], perMm) - target) <
                               machine::kArrivalToleranceMm;
        if ((seenMoving || there) && axis.settled && !axis.moving) {
            r.m.motion.StopAllAxes(); // ends the cycle; the axis is at rest already
            // The last cycle has no following move to P2 to count it, hence the one added: with
            // --count 3 there were three moves to P2, CyclesDone gives 2, and 3 is printed.
            r.io.out << "Cycles done: " << CyclesDone(r) + 1 << "\n";
            r.io.out << "The " << AxisLetter(r.o.axis) << " axis is back at " << r.o.position1
                     << " mm.\n";
            return kExitOk;
        }
    }
    return Stopped(r,
                   QStringLiteral("the %1 axis did not settle at %2 mm in time")
                       .arg(AxisLetter(r.o.axis))
                       .arg(r.o.position1),
                   true);
}

// Steps the cycle until it ends. CycleStep does not return whether it sent a move, so lastTarget
// is compared before and after: unchanged means that nothing new was sent this round.
int Cycle(Run& r) {
    const auto a = static_cast<std::size_t>(r.o.axis);
    for (;;) {
        std::optional<link::MachineStatus> status;
        if (const std::optional<int> ended = Step(r, status)) {
            return *ended;
        }
        const std::uint8_t before = r.m.motion.Settings().lastTarget[a];
        r.m.motion.CycleStep(*status, r.defines);
        // The motion rules clear this bit when they end the cycle themselves; the text they last
        // reported as a failure, if there is one, gives the reason.
        if ((r.m.motion.Settings().cycleFlags & machine::kGroupedCycleBit) == 0) {
            return Stopped(r, r.failure.isEmpty() ? QStringLiteral("the cycle ended") : r.failure,
                           true);
        }
        const std::uint8_t after = r.m.motion.Settings().lastTarget[a];
        if (before == after) {
            continue;
        }
        ++(after == machine::kPosition2 ? r.movesToPosition2 : r.movesToPosition1);
        // The Nth move to P1 has just been sent. Leaving the loop here means CycleStep is not
        // called again, so no further move to P2 can start.
        if (r.o.count && r.movesToPosition1 == *r.o.count) {
            return Arrive(r);
        }
    }
}

} // namespace

int RunCycleCommand(const QStringList& args, const MoveCommandIo& io, const LinkProvider& connect) {
    QString why;
    const std::optional<CycleOptions> o = ParseCycle(args, why);
    if (!o) {
        io.err << why << "\n" << kCycleUsage;
        return kExitUsage;
    }
    const QString what = QStringLiteral("the %1 axis between %2 and %3 mm%4")
                             .arg(AxisLetter(o->axis))
                             .arg(o->position1, o->position2,
                                  o->count ? QStringLiteral(", %1 times").arg(*o->count)
                                           : QStringLiteral(" until stopped"));
    if (!o->yes) {
        io.err << "The machine would move " << what << ": add --yes to move it.\n";
        return kExitUsage;
    }
    io.out << "The machine will move: " << what << ".\n";
    io.out.flush();
    QString error;
    link::LinkContext* link = connect(error);
    if (link == nullptr) {
        io.err << "velmora-cli: " << error << "\n";
        return ExitCodeForConnectFailure(error);
    }
    MotionSession m(*link, io.settingsPath);
    const std::optional<config::AxisDefineSet> defines = m.port.ReadDefineSet();
    const std::optional<link::MachineStatus> status = ReadMachineStatus(*link);
    if (!defines || !status) {
        io.err << "the parameters and the status could not be read from the controller\n";
        return kExitFailed;
    }
    // A blocked axis is refused here, before the trip mode is changed or a cycle is started.
    if (const std::optional<QString> blocker = MotionBlocker(*status, o->axis)) {
        io.err << "the controller refused the cycle: " << *blocker << "\n";
        return kExitFailed;
    }
    // The panel's defaults come with a status; the command's targets go over them.
    m.motion.CycleStep(*status, *defines);
    if (o->trip && !m.state.ChangeTripMode(*o->trip)) {
        io.err << "the controller did not take the probe trip mode\n";
        return kExitFailed;
    }
    machine::MoveForm form = m.motion.Form();
    machine::AxisMoveForm& f = form.axes[static_cast<std::size_t>(o->axis)];
    f.controlMode = machine::kPositionMode;
    f.position1 = o->position1;
    f.position2 = o->position2;
    // Clears the enables the form came with, so that only the chosen axis takes part in the cycle.
    form.enable = {};
    form.enable[static_cast<std::size_t>(o->axis)] = true;
    form.synchronized = false;
    form.logCycleCount = o->log;
    if (o->log) {
        // The counters are loaded before the cycle starts, so counting goes on from the loaded
        // values.
        m.motion.LoadCounters();
    }
    Run r{*link, m, *defines, *o, io, {}, 0, 0};
    // Set before the cycle is started, so that a refusal at the start is kept in r.failure as well
    // as one during the run.
    m.motion.SetReporter([&r](const QString& text, bool failed) {
        if (failed) {
            r.failure = text;
        }
    });
    m.motion.Cycle(machine::kGrouped, form);
    // Cycle returns no result; the bit being clear is how a refused start shows.
    if ((m.motion.Settings().cycleFlags & machine::kGroupedCycleBit) == 0) {
        io.err << (r.failure.isEmpty() ? QStringLiteral("the cycle did not start") : r.failure)
               << "\n";
        return kExitFailed;
    }
    const int code = Cycle(r);
    if (o->log) {
        io.out << "Cycle counts (X, Y, Z): " << m.motion.CounterText() << "\n";
        // A loss in the log files turns the exit code into 1 even when the cycle itself went well.
        if (const QString lost = m.files.TakeFailure(); !lost.isEmpty()) {
            io.err << lost << "\n";
            return kExitFailed;
        }
    }
    return code;
}

} // namespace velmora::cli
