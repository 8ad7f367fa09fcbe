#pragma once

// velmora-cli's param subcommand: single fields of the define, tuning and accessory blocks by
// their block names (the names of the settings grid's table and the change report):
//   param list                       every field: name, unit, type and the value on each axis
//                                    (one value for a field of the whole machine)
//   param get [--axis X] NAME...     "NAME=VALUE" lines (with --axis, or for a field of the
//                                    whole machine) or "X.NAME=VALUE" lines, one per axis
//   param set [--axis X] NAME=VALUE...
//                                    the values written as tuning set writes them (the blocks
//                                    read, the fields changed, each changed block written) and
//                                    read back; a value outside its field type's range (or one
//                                    no loop runs with) is refused before anything is sent

#include "cli/ConfigCommand.h"

#include <QStringList>
#include <QTextStream>

namespace velmora::cli {

// args are the words after "param". Returns an exit code of ExitCodes.h.
int RunParamCommand(const QStringList& args, QTextStream& out, QTextStream& err,
                    const LinkProvider& connect);

} // namespace velmora::cli
