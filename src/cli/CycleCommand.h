#pragma once

// velmora-cli's cycle subcommand:
//   cycle --axis X|Y|Z --between P1,P2 [--count N] [--log] [--trip expected|unexpected] --yes
//                      moves one axis back and forth between two positions (mm) as the Testing
//                      view's XYZ-Grouped panel cycles it with only that axis enabled: first to
//                      P2, then to P1, and so on, at the axis's default velocity, acceleration
//                      and jerk. With --count, until the axis is back at P1 after N cycles;
//                      without, until a stop request (Ctrl+C, SIGTERM), which stops every axis.
//                      --log counts the cycles into the counter file and the daily cycle log of
//                      the desktop program's log folder, as its "Log cycle count" box does. An
//                      e-stop, a fault or a refused move ends the cycle: exit 1 with the reason.

#include "cli/ConfigCommand.h"
#include "cli/MoveCommands.h"

#include <QStringList>

namespace velmora::cli {

// args are the words after "cycle". Returns an exit code of ExitCodes.h.
int RunCycleCommand(const QStringList& args, const MoveCommandIo& io, const LinkProvider& connect);

} // namespace velmora::cli
