/*
 * Runs the volume subcommands over one controller link. RunVolumeCommand checks the words before
 * it connects, builds a ModelLink and hands over to Volume, IndexCounts or Routine. The two
 * queries listen to a model signal, make one exchange and print what arrived as a table or JSON.
 * Routine reads the status, starts the movement and, with --wait, lets FollowRoutine feed status
 * records to the same StatusBarPresenter until it stops watching. Results go to io.out and
 * failures to io.err, so JSON output stays free of messages.
 */
#include "cli/VolumeCommands.h"

#include "cli/ExitCodes.h"
#include "cli/TuningCommands.h"
#include "machine/MachineStateText.h"
#include "machine/frame/FrameTools.h"
#include "machine/frame/StatusBarPresenter.h"
#include "machine/volume/IndexCountPlot.h"
#include "machine/volume/VolumeDataText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>

namespace velmora::cli {
namespace {

const QString kVolumeUsage =
    QStringLiteral("Usage: velmora-cli volume [--json]\n"
                   "       velmora-cli index-counts --axis X|Y|Z [--json]\n"
                   "       velmora-cli find-volume [--yes] [--wait]\n"
                   "       velmora-cli calibrate-volume [--yes] [--wait]\n");

// --wait reads the status this often, and gives up after a routine this long.
constexpr int kStatusPeriodMs = 100;
constexpr std::chrono::minutes kLongestRoutine{30};

// Indexed by the same axis number as the volume texts and the index counts, so the order has to
// stay X, Y, Z.
constexpr std::array<const char*, 3> kAxisNames{"X", "Y", "Z"};

// Converts the formatted texts back to numbers, so JSON carries the same rounding as the table. A
// text that does not parse as a number becomes 0.
QJsonArray Pair(const machine::VolumeRowTexts& row) {
    return {row[0].toDouble(), row[1].toDouble()};
}

int Volume(ModelLink& ml, bool json, const VolumeCommandIo& io) {
    std::optional<records::VolumeData> volume;
    // Connected before the exchange, because the data arrives as a signal while the exchange runs;
    // a later connection would miss it.
    QObject::connect(&ml.Model(), &machine::ControllerModel::VolumeReceived, &ml,
                     [&volume](const records::VolumeData& data, bool) { volume = data; });
    // The first status asks for the volume data, and for the leads when a calibration exists.
    if (!ml.Exchange([](machine::CommandPort& port) { return port.RequestStatus(); })) {
        io.err << "the status could not be read from the controller\n";
        return kExitFailed;
    }
    const machine::ControllerState& state = ml.Model().State();
    if (!state.LastStatus().VolumeKnown()) {
        io.err << "the volume is not known: velmora-cli find-volume finds it\n";
        return kExitFailed;
    }
    // A successful exchange does not prove that the volume record came with it, so its arrival is
    // checked separately.
    if (!volume) {
        io.err << "the volume data could not be read from the controller\n";
        return kExitFailed;
    }
    const machine::VolumeDataTexts texts = machine::FormatVolumeData(*volume, state.LeadCal());
    if (json) {
        QJsonArray axes;
        for (std::size_t axis = 0; axis < texts.size(); ++axis) {
            axes.append(QJsonObject{{QStringLiteral("name"), QLatin1String(kAxisNames[axis])},
                                    {QStringLiteral("physicalMm"), Pair(texts[axis].physical)},
                                    {QStringLiteral("softwareMm"), Pair(texts[axis].software)},
                                    {QStringLiteral("leadMmPerRev"), Pair(texts[axis].lead)}});
        }
        io.out << QJsonDocument(QJsonObject{{QStringLiteral("calibrationPresent"),
                                             state.CalibrationPresent()},
                                            {QStringLiteral("axes"), axes}})
                      .toJson(QJsonDocument::Indented);
        return kExitOk;
    }
    io.out << "Axis  Physical limits (mm)           Software limits (mm)           Lead (mm/rev): "
              "nominal ~ calibrated\n";
    for (std::size_t axis = 0; axis < texts.size(); ++axis) {
        const machine::VolumeAxisTexts& t = texts[axis];
        io.out << QStringLiteral("%1     %2 ~ %3   %4 ~ %5   %6 ~ %7\n")
                      .arg(QLatin1String(kAxisNames[axis]), t.physical[0], t.physical[1],
                           t.software[0], t.software[1], t.lead[0], t.lead[1]);
    }
    if (!state.CalibrationPresent()) {
        io.out << "No calibration exists for the machine.\n";
    }
    return kExitOk;
}

int IndexCounts(ModelLink& ml, std::size_t axis, bool json, const VolumeCommandIo& io) {
    std::optional<machine::IndexCounts> counts;
    QObject::connect(&ml.Model(), &machine::ControllerModel::IndexCountsReceived, &ml,
                     [&counts](const machine::IndexCounts& received) { counts = received; });
    // The order of the two tests matters: counts can be filled only by the exchange, so it is
    // looked at after the exchange has succeeded.
    if (!ml.Exchange([](machine::CommandPort& port) { return port.RequestIndexCounts(); }) ||
        !counts) {
        io.err << "the index counts could not be read from the controller\n";
        return kExitFailed;
    }
    const machine::IndexCountPlot plot = machine::PlotIndexCounts(axis, (*counts)[axis]);
    if (json) {
        QJsonArray points;
        for (const machine::IndexCountPoint& p : plot.points) {
            // JSON gets the bare counts in plot order, without the labels of the text output; with
            // no points the array is simply empty.
            points.append(p.count);
        }
        io.out << QJsonDocument(
                      QJsonObject{{QStringLiteral("axis"), QLatin1String(kAxisNames[axis])},
                                  {QStringLiteral("counts"), points}})
                      .toJson(QJsonDocument::Indented);
        return kExitOk;
    }
    io.out << plot.title << "\n";
    if (plot.points.empty()) {
        io.out << "No index counts recorded.\n";
    }
    for (const machine::IndexCountPoint& p : plot.points) {
        io.out << p.label << "\t" << p.count << "\n";
    }
    return kExitOk;
}

// Ctrl+C during a routine: every axis is stopped as Stop All Axes does; whether the controller
// then gives up the routine is its own business, so a routine still running is told.
int StopRoutine(ModelLink& ml, const VolumeCommandIo& io) {
    if (!ml.Port().StopAll()) {
        io.err << "stopped (Ctrl+C or SIGTERM), but the controller did not take the stop\n";
        return kExitFailed;
    }
    // The line is left open here, so that the status read below can add to it before the newline
    // ends it.
    io.err << "stopped (Ctrl+C or SIGTERM): every axis was stopped";
    const machine::ControllerState& state = ml.Model().State();
    // The last status is consulted only after a fresh read. If that read fails, the older record
    // could still show the state from before the stop, so nothing is said about the machine.
    if (ml.Exchange([](machine::CommandPort& port) { return port.RequestStatus(); }) &&
        static_cast<link::MachineState>(state.LastStatus().machineState) ==
            link::MachineState::FindingVolume) {
        io.err << ", but the machine is still "
               << machine::MachineStateText(state.LastStatus().machineState);
    }
    io.err << "\n";
    return kExitFailed;
}

// Follows a routine in the status records as the status bar does, until they tell its result.
int FollowRoutine(ModelLink& ml, machine::StatusBarPresenter& bar, const VolumeCommandIo& io) {
    // Starts from the text that Routine has already printed, so that only a change of the last
    // action is shown.
    QString shown = bar.Fields().lastAction;
    // 30 minutes are 1,800,000 ms, which at 100 ms a read makes 18,000 reads. The limit counts
    // reads, not clock time, so the time the exchanges take comes on top.
    const long long reads =
        std::chrono::duration_cast<std::chrono::milliseconds>(kLongestRoutine).count() /
        kStatusPeriodMs;
    for (long long read = 0; read < reads && bar.Watching(); ++read) {
        io.wait(kStatusPeriodMs);
        // Asked after the wait and before the next exchange, so a stop that came during the wait
        // is acted on without another status read first. The function may be empty, hence the
        // first test.
        if (io.stopRequested && io.stopRequested()) {
            return StopRoutine(ml, io);
        }
        if (!ml.Exchange([](machine::CommandPort& port) { return port.RequestStatus(); })) {
            io.err << "the link to the controller was lost\n";
            return kExitFailed;
        }
        bar.Status(ml.Model().State().LastStatus());
        if (bar.Fields().lastAction != shown) {
            shown = bar.Fields().lastAction;
            (bar.Fields().lastActionFailed ? io.err : io.out) << shown << "\n";
            io.out.flush();
        }
    }
    // The loop also ends when the reads run out; a bar that is still watching tells that case from
    // a routine with a result.
    if (bar.Watching()) {
        io.err << "no result within " << kLongestRoutine.count() << " minutes\n";
        return kExitFailed;
    }
    return bar.Fields().lastActionFailed ? kExitFailed : kExitOk;
}

// Reads the status, asks or announces, starts the routine and reports how the start went. Leaving
// before the start call is what keeps the machine still when --yes is missing, so nothing that
// moves it may be placed above that check.
int Routine(ModelLink& ml, bool find, bool yes, bool wait, const VolumeCommandIo& io) {
    machine::ControllerState& state = ml.Model().State();
    // The first status tells whether a calibration exists, which the question names.
    if (!ml.Exchange([](machine::CommandPort& port) { return port.RequestStatus(); })) {
        io.err << "the status could not be read from the controller\n";
        return kExitFailed;
    }
    const QString question =
        find ? state.FindVolumeQuestion() : machine::ControllerState::CalibrateVolumeQuestion();
    if (!yes) {
        io.err << question << "Add --yes to " << (find ? "find" : "calibrate") << " the volume.\n";
        return kExitUsage;
    }
    io.out << question << "The machine will move: "
           << (find ? "Find Volume drives every axis from end to end.\n"
                    : "Calibrate Volume drives the machine down.\n");
    // Flushed so that the warning is visible before the machine starts to move, not when the
    // buffer happens to fill.
    io.out.flush();
    machine::StatusBarPresenter bar;
    machine::FrameTools tools(ml.Port(), bar);
    const QString name = find ? QStringLiteral("Find Volume") : QStringLiteral("Calibrate Volume");
    // The chosen state call runs while the arguments are evaluated, so its outcome is already
    // known when the tools pass it to the bar. The bar's last action then tells whether the start
    // failed.
    tools.VolumeRoutineStarted(
        name, find ? state.FindVolumeAnswered(true) : state.CalibrateVolume(), find);
    if (bar.Fields().lastActionFailed) {
        io.err << bar.Fields().lastAction << "\n";
        return kExitFailed;
    }
    io.out << bar.Fields().lastAction << "\n";
    // Without --wait, success means only that the start was not reported as failed; the routine
    // itself may still be running.
    return wait ? FollowRoutine(ml, bar, io) : kExitOk;
}

} // namespace

int RunVolumeCommand(const QString& command, const QStringList& args, const VolumeCommandIo& io,
                     const LinkProvider& connect, const ConnectReplySource& connectReply) {
    const bool routine =
        command == QLatin1String("find-volume") || command == QLatin1String("calibrate-volume");
    QStringList words = args;
    bool repeated = false;
    // Removes every occurrence of the flag but accepts exactly one. With "--json --json" both
    // words go, the result is false and repeated is set, which leads to the usage text below.
    const auto take = [&words, &repeated](const char* flag) {
        const qsizetype found = words.removeAll(QLatin1String(flag));
        repeated = repeated || found > 1;
        return found == 1;
    };
    // A flag that does not belong to the command is not taken, because && skips the call. It stays
    // in words, so "volume --yes" is refused as a leftover word.
    const bool json = !routine && take("--json");
    const bool yes = routine && take("--yes");
    const bool wait = routine && take("--wait");
    std::optional<int> axis;
    // Done after the flags are taken, so --json may stand before or after the axis option. An
    // unknown axis name clears the words too, but leaves axis empty, and the check below refuses
    // that.
    if (command == QLatin1String("index-counts") && words.size() == 2 &&
        words[0] == QLatin1String("--axis")) {
        axis = TuningAxisNamed(words[1]);
        words.clear();
    }
    if (!words.isEmpty() || repeated || (command == QLatin1String("index-counts") && !axis)) {
        io.err << kVolumeUsage;
        return kExitUsage;
    }
    QString error;
    link::LinkContext* link = connect(error);
    if (link == nullptr) {
        io.err << "velmora-cli: " << error << "\n";
        return ExitCodeForConnectFailure(error);
    }
    ModelLink ml(*link, connectReply());
    if (!ml.Ready()) {
        io.err << "the parameters could not be read from the controller\n";
        return kExitFailed;
    }
    if (routine) {
        return Routine(ml, command == QLatin1String("find-volume"), yes, wait, io);
    }
    // The axis is set for index-counts alone, so its presence is enough to choose between the two
    // queries.
    if (axis) {
        return IndexCounts(ml, static_cast<std::size_t>(*axis), json, io);
    }
    return Volume(ml, json, io);
}

} // namespace velmora::cli
