#pragma once

// Standard output taken whole or the command fails: velmora-cli ends every command through
// FinishOutput, the one place that reports a lost output, and a command that prints a lot asks
// OutputFailed as it goes and stops early (with kExitFailed), so data printed into a full disk
// or a failing device is never reported as done.

#include <QTextStream>

namespace velmora::cli {

// True once a write or flush of out has failed.
bool OutputFailed(const QTextStream& out);

// Flushes out. When anything written to it was lost, says so on err ("velmora-cli: the output
// could not be written: No space left on device") and returns kExitFailed, or code when that
// already reports a failure; code otherwise.
int FinishOutput(QTextStream& out, QTextStream& err, int code);

} // namespace velmora::cli
