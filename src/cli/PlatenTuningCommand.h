#pragma once

// velmora-cli's platen tuning subcommands, through the Platen Tuning dialog's rules
// (machine::PlatenTuningPresenter):
//   platen tuning get [--json]     the fourteen fields of the platen's tuning record
//   platen tuning set NAME=VALUE... the record read, the fields named changed, written whole
//                                  (stamped with the time) and read back; a value that does not
//                                  fit its field refuses the whole write
//   platen tuning load             Load Params: the record read again from the controller
//   platen tuning save             Save Params: the record written back as read
// NAME is a field's title without blanks, in any case: ClosingNearLimit, OpeningRapid,
// Acceleration, CurrentLimit, ...

#include "cli/ConfigCommand.h"

#include <QStringList>
#include <QTextStream>

namespace velmora::cli {

// args are the words after "platen tuning". Returns an exit code of ExitCodes.h.
int RunPlatenTuningCommand(const QStringList& args, QTextStream& out, QTextStream& err,
                           const LinkProvider& connect);

} // namespace velmora::cli
