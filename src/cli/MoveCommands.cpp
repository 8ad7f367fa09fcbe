#include "cli/MoveCommands.h"

#include "cli/ExitCodes.h"
#include "cli/MachineFaults.h"
#include "cli/TuningCommands.h"
#include "config/ParameterStore.h"
#include "link/AxisStatus.h"
#include "link/Commands.h"
#include "link/records/AxisTuningSample.h"
#include "machine/ControllerState.h"
#include "machine/LinkCommandPort.h"
#include "machine/LogFolder.h"
#include "machine/stepresponse/MoveCapture.h"
#include "machine/stepresponse/StepFiguresText.h"
#include "machine/testing/AxisMotion.h"
#include "machine/testing/CycleFiles.h"
#include "machine/testing/NumberFields.h"

#include <cmath>
#include <optional>

namespace velmora::cli {
namespace {

const QString kMoveUsage = QStringLiteral(
    "Usage: velmora-cli move --axis X|Y|Z --to MM [--velocity MM/S] [--accel MM/S^2]\n"
    "                        [--jerk MM/S^3] [--profile s-curve|trapezoidal] [--wait] --yes\n"
    "       velmora-cli stop [--axis X|Y|Z]\n");

// --wait reads the axis's servo record and the status this often.
constexpr int kWaitPeriodMs = 10;
// Reads before --wait gives up: the leg's own limits (start and length) and a second more.
constexpr long long kWaitReads =
    (machine::kStartWaitNs + machine::kLegCapNs) / 1'000'000 / kWaitPeriodMs + 1000 / kWaitPeriodMs;

struct MoveOptions {
    int axis = 0;
    QString to;
    QString velocity;
    QString accel;
    QString jerk;
    int profile = machine::kProfileSCurve;
    bool wait = false;
    bool yes = false;
};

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
            ok = axis.has_value() && !axisGiven;
            o.axis = axis.value_or(0);
            axisGiven = true;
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
    if (!axisGiven || o.to.isEmpty()) {
        why = QStringLiteral("--axis and --to are needed");
        return std::nullopt;
    }
    return o;
}

QChar AxisLetter(int axis) {
    return QStringLiteral("XYZ")[axis];
}

// The panel's form with the command's fields over the axis's defaults.
machine::MoveForm FormFor(const machine::AxisMotion& motion, const MoveOptions& o) {
    machine::MoveForm form = motion.Form();
    machine::AxisMoveForm& f = form.axes[static_cast<std::size_t>(o.axis)];
    f.controlMode = machine::kPositionMode;
    f.profile = o.profile;
    f.position1 = o.to;
    for (const auto& [given, field] :
         {std::pair{&o.velocity, &f.velocity}, std::pair{&o.accel, &f.acceleration},
          std::pair{&o.jerk, &f.jerk}}) {
        if (!given->isEmpty()) {
            *field = *given;
        }
    }
    return form;
}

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

// The machine-side parts of a move: the command port, the controller state with its probe trip
// block ("Ignore") and the panels' motion rules.
struct Motion {
    explicit Motion(link::LinkContext& link) : port(link, store) {}

