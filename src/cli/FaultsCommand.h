#pragma once

// velmora-cli's faults subcommand:
//   faults [--json]   the machine state, the e-stops and each axis's fault and limit
//   faults clear      clears the axis faults as Tools > Clear All Fault does: refused, with the
//                     desktop program's reason, while an e-stop is activated; then the faults
//                     as they are after clearing (exit 1 when one remains)

#include "cli/ConfigCommand.h"

#include <QStringList>
#include <QTextStream>

namespace velmora::cli {

// args are the words after "faults". Returns an exit code of ExitCodes.h.
int RunFaultsCommand(const QStringList& args, QTextStream& out, QTextStream& err,
                     const LinkProvider& connect);

} // namespace velmora::cli
