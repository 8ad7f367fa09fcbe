// velmora-sim: the simulated RE2 controller and zoom device for tools in other processes.
#include "link/ThreadHandOff.h"
#include "sim/ControlCommands.h"
#include "sim/LineOutput.h"
#include "sim/SimBackend.h"
#include "sim/SimServer.h"
#include "sim/StopSignals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <csignal>
#include <iostream>
#include <string>
#include <thread>
#include <unistd.h>
#include <velmora/BuildSettings.h>

namespace {

constexpr const char* kDescription =
    "Simulated RE2 controller and zoom-lens device. Tools reach it with\n"
    "  velmora-cli --device tcp://127.0.0.1:PORT ...   (or --device unix:NAME)\n"
    "The framing is described in docs/simulator.md. Commands on standard input drive the\n"
    "machine and the fault injector, one per line. The end of standard input leaves it serving;\n"
    "it stops on SIGINT, SIGTERM or the command quit.\n\n";

// Runs on the event loop's thread: says why the program stops (and how many lines standard
// output did not take), then leaves the loop. The server's sockets close as main unwinds.
void Stop(const QString& why, const velmora::sim::LineOutput& output) {
    if (output.Dropped() > 0) {
        std::cerr << "velmora-sim: " << output.Dropped()
                  << " line(s) of output were dropped: the output was not read\n";
    }
    std::cerr << "velmora-sim: stopping: " << why.toStdString() << "\n";
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora-sim"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(velmora::build::kVersion));

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(kDescription) +
                                     QString::fromStdString(velmora::sim::ControlCommandHelp()));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption listen(
        QStringList{QStringLiteral("l"), QStringLiteral("listen")},
        QStringLiteral("Where to listen: tcp://127.0.0.1:PORT (0 picks a free port) or unix:NAME."),
        QStringLiteral("address"), QStringLiteral("tcp://127.0.0.1:7420"));
    const QCommandLineOption seed(QStringList{QStringLiteral("s"), QStringLiteral("seed")},
                                  QStringLiteral("Seed of the machine's random choices."),
                                  QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption plantSeed(
        QStringLiteral("plant-seed"),
        QStringLiteral(
            "Draw every axis's mechanics at random from this seed (as the control command "
            "plant seed N; mass 0.5-3, stiffness 0.3-3, friction 0.3-3, damping 0.5-2 "
            "times the factory's)."),
        QStringLiteral("n"));
    parser.addOption(listen);
    parser.addOption(seed);
    parser.addOption(plantSeed);
    parser.process(app);

    bool seedOk = false;
    const uint seedValue = parser.value(seed).toUInt(&seedOk);
    if (!seedOk) {
        std::cerr << "velmora-sim: --seed takes an unsigned number\n";
        return 2;
    }
    bool plantSeedOk = true;
    const uint plantSeedValue =
        parser.isSet(plantSeed) ? parser.value(plantSeed).toUInt(&plantSeedOk) : 0U;
    if (!plantSeedOk) {
        std::cerr << "velmora-sim: --plant-seed takes an unsigned number\n";
        return 2;
    }
    // Standard output is for the operator; a pipe nobody reads, or one whose reader has gone,
    // must never stop the service: lines it cannot take are dropped (LineOutput), and a write
    // to a closed pipe fails instead of ending the program.
    std::signal(SIGPIPE, SIG_IGN);
    velmora::sim::LineOutput output(STDOUT_FILENO);

    const auto machine = velmora::sim::MakeRealTimeMachine(seedValue);
    if (parser.isSet(plantSeed)) {
        output.Write(velmora::sim::RunControlCommand(*machine,
                                                     "plant seed " + std::to_string(plantSeedValue))
                         .message);
    }
    velmora::sim::SimServer server(machine);
    server.SetNoticeSink([&output](const QString& text) { output.Write(text.toStdString()); });
    if (!server.Listen(parser.value(listen))) {
        std::cerr << "velmora-sim: " << server.Error().toStdString() << "\n";
        return 1;
    }
    output.Write("velmora-sim listening on " + server.Address().toStdString());

    velmora::sim::StopSignals stopSignals;
    if (!stopSignals.Install()) {
        std::cerr << "velmora-sim: " << stopSignals.Error().toStdString() << "\n";
        return 1;
    }
    QObject::connect(
        &stopSignals, &velmora::sim::StopSignals::Received,
        [&output](const QString& name) { Stop(QStringLiteral("received ") + name, output); });

    // Standard input is read on a thread of its own; each line runs on the event loop's thread
    // through a queue whose hand-off the thread sanitizer sees. Its end (a script's "&", a
    // service manager, a container) leaves the simulator serving. The output is used on the
    // event loop's thread only.
    auto* calls = new velmora::link::QueuedCalls(&app);
    std::thread input([calls, &output, machine] {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (line == "quit" || line == "exit") {
                calls->Post([line, &output] {
                    Stop(QString::fromStdString(line) + QStringLiteral(" command"), output);
                });
                return;
            }
            calls->Post([machine, line, &output] {
                const velmora::sim::ControlResult r =
                    velmora::sim::RunControlCommand(*machine, line);
                if (!r.message.empty()) {
                    output.Write((r.ok ? "" : "error: ") + r.message);
                }
            });
        }
    });
    input.detach(); // a blocking read of standard input cannot be interrupted portably
    return QCoreApplication::exec();
}
