/*
 * Jogs one axis at a given velocity for a given time, then stops it and prints where it stands.
 * The arguments are checked first, then the speed against the joystick's present limit and the
 * status against anything that blocks motion. While the jog runs, a loop of short waits looks for
 * a stop request, a lost link or a new blocker. Once the jog has been accepted, every way out of
 * the command sends a stop.
 */
#include "cli/JogCommand.h"

#include "cli/ExitCodes.h"
#include "cli/MachineFaults.h"
#include "cli/MotionSession.h"
#include "cli/TuningCommands.h"
#include "config/ParameterCommands.h"
#include "machine/testing/NumberFields.h"
#include "machine/testing/OnScreenJoystick.h"

#include <algorithm>
#include <cmath>

namespace velmora::cli {
namespace {

const QString kJogUsage =
    QStringLiteral("Usage: velmora-cli jog --axis X|Y|Z --velocity MM/S --for SECONDS\n"
                   "                       [--trip expected|unexpected] --yes\n");

// The longest jog: a day.
constexpr double kLongestJogSeconds = 24.0 * 3600.0;

struct JogOptions {
    int axis = 0;
    double velocity = 0.0;
    double seconds = 0.0;
    std::optional<machine::TripMode> trip;
    bool yes = false;
};

// Accepts the options in any order, but needs all three of axis, velocity and time. The
// given-flags are kept apart from the values, as the defaults of zero do not show whether an
// option was present.
std::optional<JogOptions> ParseJog(const QStringList& args, QString& why) {
    JogOptions o;
    bool axisGiven = false;
    bool velocityGiven = false;
    bool secondsGiven = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& option = args[i];
        if (option == QLatin1String("--yes")) {
            o.yes = true;
            continue;
        }
        if (i + 1 >= args.size()) {
            why = QStringLiteral("unexpected argument: %1").arg(option);
            return std::nullopt;
        }
        const QString value = args[++i];
        // Parsed for every option that takes a value, though only --velocity and --for use it.
        // Text that is no number leaves finite false, so *number is read only when it holds a
        // value.
        const std::optional<double> number = machine::ParseFieldDouble(value);
        const bool finite = number && std::isfinite(*number);
        bool ok = false;
        if (option == QLatin1String("--axis")) {
            const std::optional<int> axis = TuningAxisNamed(value);
            ok = axis.has_value() && !axisGiven;
            o.axis = axis.value_or(0);
            axisGiven = true;
        } else if (option == QLatin1String("--trip")) {
            o.trip = TripModeNamed(value);
            ok = o.trip.has_value();
        } else if (option == QLatin1String("--velocity")) {
            // The velocity may be negative, so only zero is refused; its size is checked later,
            // once the controller's limits have been read.
            ok = finite && *number != 0.0;
            o.velocity = number.value_or(0.0);
            velocityGiven = true;
        } else if (option == QLatin1String("--for")) {
            // The time must be above zero and at most 86400 s.
            ok = finite && *number > 0.0 && *number <= kLongestJogSeconds;
            o.seconds = number.value_or(0.0);
            secondsGiven = true;
        }
        if (!ok) {
            why = QStringLiteral("bad argument: %1 %2").arg(option, value);
            return std::nullopt;
        }
    }
    if (!axisGiven || !velocityGiven || !secondsGiven) {
        why = QStringLiteral("--axis, --velocity and --for are needed");
        return std::nullopt;
    }
    return o;
}

// Stops the jogged axis; the reason goes to the error output and the command exits 1 when the
// controller does not take the stop.
int StopJog(MotionSession& m, std::uint8_t bit, const QString& ended, const MoveCommandIo& io) {
    // The stop is a jog of the same axis bit at zero velocity.
    const bool taken = m.port.Jog(bit, {0.0F, 0.0F, 0.0F}, m.state.ProbeTripBlock());
    // A reason means that the jog ended before its time, which is exit 1 even when the stop was
    // taken. An empty one is the normal end, where only the stop itself can fail.
    if (!ended.isEmpty()) {
        io.err << ended << "\n";
        return kExitFailed;
    }
    if (!taken) {
        io.err << "the controller did not take the stop\n";
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace

int RunJogCommand(const QStringList& args, const MoveCommandIo& io, const LinkProvider& connect) {
    QString why;
    const std::optional<JogOptions> o = ParseJog(args, why);
    if (!o) {
        io.err << why << "\n" << kJogUsage;
        return kExitUsage;
    }
    const QString what = QStringLiteral("the %1 axis at %2 mm/s for %3 s")
                             .arg(AxisLetter(o->axis))
                             .arg(o->velocity)
                             .arg(o->seconds);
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
    MotionSession m(*link);
    config::AccessoryParams accessory{};
    const std::optional<config::AxisDefineSet> defines = m.port.ReadDefineSet();
    const std::optional<link::MachineStatus> status = ReadMachineStatus(*link);
    // All three reads are needed: the accessory block and the axis definitions give the speed
    // limit and the status says which limit holds now. The definitions also turn counts into mm at
    // the end.
    if (!defines || !status || !config::ReadAccessory(*link, accessory)) {
        io.err << "the parameters and the status could not be read from the controller\n";
        return kExitFailed;
    }
    const auto a = static_cast<std::size_t>(o->axis);
    // No faster than the joystick may jog the axis now.
    const double fastest =
        machine::JoystickSpeeds(accessory, *defines, status->VolumeKnown())[a].highest;
    // The absolute value applies the same limit in both directions. Too high a speed is answered
    // as bad usage, not as a refusal by the controller.
    if (std::fabs(o->velocity) > fastest) {
        io.err << QStringLiteral(
                      "the %1 axis jogs at %2 mm/s at most (the joystick's top speed%3)\n")
                      .arg(AxisLetter(o->axis))
                      .arg(fastest)
                      .arg(status->VolumeKnown()
                               ? QString()
                               : QStringLiteral(" while the volume is not known"));
        return kExitUsage;
    }
    if (const std::optional<QString> blocker = MotionBlocker(*status, o->axis)) {
        io.err << "the controller refused the jog: " << *blocker << "\n";
        return kExitFailed;
    }
    // Changed before the jog is sent, because the jog command carries the probe trip block along.
    if (o->trip && !m.state.ChangeTripMode(*o->trip)) {
        io.err << "the controller did not take the probe trip mode\n";
        return kExitFailed;
    }
    // One bit for each axis index: 0 gives 1, 1 gives 2 and 2 gives 4. The velocities of the other
    // two axes stay zero.
    const auto bit = static_cast<std::uint8_t>(1U << a);
    std::array<float, 3> velocity{};
    velocity[a] = static_cast<float>(o->velocity);
    if (!m.port.Jog(bit, velocity, m.state.ProbeTripBlock())) {
        // The status is read afresh, since whatever made the controller refuse may have come up
        // after the check above. Without a status or a blocker the message stands without a
        // reason.
        const std::optional<link::MachineStatus> now = ReadMachineStatus(*link);
        const std::optional<QString> blocker = now ? MotionBlocker(*now, o->axis) : std::nullopt;
        io.err << "the controller refused the jog"
               << (blocker ? QStringLiteral(": ") + *blocker : QString()) << "\n";
        return kExitFailed;
    }
    // The jog's time from here, by the clock when there is one, else by the waits.
    const auto total = std::llround(o->seconds * 1000.0);
    // Rounded to whole milliseconds: 0.5 s gives 500, while 0.0004 s gives 0, so the loop is
    // skipped and the stop follows at once.
    const std::int64_t start = io.nowMs ? io.nowMs() : 0;
    long long waited = 0;
    // With a clock, the time spent reading the status counts towards the jog as well; without one,
    // only the waits are added up.
    const auto elapsed = [&] { return io.nowMs ? io.nowMs() - start : waited; };
    for (long long past = 0; past < total; past = elapsed()) {
        // The last wait is cut to the time left, so that the jog does not run on for a full period
        // past its end.
        const auto step = static_cast<int>(std::min<long long>(kWaitPeriodMs, total - past));
        io.wait(step);
        waited += step;
        // Checked after every wait and before the link is read. A stop request stops every axis,
        // not just the jogged one, and gives exit 1 because the jog did not run its full time.
        if (io.stopRequested && io.stopRequested()) {
            io.err << (m.motion.StopAllAxes()
                           ? QStringLiteral("stopped (Ctrl+C or SIGTERM): every axis was stopped")
                           : QStringLiteral("stopped (Ctrl+C or SIGTERM), but the controller did "
                                            "not take the stop"))
                   << "\n";
            return kExitFailed;
        }
        // Read in every round so that a lost link or a new blocker ends the jog early; a stop is
        // still sent in both cases.
        const std::optional<link::MachineStatus> now = ReadMachineStatus(*link);
        if (!now) {
            return StopJog(m, bit, QStringLiteral("the link to the controller was lost"), io);
        }
        if (const std::optional<QString> blocker = MotionBlocker(*now, o->axis)) {
            return StopJog(m, bit, QStringLiteral("the jog ended: %1").arg(*blocker), io);
        }
    }
    // The normal end: the time is up and no reason is passed, so anything but exit 0 means the
    // stop was not taken.
    const int stopped = StopJog(m, bit, {}, io);
    if (stopped != kExitOk) {
        return stopped;
    }
    const std::optional<link::MachineStatus> after = ReadMachineStatus(*link);
    io.out << "The " << AxisLetter(o->axis) << " axis was stopped";
    // The position is an extra: when this last read fails, the sentence ends without it and the
    // command still succeeds, as the stop was taken.
    if (after) {
        io.out << " at "
               << QString::number(
                      link::CountsToMm(after->positionCounts[a], (*defines)[a].uiLinearResolution),
                      'f', 3)
               << " mm";
    }
    io.out << ".\n";
    return kExitOk;
}

} // namespace velmora::cli
