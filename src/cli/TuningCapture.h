#pragma once

// velmora-cli tuning capture: one axis's live servo records into a file in the columns of the
// Tuning view's Save Data, with an optional move out and back whose legs are measured. A capture
// that ends before it is complete (a refused move, a failed or empty read, an axis fault, Ctrl+C
// or SIGTERM) says why and when, keeps what it took, and ends with exit code 1.

#include "cli/TuningCommands.h"

namespace velmora::cli {

// args are the words after "tuning capture". Returns an exit code of ExitCodes.h.
int RunTuningCapture(const QStringList& args, const TuningCommandIo& io,
                     const LinkProvider& connect);

} // namespace velmora::cli
