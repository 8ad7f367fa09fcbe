/*
 * Parses the options in front of the command, settles on a device and runs one command against it.
 * RunCli passes the words to RunCommand, which answers --help and --version itself, starts a
 * recorder if one was asked for and leaves the rest to RunOnDevice. That function picks the
 * command by name: the five monitoring commands connect at once, while most others receive a
 * function that connects when they first call it. The recorder is started before any session
 * exists and stopped after RunOnDevice has returned, because the sessions are given a pointer to
 * it.
 */
#include "cli/CliMain.h"

#include "capture/SessionRecorder.h"
#include "cli/CaptureCommand.h"
#include "cli/Completion.h"
#include "cli/ConfigCommand.h"
#include "cli/ControllerSession.h"
#include "cli/CycleCommand.h"
#include "cli/ExitCodes.h"
#include "cli/FaultsCommand.h"
#include "cli/JogCommand.h"
#include "cli/LightsCommand.h"
#include "cli/ModeCommand.h"
#include "cli/ModelsCommand.h"
#include "cli/MonitorCommands.h"
#include "cli/MoveCommands.h"
#include "cli/ParamCommand.h"
#include "cli/PkgCommand.h"
#include "cli/PlatenCommand.h"
#include "cli/ProgressLine.h"
#include "cli/StandardOutput.h"
#include "cli/TriggerCommands.h"
#include "cli/TuningCommands.h"
#include "cli/UpgradeCommand.h"
#include "cli/VolumeCommands.h"
#include "cli/ZoomCommands.h"
#include "cli/ZoomMotorCommand.h"
#include "config/settings/ToolSettings.h"
#include "devices/DeviceBackend.h"
#include "firmware/InstalledVersionsReader.h"
#include "link/CPH2DeviceFileInfo.h"
#include "machine/zoomlog/ZoomLogger.h"
#include "sim/StopSignals.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <velmora/BuildSettings.h>

