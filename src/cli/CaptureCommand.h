#pragma once

// velmora-cli capture: a recorded session (a Velmora recording or a usbmon capture) read
// without a controller:
//   capture show FILE [--json]          one line per exchange: time, command, result
//   capture stats FILE                  exchanges per command, refusals, losses, gaps, latency
//   capture export FILE --what status|tuning [--axis X|Y|Z] -o FILE.csv
//                                       the decoded status or feedback records as CSV

#include <QStringList>
#include <QTextStream>

namespace velmora::cli {

// args are the words after "capture". Returns an exit code of ExitCodes.h.
int RunCaptureCommand(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace velmora::cli
