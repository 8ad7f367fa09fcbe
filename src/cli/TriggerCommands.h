#pragma once

// velmora-cli's trigger and synchronization subcommands:
//   triggers record [--seconds N] -o FILE   the controller's trigger records into a new FILE
//                                           until N seconds passed or Ctrl+C
//   triggers convert FILE [--input1 NAME] [--input2 NAME] [--force]
//                                           FILE as text beside it (FILE with ".txt"); an
//                                           existing text file is replaced only with --force
//   triggers clear-count                    the controller's trigger count set to 0
//   sync show                               the controller's synchronization settings
//   sync apply [options]                    settings built from the options, or the
//                                           controller's own, applied
//   sync disable                            the controller's settings with the disable action

#include "cli/ConfigCommand.h"

#include <QStringList>
#include <QTextStream>
#include <functional>

namespace velmora::cli {

struct TriggerCommandIo {
    QTextStream& out;
    QTextStream& err;
    // Asked between the record command's waits and the conversion's pieces; true ends the
    // recording or stops the conversion (Ctrl+C).
    std::function<bool()> stopRequested;
    // The conversion shows its progress on err (a terminal).
    bool errIsTerminal = false;
};

// args are the words after "triggers" / "sync". Each returns an exit code of ExitCodes.h.
int RunTriggersCommand(const QStringList& args, const TriggerCommandIo& io,
                       const LinkProvider& connect);
int RunSyncCommand(const QStringList& args, QTextStream& out, QTextStream& err,
                   const LinkProvider& connect);

} // namespace velmora::cli
