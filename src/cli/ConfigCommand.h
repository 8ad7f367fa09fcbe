#pragma once

// velmora-cli config: the controller's configuration and configuration files.
//   config save FILE            reads the controller's blocks and writes FILE
//   config load FILE [--yes]    shows what FILE would change, asks, writes it, checks it took
//   config diff A B             the change report from A to B (exit 0 same, 1 different)
//   config convert IN OUT       .configxml <-> .spiheader
//   config show FILE            every field of FILE

#include "link/LinkContext.h"

#include <QStringList>
#include <QTextStream>
#include <functional>

namespace velmora::cli {

// Gives the connected controller link named by --device, or null with a message in error.
using LinkProvider = std::function<link::LinkContext*(QString& error)>;

struct ConfigCommandIo {
    QTextStream& in; // answers to "Proceed?"
    QTextStream& out;
    QTextStream& err;
};

// Waits for the user's answer after a question printed on out: true for "y" or "yes" (any case);
// anything else, or the end of the input, is no.
bool ConfirmOnTerminal(QTextStream& in, QTextStream& out);

// args are the words after "config". Returns the exit code: 0 done, 1 failed (or, for diff,
// files differ), 2 bad usage or unreadable input.
int RunConfigCommand(const QStringList& args, ConfigCommandIo io, const LinkProvider& connect);

} // namespace velmora::cli
