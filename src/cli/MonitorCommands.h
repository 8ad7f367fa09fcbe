#pragma once

// The velmora-cli subcommands that talk to a connected controller:
//   status [--json]                         the machine status once, with the Testing view's
//                                            thermometers, probe interface and last trigger
//   watch [--period MS] [--count N] [--json] a status line every period (default 500 ms)
//   temps [--json]                           the four thermometers
//   log [--follow] [--raw]                   the controller's log text (escape sequences
//                                            and control characters removed unless --raw)
//   versions                                 firmware versions, boards and light modules

#include "cli/ControllerSession.h"

#include <QStringList>
#include <QTextStream>

namespace velmora::cli {

// args are the words after the subcommand's name. Each returns an exit code of ExitCodes.h.
int RunStatus(ControllerSession& session, const QStringList& args, QTextStream& out,
              QTextStream& err);
int RunWatch(ControllerSession& session, const QStringList& args, QTextStream& out,
             QTextStream& err);
int RunLog(ControllerSession& session, const QStringList& args, QTextStream& out, QTextStream& err);
int RunTemps(ControllerSession& session, const QStringList& args, QTextStream& out,
             QTextStream& err);
int RunVersions(ControllerSession& session, const QStringList& args, QTextStream& out,
                QTextStream& err);

} // namespace velmora::cli
