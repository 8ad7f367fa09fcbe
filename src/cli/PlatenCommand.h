#pragma once

// velmora-cli's platen subcommand:
//   platen show                     the platen's tuning record, status and faults
//   platen open|close|backoff       moves the platen; with --wait, until it has settled
//                                   (a fault, or no settling within --limit seconds, fails)
//   platen tuning get|set|load|save the tuning record's fields (cli/PlatenTuningCommand.h)

#include "cli/ConfigCommand.h"

#include <QStringList>
#include <QTextStream>
#include <functional>

namespace velmora::cli {

struct PlatenCommandIo {
    QTextStream& out;
    QTextStream& err;
    // Lets machine time pass between two status reads of --wait (a short sleep).
    std::function<void()> pause;
    // Statuses --wait reads per second of --limit (one per pause).
    int statusesPerSecond = 10;
};

// args are the words after "platen". Returns an exit code of ExitCodes.h.
int RunPlatenCommand(const QStringList& args, const PlatenCommandIo& io,
                     const LinkProvider& connect);

} // namespace velmora::cli
