#pragma once

// velmora-cli's front: global options (--device, --help, --version), the choice of subcommand
// and the exit codes every subcommand shares.

#include <QStringList>
#include <QTextStream>

namespace velmora::cli {

// args without the program name. Returns the process exit code (ExitCodes.h).
int RunCli(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err);

QString HelpText();

} // namespace velmora::cli
