#pragma once

// velmora-cli's mode subcommand:
//   mode --axis X|Y|Z position|velocity [--axis X|Y|Z position|velocity]...
//                      sets the axes' control modes as the axis panels' Control Mode
//                      drop-downs do. The controller takes the three modes together: an axis
//                      not named is set to position mode, as the desktop program's panels hold
//                      it until their drop-down changes.

#include "cli/ConfigCommand.h"

#include <QStringList>
#include <QTextStream>

namespace velmora::cli {

// args are the words after "mode". Returns an exit code of ExitCodes.h.
int RunModeCommand(const QStringList& args, QTextStream& out, QTextStream& err,
                   const LinkProvider& connect);

} // namespace velmora::cli
