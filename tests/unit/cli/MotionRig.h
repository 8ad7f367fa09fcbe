#pragma once

// The machine commands of velmora-cli (faults, move, stop, jog, cycle, mode and the volume
// commands) run against one simulated machine on machine time the test steps: each wait of a
// command advances the clock.

#include "cli/CycleCommand.h"
#include "cli/FaultsCommand.h"
#include "cli/JogCommand.h"
#include "cli/ModeCommand.h"
#include "cli/MoveCommands.h"
#include "cli/VolumeCommands.h"
#include "config/ParameterCommands.h"
#include "sim/ControlCommands.h"
#include "unit/machine/triggers/SimController.h"

#include <QTextStream>
#include <chrono>
#include <functional>
#include <optional>

namespace velmora::cli::test {

using namespace std::chrono_literals;

struct Outcome {
    int code = 0;
    QString out;
    QString err;
};

// One simulated machine, connected and past its initialization.
class Rig {
public:
    Rig() {
        EXPECT_TRUE(controller_.Connect());
        clock_->Advance(sim::Controller::kInitializationTime + 10ms);
    }

    // command: "faults", "move", "stop", "jog", "cycle", "mode", or a volume command.
    Outcome Run(const QString& command, const QStringList& args, bool connected = true) {
        return RunWith(
            [&](const MoveCommandIo& io, const LinkProvider& connect,
                const ConnectReplySource& connectReply) {
                const VolumeCommandIo volumeIo{io.out, io.err, io.wait, io.stopRequested};
                if (command == QLatin1String("faults")) {
                    return RunFaultsCommand(args, io.out, io.err, connect);
                }
                if (command == QLatin1String("move")) {
                    return RunMoveCommand(args, io, connect);
                }
                if (command == QLatin1String("jog")) {
                    return RunJogCommand(args, io, connect);
                }
                if (command == QLatin1String("cycle")) {
                    return RunCycleCommand(args, io, connect);
                }
                if (command == QLatin1String("mode")) {
                    return RunModeCommand(args, io.out, io.err, connect);
                }
                if (command == QLatin1String("volume") ||
                    command == QLatin1String("index-counts") ||
                    command.endsWith(QLatin1String("-volume"))) {
                    return RunVolumeCommand(command, args, volumeIo, connect, connectReply);
                }
                return RunStopCommand(args, io, connect);
            },
            connected);
    }

    // Any command: it is given the streams, the waits on machine time and the stop request
    // (io), the link (none when not connected) and the connect reply.
    using Runner = std::function<int(const MoveCommandIo& io, const LinkProvider& connect,
                                     const ConnectReplySource& connectReply)>;
    Outcome RunWith(const Runner& command, bool connected = true) {
        Outcome run;
        QTextStream out(&run.out);
        QTextStream err(&run.err);
        const LinkProvider connect = [this, connected](QString& error) -> link::LinkContext* {
            if (!connected) {
                error = QStringLiteral("no controller answered on usb");
                return nullptr;
            }
            return &controller_.Link();
        };
        const std::chrono::nanoseconds start = clock_->Now();
        const auto stop = [this, start] {
            return stopAfter && clock_->Now() - start >= *stopAfter;
        };
        const MoveCommandIo io{
            out,
            err,
            [&](int ms) {
                clock_->Advance(std::chrono::milliseconds(ms));
                if (onWait) {
                    onWait(clock_->Now() - start);
                }
            },
            stop,
            settingsPath,
            [this] {
                return std::chrono::duration_cast<std::chrono::milliseconds>(clock_->Now()).count();
            }};
        run.code = command(io, connect, [this] { return controller_.ConnectReply(); });
        out.flush();
        err.flush();
        return run;
    }

    void Control(const char* line) {
        ASSERT_TRUE(sim::RunControlCommand(*machine_, line).ok) << line;
    }

    link::MachineStatus Status() {
        std::array<std::uint8_t, link::kLongReplySize> reply{};
        EXPECT_TRUE(link::CMD_READ_STATUS(controller_.Link(), reply));
        return link::DecodeMachineStatus(reply);
    }

    double PositionMm(std::size_t axis) {
        config::AxisDefineSet define{};
        EXPECT_TRUE(config::ReadDefineSet(controller_.Link(), define));
        return link::CountsToMm(Status().positionCounts[axis], define[axis].uiLinearResolution);
    }

    void Advance(std::chrono::nanoseconds step) { clock_->Advance(step); }
    link::LinkContext& Link() { return controller_.Link(); }

    // Told the time since the command started after each wait step.
    std::function<void(std::chrono::nanoseconds sinceStart)> onWait;
    // A stop request comes this long after the command started.
    std::optional<std::chrono::nanoseconds> stopAfter;
    // The settings file the cycle command's log folder is read from.
    QString settingsPath;

private:
    std::shared_ptr<sim::SteppedClock> clock_ = std::make_shared<sim::SteppedClock>();
    std::shared_ptr<sim::SimulatedMachine> machine_ =
        std::make_shared<sim::SimulatedMachine>(clock_);
    machine::test::SimController controller_{machine_};
};

} // namespace velmora::cli::test
