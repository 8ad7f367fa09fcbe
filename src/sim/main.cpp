// velmora-sim: the simulated RE2 controller and zoom device for tools in other processes.
#include "sim/ControlCommands.h"
#include "sim/SimBackend.h"
#include "sim/SimServer.h"
#include "sim/StopSignals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QMetaObject>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <velmora/BuildSettings.h>

namespace {

constexpr const char* kDescription =
    "Simulated RE2 controller and zoom-lens device. Tools reach it with\n"
    "  velmora-cli --device tcp://127.0.0.1:PORT ...   (or --device unix:NAME)\n"
    "The framing is described in docs/simulator.md. Commands on standard input drive the\n"
    "machine and the fault injector, one per line. The end of standard input leaves it serving;\n"
    "it stops on SIGINT, SIGTERM or the command quit.\n\n";

void Print(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

// Runs on the event loop's thread: says why the program stops, then leaves the loop. The
// server's sockets close as main unwinds.
void Stop(const QString& why) {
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
    parser.addOption(listen);
    parser.addOption(seed);
    parser.process(app);

    bool seedOk = false;
    const uint seedValue = parser.value(seed).toUInt(&seedOk);
    if (!seedOk) {
        std::cerr << "velmora-sim: --seed takes an unsigned number\n";
        return 2;
    }
    const auto machine = velmora::sim::MakeRealTimeMachine(seedValue);
    velmora::sim::SimServer server(machine);
    server.SetNoticeSink([](const QString& text) { Print(text.toStdString() + "\n"); });
    if (!server.Listen(parser.value(listen))) {
        std::cerr << "velmora-sim: " << server.Error().toStdString() << "\n";
        return 1;
    }
    Print("velmora-sim listening on " + server.Address().toStdString() + "\n");

    velmora::sim::StopSignals stopSignals;
    if (!stopSignals.Install()) {
        std::cerr << "velmora-sim: " << stopSignals.Error().toStdString() << "\n";
        return 1;
    }
    QObject::connect(&stopSignals, &velmora::sim::StopSignals::Received,
                     [](const QString& name) { Stop(QStringLiteral("received ") + name); });

    // Standard input is read on a thread of its own; each line runs on the event loop's thread.
    // Its end (a script's "&", a service manager, a container) leaves the simulator serving.
    std::thread input([&app, machine] {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (line == "quit" || line == "exit") {
                QMetaObject::invokeMethod(&app, [line] {
                    Stop(QString::fromStdString(line) + QStringLiteral(" command"));
                });
                return;
            }
            QMetaObject::invokeMethod(&app, [machine, line] {
                const velmora::sim::ControlResult r =
                    velmora::sim::RunControlCommand(*machine, line);
                if (!r.message.empty()) {
                    Print((r.ok ? "" : "error: ") + r.message +
                          (r.message.back() == '\n' ? "" : "\n"));
                }
            });
        }
    });
    input.detach(); // a blocking read of standard input cannot be interrupted portably
    return QCoreApplication::exec();
}
