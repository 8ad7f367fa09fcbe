#pragma once

// velmora-cli models: the machine models of the catalogue and their built-in configurations.
//   models list                 one model name per line, in the machine list's order
//   models export NAME FILE     writes NAME's built-in configuration (.configxml) to FILE

#include <QStringList>
#include <QTextStream>

namespace velmora::cli {

// args are the words after "models". Returns the process exit code (cli/ExitCodes.h).
int RunModelsCommand(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace velmora::cli
