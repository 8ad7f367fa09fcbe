#pragma once

// velmora-cli's move and stop subcommands, sent as the Testing view's axis panels send them
// (machine::AxisMotion), with the probe trip mode left at "Ignore" unless --trip names another:
//   move --axis X|Y|Z --to MM [--velocity V] [--accel A] [--jerk J]
//        [--profile s-curve|trapezoidal] [--wait] [--trip expected|unexpected] --yes
//                      moves one axis; what is not given is the axis's default as the panel
//                      takes it (the define block's speed, acceleration and jerk limits). With
//                      --wait, until the axis settled, then the step-response figures; a stop
//                      request (Ctrl+C, SIGTERM) stops every axis first
//   stop [--axis X|Y|Z]  stops one axis, or every axis

#include "cli/ConfigCommand.h"

#include <QStringList>
#include <QTextStream>
#include <cstdint>
#include <functional>

namespace velmora::cli {

struct MoveCommandIo {
    QTextStream& out;
    QTextStream& err;
    // Waits ms milliseconds between two reads of --wait (the controller's time moves on).
    std::function<void(int ms)> wait;
    // Asked between reads of --wait: true stops every axis and ends the command; may be empty.
    std::function<bool()> stopRequested = {};
    // The desktop program's settings file: cycle --log writes into its log folder. Empty: the
    // default log folder.
    QString settingsPath = {};
    // A monotonic clock in milliseconds, by which a jog lasts its time however long the reads
    // between the waits take. Empty: the waits alone are counted.
    std::function<std::int64_t()> nowMs = {};
};

// args are the words after "move" / "stop". Return an exit code of ExitCodes.h.
int RunMoveCommand(const QStringList& args, const MoveCommandIo& io, const LinkProvider& connect);
int RunStopCommand(const QStringList& args, const MoveCommandIo& io, const LinkProvider& connect);

} // namespace velmora::cli