namespace velmora::cli {
namespace {
using LinkSubcommand = int (*)(ControllerSession&, const QStringList&, QTextStream&, QTextStream&);

// Handed to the commands as their way to wait. It blocks the thread and handles no events, so
// noticing Ctrl+C is left to stopRequested. The value must not be negative: the cast to unsigned
// would turn it into an enormous wait.
void SleepMs(int ms) {
    QThread::msleep(static_cast<unsigned long>(ms));
}

// Only differences between two calls mean anything, since the steady clock has no fixed starting
// point. It is unaffected when the system time is changed.
std::int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The functions returned share one signature, so RunOnDevice can serve them with a single connect
// path. A null result means that the name is not one of these, and the search goes on further
// down.
LinkSubcommand LinkSubcommandNamed(const QString& name) {
    if (name == QLatin1String("status")) {
        return RunStatus;
    }
    if (name == QLatin1String("watch")) {
        return RunWatch;
    }
    if (name == QLatin1String("log")) {
        return RunLog;
    }
    if (name == QLatin1String("versions")) {
        return RunVersions;
    }
    if (name == QLatin1String("temps")) {
        return RunTemps;
    }
    return nullptr;
}
} // namespace

// Printed to out for --help and to err after a usage mistake. The text is separate from the
// comparisons in RunOnDevice, so a command added or renamed there needs its lines changed here as
// well.
QString HelpText() {
    const QString commands = QStringLiteral(
        "Usage: velmora-cli [--device usb|sim|tcp://127.0.0.1:PORT|unix:NAME|replay:FILE]\n"
        "                   [--record FILE [--record-limit MB]] COMMAND [ARGS]\n"
        "\n"
        "Devices: usb (default) the controller on USB; sim a simulated controller inside this\n"
        "process; tcp://... or unix:... a velmora-sim running elsewhere on this computer;\n"
        "replay:FILE[?speed=N|max] a recorded session played back.\n"
        "--record FILE records the session's USB traffic into FILE (a pcap capture), up to\n"
        "--record-limit MB (default 200).\n"
        "\n"
        "Commands:\n"
        "  status [--json]                          the machine status once (with thermometers,\n"
        "                                           probe interface and last trigger)\n"
        "  watch [--period MS] [--count N] [--json] a status line every MS (default 500)\n"
        "  log [--follow] [--raw]                   the controller's log text\n"
        "  versions [--json]                        firmware versions, boards, light modules\n"
        "  temps [--json]                           the four thermometers\n"
        "  config save|load|diff|convert ...        configurations (velmora-cli config)\n"
        "  config show FILE [--json]                a configuration file's fields\n"
        "  models list [--json]                     the catalogue's machine models\n"
        "  models export NAME FILE                  a model's built-in configuration\n"
        "  pkg inspect FILE [--device D] [--json]   a package's components (and what is\n"
        "                                           installed on D)\n"
        "  pkg build MANIFEST -o FILE [--allow-outside-payloads]\n"
        "                                           a package from a manifest\n"
        "  pkg verify FILE [--json]                 a package checked as the upgrade would\n"
        "  upgrade FILE [--yes] [--only TAG,...]    install a firmware package\n"
        "  triggers record [--seconds N] -o FILE    trigger records into a new FILE (Ctrl+C "
        "stops)\n"
        "  triggers convert FILE [--input1 IN] [--input2 IN] [--force]\n"
        "                                           a recording as text (FILE.txt)\n"
        "  triggers clear-count                     the trigger count set to 0\n"
        "  sync show [--json]                       the synchronization settings\n"
        "  sync apply|disable [OPTIONS]             synchronization settings (velmora-cli sync)\n"
        "  zoom log [--seconds N] -o FILE           the zoom device's full-rate log into a new "
        "FILE\n"
        "  zoom show FILE [--format tsv|csv]        a zoom log's eight signals as text\n"
        "  zoom move --position RAD --velocity RADS [--wait] --yes\n"
        "                                           a test move of the zoom lens (--wait: until\n"
        "                                           it ended; Ctrl+C stops)\n"
        "  zoom stop                                stops the zoom lens\n"
        "  zoom find-range [--yes]                  the zoom lens finds its range\n"
        "  zoom params get [--json]|set NAME=VALUE...|load|save\n"
        "                                           the seventeen zoom motor parameters\n"
        "  tuning set --axis X|Y|Z NAME=VALUE...    an axis's gains and windows, read back\n"
        "  tuning capture --axis X|Y|Z -o FILE [--period MS] [--count N] [--move P1,P2]\n"
        "                 [--format tsv|csv] [--force]  live servo samples (and step responses)\n"
        "  tuning autotune --axis X|Y|Z [--window P1,P2] [--preset gentle|standard|stiff]\n"
        "                  [--apply] [--json] [-o REPORT] --yes\n"
        "                                           measures the axis, proposes gains and\n"
        "                                           proves them on a test move\n"
        "  lights list [--json]                     the light modules on SPI channels 0 to 3\n"
        "  lights set --spi N --value V [--channel K]...  channels of a module to a value\n"
        "  lights off [--spi N]                     every channel to its lowest value\n"
        "  lights diagnose [--json] [--camera NAME]...  each light passing or failing\n"
        "  lights cycle on|off                      the lights' cycle test\n"
        "  platen show [--json]                     the platen's tuning, status and faults\n"
        "  platen open|close|backoff [--wait]       moves the platen (--wait: until settled)\n"
        "  platen tuning get [--json]|set NAME=VALUE...|load|save\n"
        "                                           the platen's tuning record\n"
        "  faults [--json]                          e-stops and each axis's fault and limit\n"
        "  faults clear                             clears the axis faults (not while an e-stop\n"
        "                                           is activated)\n"
        "  move --axis X|Y|Z --to MM [--velocity V] [--accel A] [--jerk J]\n"
        "       [--profile s-curve|trapezoidal] [--wait] [--trip T] --yes\n"
        "                                           moves one axis (--wait: until settled, then\n"
        "                                           its step-response figures; Ctrl+C stops)\n"
        "  stop [--axis X|Y|Z]                      stops one axis, or every axis\n"
        "  jog --axis X|Y|Z --velocity V --for SECONDS [--trip T] --yes\n"
        "                                           jogs one axis for a time, then stops it\n"
        "  cycle --axis X|Y|Z --between P1,P2 [--count N] [--log] [--trip T] --yes\n"
        "                                           moves one axis back and forth (Ctrl+C\n"
        "                                           stops; --log counts into the cycle log)\n"
        "                                           (move, jog, cycle: T of --trip is expected\n"
        "                                           or unexpected; without it the probe trip\n"
        "                                           mode is \"Ignore\", and it returns to\n"
        "                                           \"Ignore\" before the program exits)\n"
        "  mode --axis X|Y|Z position|velocity...   the axes' control modes\n"
        "  param list [--json]                      every define, tuning and accessory field\n"
        "  param get [--axis X|Y|Z] [--json] NAME...\n"
        "                                           fields by name, as NAME=VALUE lines\n"
        "  param set [--axis X|Y|Z] NAME=VALUE...   fields written and read back\n"
        "  volume [--json]                          volume limits and leads\n"
        "  index-counts --axis X|Y|Z [--json]       the counts seen at the index pulse\n"
        "  find-volume [--yes] [--wait]             Find Volume (every axis end to end)\n"
        "  calibrate-volume [--yes] [--wait]        Calibrate Volume (drives the machine down)\n"
        "  capture show FILE [--json]               a recorded session, one line per exchange\n"
        "  capture stats FILE [--json]              its exchanges per command, refusals, losses,\n"
        "                                           gaps and latency\n"
        "  capture export FILE --what status|tuning [--axis X|Y|Z] -o FILE.csv\n"
        "                                           its status or feedback records as CSV\n"
        "  completion bash|zsh                      the shell completion script\n"
        "\n");
    return commands + kExitCodeHelp;
}

namespace {
// The options before the command.
struct GlobalOptions {
    QString deviceText = QStringLiteral("usb");
    // Tells an explicit "--device usb" from the default, which has the same text. Only pkg needs
    // the difference: without the option it is given no controller to compare with.
    bool deviceGiven = false;
    // Empty means that nothing is recorded, which is why an empty name on the command line is
    // refused.
    QString recordPath;
    std::int64_t recordLimitMegabytes = capture::kDefaultRecordLimitMegabytes;
};

// Keeps the later product in range: 1,048,576 megabytes times 1,048,576 bytes is 2 to the power of
// 40, far below the limit of a signed 64-bit integer.
constexpr std::int64_t kMaxRecordLimitMegabytes = 1024 * 1024;
// Megabytes are binary here, so a limit of 200 becomes 209,715,200 bytes.
constexpr std::int64_t kBytesPerMegabyte = 1024 * 1024;

// Declared ahead because RunCommand calls it before its definition. The recorder is null when the
// session is not recorded.
int RunOnDevice(QStringList args, const GlobalOptions& options, const link::DeviceChoice& device,
                capture::SessionRecorder* recorder, QTextStream& in, QTextStream& out,
                QTextStream& err);

int RunCommand(const QStringList& argsIn, QTextStream& in, QTextStream& out, QTextStream& err) {
    // The copy is consumed from the front; when the loop below ends, its first word is the
    // command.
    QStringList args = argsIn;
    GlobalOptions options;
    // The value of an option given as "--name VALUE" or "--name=VALUE".
    const auto valueOf = [&args](const QString& option, QLatin1String name,
                                 QString& value) -> bool {
        // Takes the next word as the value. When the option is the last word there is none to
        // take, so the result is false and the option ends in the unknown option branch.
        if (option == name && !args.isEmpty()) {
            value = args.takeFirst();
            return true;
        }
        // The equals sign is part of the comparison, so "--record-limit=5" is not mistaken for
        // --record. Only the first equals sign separates: "--device=replay:a?speed=2" yields
        // "replay:a?speed=2".
        if (option.startsWith(QString(name) + QLatin1Char('='))) {
            value = option.mid(name.size() + 1);
            return true;
        }
        return false;
    };
    // Stops at the first word without two leading dashes. Options after the command, such as
    // --json, are therefore left for the command to parse.
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString option = args.takeFirst();
        // Returns at once, so words after --help are not looked at and the device text is not
        // checked.
        if (option == QLatin1String("--help")) {
            out << HelpText();
            return kExitOk;
        }
        if (option == QLatin1String("--version")) {
            out << "velmora-cli " << build::kVersion << "\n";
            return kExitOk;
        }
        QString limitText;
        // The loop accepts an option more than once, and the last value given wins.
        if (valueOf(option, QLatin1String("--device"), options.deviceText)) {
            options.deviceGiven = true;
        } else if (valueOf(option, QLatin1String("--record"), options.recordPath)) {
            // Reached with "--record=" or an empty quoted word. Without this check the command
            // would run unrecorded, since an empty path stands for no recording.
            if (options.recordPath.isEmpty()) {
                err << "velmora-cli: --record needs a file name\n";
                return kExitUsage;
            }
        } else if (valueOf(option, QLatin1String("--record-limit"), limitText)) {
            bool number = false;
            // The conversion reports failure for text that is not a whole number and for one too
            // large for 64 bits, so both end in the same message as a value out of range.
            options.recordLimitMegabytes = limitText.toLongLong(&number);
            if (!number || options.recordLimitMegabytes < 1 ||
                options.recordLimitMegabytes > kMaxRecordLimitMegabytes) {
                err << "velmora-cli: --record-limit takes a whole number of megabytes from 1 to "
                    << kMaxRecordLimitMegabytes << "\n";
                return kExitUsage;
            }
        } else {
            err << "unknown option " << option << "\n" << HelpText();
            return kExitUsage;
        }
    }
    if (args.isEmpty()) {
        err << HelpText();
        return kExitUsage;
    }
    QString error;
    // The text is checked for every command, even one that uses no device, so a malformed --device
    // makes "capture show" fail as well.
    const std::optional<link::DeviceChoice> device =
        link::ParseDeviceChoice(options.deviceText, &error);
    if (!device) {
        err << "velmora-cli: " << error << "\n";
        return kExitUsage;
    }
    if (options.recordPath.isEmpty()) {
        return RunOnDevice(args, options, *device, nullptr, in, out, err);
    }
    capture::SessionRecorder recorder;
    // If the recording cannot start, the function returns before the command has run, so nothing
    // happens on the machine that the user expected to have on file.
    if (!recorder.Start(options.recordPath, options.recordLimitMegabytes * kBytesPerMegabyte,
                        &error)) {
        err << "velmora-cli: " << error << "\n";
        return kExitFailed;
    }
    // The sessions that use the recorder live inside this call and are gone when it returns, so
    // Stop comes after their last traffic.
    const int code = RunOnDevice(args, options, *device, &recorder, in, out, err);
    recorder.Stop();
    // A recording that ended early leaves the command's own outcome as it was.
    if (const QString ended = recorder.EndReason(); !ended.isEmpty()) {
        err << "velmora-cli: " << ended << "\n";
    }
    return code;
}

// Tries the command names in turn, and each match returns. The order matters for tuning: its
// capture and autotune subcommands are caught by the recording block, and the rest reach the plain
// branch below it.
int RunOnDevice(QStringList args, const GlobalOptions& options, const link::DeviceChoice& device,
                capture::SessionRecorder* recorder, QTextStream& in, QTextStream& out,
                QTextStream& err) {
    QString error;
    const bool deviceGiven = options.deviceGiven;
    const QString& deviceText = options.deviceText;
    // Relies on RunCommand having refused an empty list.
    const QString command = args.takeFirst();

    if (const LinkSubcommand run = LinkSubcommandNamed(command)) {
        ControllerSession session(recorder);
        if (!session.Connect(device, error)) {
            err << "velmora-cli: " << error << "\n";
            // The exit code is derived from the error text, so the message has to arrive here as
            // Connect left it.
            return ExitCodeForConnectFailure(error);
        }
        return run(session, args, out, err);
    }
    // config and upgrade connect only once they know they need the controller.
    std::unique_ptr<ControllerSession> session;
    // The first call creates the session and connects; once that has succeeded, later calls return
    // the same link. On failure it returns null with the reason in connectError. A command that
    // never calls it, for example because its arguments were wrong, never touches the controller.
    // It captures locals by reference, so it must not be kept beyond this function.
    const LinkProvider connect = [&](QString& connectError) -> link::LinkContext* {
        if (!session) {
            session = std::make_unique<ControllerSession>(recorder);
            if (!session->Connect(device, connectError)) {
                return nullptr;
            }
        }
        return &session->Link();
    };
    if (command == QLatin1String("config")) {
        return RunConfigCommand(args, ConfigCommandIo{in, out, err}, connect);
    }
    if (command == QLatin1String("upgrade")) {
        firmware::ThreadSleeper sleeper;
        return RunUpgradeCommand(args, UpgradeCommandIo{in, out, err, StdoutIsTerminal()},
                                 UpgradeCommandEnv{connect, sleeper});
    }
    // Lists the commands that need to notice Ctrl+C while they run. The subcommand is read with
    // value(0), which gives an empty string when no word follows, where taking the first element
    // would be invalid.
    const bool recording =
        command == QLatin1String("triggers") || command == QLatin1String("zoom") ||
        command == QLatin1String("move") || command == QLatin1String("jog") ||
        command == QLatin1String("cycle") || command == QLatin1String("find-volume") ||
        command == QLatin1String("calibrate-volume") ||
        (command == QLatin1String("tuning") &&
         (args.value(0) == QLatin1String("capture") || args.value(0) == QLatin1String("autotune")));
    if (recording) {
        // Ctrl+C (or SIGTERM) ends a recording or a capture cleanly (the file keeps every whole
        // record taken), stops a conversion (its text file is not written, or its lines
        // printed are whole) and stops every axis while a move is awaited.
        sim::StopSignals stopSignals;
        // Once set, the flag stays set for the rest of the command, so a stop noticed late is
        // still noticed.
        std::atomic<bool> stop{false};
        // The handler only sets the flag. The command sees it at its next poll and can finish its
        // current step and tidy up before it returns.
        QObject::connect(&stopSignals, &sim::StopSignals::Received, &stopSignals,
                         [&stop] { stop.store(true); });
        // A failure is reported but does not end the program: the command still runs, only without
        // this way of being stopped.
        if (!stopSignals.Install()) {
            err << "velmora-cli: " << stopSignals.Error() << "\n";
        }
        // No event loop runs while a command is working, so pending events are handled here before
        // the flag is read. A long command must call this regularly, or Ctrl+C has no effect until
        // it does.
        const auto stopRequested = [&stop] {
            QCoreApplication::processEvents();
            return stop.load();
        };
        if (command == QLatin1String("triggers")) {
            return RunTriggersCommand(
                args, TriggerCommandIo{out, err, stopRequested, StderrIsTerminal()}, connect);
        }
        if (command == QLatin1String("tuning")) {
            return RunTuningCommand(args, TuningCommandIo{in, out, err, SleepMs, stopRequested},
                                    connect);
        }
        if (command == QLatin1String("move")) {
            return RunMoveCommand(args, MoveCommandIo{out, err, SleepMs, stopRequested}, connect);
        }
        // The empty braces fill the member in which cycle passes the settings path, so that
        // SteadyMs lands in the one after it. Jog runs for a stated time and is the only command
        // here that is given a clock.
        if (command == QLatin1String("jog")) {
            return RunJogCommand(
                args, MoveCommandIo{out, err, SleepMs, stopRequested, {}, SteadyMs}, connect);
        }
        // One function serves both names, so the command word is passed along. The lambda captures
        // the session pointer by reference because it is still empty at this point; it may be
        // called only after connect has succeeded.
        if (command == QLatin1String("find-volume") ||
            command == QLatin1String("calibrate-volume")) {
            return RunVolumeCommand(command, args,
                                    VolumeCommandIo{out, err, SleepMs, stopRequested}, connect,
                                    [&session] { return session->ConnectReply(); });
        }
        if (command == QLatin1String("cycle")) {
            return RunCycleCommand(
                args, MoveCommandIo{out, err, SleepMs, stopRequested, config::UserSettingsPath()},
                connect);
        }
        // Only zoom is left here, since the other names in the recording list have returned above.
        // The subcommands accepted by IsZoomMotorCommand go over the controller's link; the rest
        // use the device opened below.
        if (IsZoomMotorCommand(args.value(0))) {
            return RunZoomMotorCommand(args, ZoomMotorIo{out, err, SleepMs, stopRequested}, connect,
                                       [&session] { return session->ConnectReply(); });
        }
        // The zoom device is a USB device of its own, beside the controller.
        std::unique_ptr<link::CPH2DeviceFileInfo> zoom;
        // The device is owned by the variable outside the lambda, so the returned pointer stays
        // valid until RunZoomCommand has returned. A second call would replace the device and
        // leave the earlier pointer dangling.
        const ZoomDeviceProvider openZoom = [&](QString& openError) -> link::CPH2DeviceFileInfo* {
            zoom = std::make_unique<link::CPH2DeviceFileInfo>(
                devices::MakeDeviceBackend(device).backend);
            // Set before the device is opened, so that traffic during the opening can be observed
            // too. The recorder may be null here, when --record was not given.
            zoom->SetTransferObserver(recorder, capture::kZoomDeviceNumber);
            if (!machine::OpenZoomDevice(*zoom)) {
                // The reason is appended after a colon only if the device gave one; otherwise the
                // message ends with the device's name.
                const QString refusal = QString::fromStdString(zoom->LastOpenRefusal());
                openError =
                    QStringLiteral("no zoom device answered on %1%2")
                        .arg(link::DeviceText(device),
                             refusal.isEmpty() ? QString() : QStringLiteral(": ") + refusal);
                return nullptr;
            }
            return zoom.get();
        };
        return RunZoomCommand(args, ZoomCommandIo{out, err, stopRequested, StderrIsTerminal()},
                              openZoom);
    }
    // The commands from here on install no signal handler of their own, and those that take an Io
    // structure are given no stopRequested.
    if (command == QLatin1String("sync")) {
        return RunSyncCommand(args, out, err, connect);
    }
    // Reached by the tuning subcommands other than capture and autotune, and by tuning without a
    // subcommand.
    if (command == QLatin1String("tuning")) {
        return RunTuningCommand(args, TuningCommandIo{in, out, err, SleepMs}, connect);
    }
    if (command == QLatin1String("faults")) {
        return RunFaultsCommand(args, out, err, connect);
    }
    if (command == QLatin1String("param")) {
        return RunParamCommand(args, out, err, connect);
    }
    if (command == QLatin1String("stop")) {
        return RunStopCommand(args, MoveCommandIo{out, err, SleepMs}, connect);
    }
    // Neither command is handed a stop check, unlike find-volume and calibrate-volume, which go
    // through the same function above.
    if (command == QLatin1String("volume") || command == QLatin1String("index-counts")) {
        return RunVolumeCommand(command, args, VolumeCommandIo{out, err, SleepMs}, connect,
                                [&session] { return session->ConnectReply(); });
    }
    if (command == QLatin1String("mode")) {
        return RunModeCommand(args, out, err, connect);
    }
    if (command == QLatin1String("lights")) {
        return RunLightsCommand(args, out, err, connect);
    }
    if (command == QLatin1String("platen")) {
        // The pause between two looks at the platen is fixed at 100 ms, so waiting for it does not
        // flood the link with requests.
        const auto pause = [] { QThread::msleep(100); };
        return RunPlatenCommand(args, PlatenCommandIo{out, err, pause}, connect);
    }
    // This command, completion and models are given neither the connect function nor the device,
    // so they work with no controller attached.
    if (command == QLatin1String("capture")) {
        return RunCaptureCommand(args, out, err);
    }
    if (command == QLatin1String("completion")) {
        return RunCompletionCommand(args, out, err);
    }
    if (command == QLatin1String("models")) {
        return RunModelsCommand(args, out, err);
    }
    if (command == QLatin1String("pkg")) {
        // Opens a session of its own for the target it is given, apart from the one behind
        // connect, because the package command may name a different device. The session ends with
        // the call, so the versions are returned by value.
        const InstalledVersionsReader read = [](const QString& target, QString& readError) {
            const std::optional<link::DeviceChoice> targetDevice =
                link::ParseDeviceChoice(target, &readError);
            ControllerSession inspected;
            // The device is tested first, so it is not dereferenced when the text could not be
            // parsed. In both cases the reason is already in readError.
            if (!targetDevice || !inspected.Connect(*targetDevice, readError)) {
                // The type is spelled out because a lambda's return statements must agree on one
                // type; a bare std::nullopt would not match the other return.
                return std::optional<firmware::InstalledVersions>();
            }
            return firmware::ReadInstalledVersions(inspected.Link(), readError);
        };
        // pkg inspect compares with the controller named before the command too.
        return RunPkgCommand(args, out, err, read,
                             deviceGiven ? std::optional(deviceText) : std::nullopt);
    }
    // Reached when no name matched. No session has been opened by then, so a mistyped command does
    // nothing to the machine.
    err << "unknown command " << command << "\n" << HelpText();
    return kExitUsage;
}
} // namespace

// RunCommand is evaluated as an argument, so the command has finished before FinishOutput looks at
// the streams. The code returned is the one FinishOutput decides on, given the command's own.
int RunCli(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err) {
    // Whatever a command printed must have reached its output whole.
    return FinishOutput(out, err, RunCommand(args, in, out, err));
}

} // namespace velmora::cli