    config::ParameterStore store;
    machine::LinkCommandPort port;
    machine::ControllerState state{port};
    machine::LogFolder folder;
    machine::CycleFiles files{folder};
    machine::AxisMotion motion{port, state, files};
};

// Until the leg of the move is over: its figures, and the exit code of how it ended.
int Wait(link::LinkContext& link, Motion& m, const MoveOptions& o, std::uint32_t band,
         std::optional<std::int32_t> target, const records::AxisTuningSample& atRest,
         const MoveCommandIo& io) {
    machine::MoveCapture capture(band);
    capture.Commanded(target);
    capture.Take(atRest);
    std::optional<machine::CapturedLeg> leg;
    QString stopped;
    for (long long read = 0; !leg && stopped.isEmpty() && read < kWaitReads; ++read) {
        io.wait(kWaitPeriodMs);
        if (io.stopRequested && io.stopRequested()) {
            const bool taken = m.motion.Stop(machine::kGrouped, m.motion.Form());
            stopped = taken ? QStringLiteral("stopped (Ctrl+C or SIGTERM): every axis was stopped")
                            : QStringLiteral("stopped (Ctrl+C or SIGTERM), but the controller "
                                             "did not take the stop");
            leg = capture.Finish();
            break;
        }
        const std::optional<records::AxisTuningSample> record = ReadAxisRecord(link, o.axis);
        const std::optional<link::MachineStatus> status = ReadMachineStatus(link);
        if (!record || !status) {
            stopped = QStringLiteral("the link to the controller was lost");
            break;
        }
        if (const std::optional<QString> blocker = MotionBlocker(*status, o.axis)) {
            stopped = QStringLiteral("the move ended: %1").arg(*blocker);
            leg = capture.Faulted();
            break;
        }
        leg = capture.Take(*record);
        if (!leg && !capture.Wanted()) {
            io.out << "The " << AxisLetter(o.axis) << " axis did not move (it stood at " << o.to
                   << " mm already).\n";
            return kExitOk;
        }
    }
    if (leg) {
        if (const auto figures = machine::AnalyseStep(leg->records, band, leg->end, target)) {
            io.out << machine::StepFiguresLine(*figures) << "\n";
        }
        if (stopped.isEmpty() && leg->end == machine::LegEnd::NextMove) {
            stopped = QStringLiteral("another move of the axis began before it settled");
        } else if (stopped.isEmpty() && leg->end != machine::LegEnd::Settled) {
            stopped = QStringLiteral("the axis did not settle within %1 s")
                          .arg(machine::kLegCapNs / 1'000'000'000);
        }
    } else if (stopped.isEmpty()) {
        stopped = QStringLiteral("the move did not end in time");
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
    if (!o->yes) {
        io.err << "The " << AxisLetter(o->axis) << " axis would move to " << o->to
               << " mm: add --yes to move it.\n";
        return kExitUsage;
    }
    io.out << "The machine will move: the " << AxisLetter(o->axis) << " axis to " << o->to
           << " mm.\n";
    io.out.flush();
    QString error;
    link::LinkContext* link = connect(error);
    if (link == nullptr) {
        io.err << "velmora-cli: " << error << "\n";
        return ExitCodeForConnectFailure(error);
    }
    Motion m(*link);
    const std::optional<config::AxisDefineSet> defines = m.port.ReadDefineSet();
    const std::optional<config::AxisTuningSet> tuning = m.port.ReadTuningSet();
    const std::optional<link::MachineStatus> status = ReadMachineStatus(*link);
    const std::optional<records::AxisTuningSample> atRest = ReadAxisRecord(*link, o->axis);
    if (!defines || !tuning || !status || !atRest) {
        io.err << "the parameters and the status could not be read from the controller\n";
        return kExitFailed;
    }
    // The panel's defaults come with a status; the command's fields go over them.
    m.motion.CycleStep(*status, *defines);
    const machine::MoveForm form = FormFor(m.motion, *o);
    if (!m.motion.Go(o->axis, machine::kPosition1, form)) {
        const std::optional<link::MachineStatus> now = ReadMachineStatus(*link);
        const std::optional<QString> blocker = now ? MotionBlocker(*now, o->axis) : std::nullopt;
        io.err << "the controller refused the move"
               << (blocker ? QStringLiteral(": ") + *blocker : QString()) << "\n";
        return kExitFailed;
    }
    const auto a = static_cast<std::size_t>(o->axis);
    const machine::MoveSettings& sent = m.motion.Settings();
    io.out << QStringLiteral("Move sent: %1 mm/s, %2 mm/s^2, %3\n")
                  .arg(static_cast<double>(sent.velocity[a]))
                  .arg(static_cast<double>(sent.acceleration[a]))
                  .arg(o->profile == machine::kProfileTrapezoidal
                           ? QStringLiteral("trapezoidal")
                           : QStringLiteral("s-curve, %1 mm/s^3")
                                 .arg(static_cast<double>(sent.jerk[a])));
    if (!o->wait) {
        return kExitOk;
    }
    const double perMm = static_cast<double>((*defines)[a].uiLinearResolution);
    const std::optional<std::int32_t> target =
        perMm > 0.0 ? std::optional(static_cast<std::int32_t>(
                          std::lround(sent.position[machine::kPosition1][a] * perMm)))
                    : std::nullopt;
    return Wait(*link, m, *o, (*tuning)[a].uiSettleCountWindow, target, *atRest, io);
}

int RunStopCommand(const QStringList& args, const MoveCommandIo& io, const LinkProvider& connect) {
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
    Motion m(*link);
    if (!m.motion.Stop(axis, m.motion.Form())) {
        io.err << "the controller did not take the stop\n";
        return kExitFailed;
    }
    io.out << (axis == machine::kGrouped
                   ? QStringLiteral("Every axis stopped.\n")
                   : QStringLiteral("The %1 axis stopped.\n").arg(AxisLetter(axis)));
    return kExitOk;
}

} // namespace velmora::cli
