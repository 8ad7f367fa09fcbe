#pragma once

// velmora-cli's jog subcommand:
//   jog --axis X|Y|Z --velocity MM/S --for SECONDS [--trip expected|unexpected] --yes
//                      jogs one axis at the velocity (negative: towards the lower end) for the
//                      time given, then stops it. The velocity is held to the fastest the
//                      desktop program's joystick jogs the axis. A stop request (Ctrl+C,
//                      SIGTERM), an e-stop or a fault ends the jog early: every axis is stopped
//                      and the command exits 1 with the reason.

#include "cli/ConfigCommand.h"
#include "cli/MoveCommands.h"

#include <QStringList>

namespace velmora::cli {

// args are the words after "jog". Returns an exit code of ExitCodes.h.
int RunJogCommand(const QStringList& args, const MoveCommandIo& io, const LinkProvider& connect);

} // namespace velmora::cli
