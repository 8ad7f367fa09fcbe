#pragma once

// velmora-cli's volume subcommands, through the desktop program's controller model and state:
//   volume [--json]      the volume limits and leads as the Volume Data dialog shows them
//   index-counts --axis X|Y|Z [--json]
//                        the encoder counts last seen at the axis's index pulse, oldest first,
//                        as the Check Index Count dialog draws them
//   find-volume [--yes] [--wait]
//   calibrate-volume [--yes] [--wait]
//                        the Tools menu's routines; without --yes the menu's question is printed
//                        and nothing is sent. --wait follows the routine in the status records
//                        until they tell its result, as the status bar does.

#include "cli/ConfigCommand.h"
#include "cli/ModelLink.h"

#include <QStringList>
#include <QTextStream>
#include <functional>

namespace velmora::cli {

struct VolumeCommandIo {
    QTextStream& out;
    QTextStream& err;
    // Waits ms milliseconds between two status reads of --wait (the controller's time moves on).
    std::function<void(int ms)> wait;
    // Asked between reads of --wait: true stops every axis and ends the command; may be empty.
    std::function<bool()> stopRequested = {};
};

// command: "volume", "index-counts", "find-volume" or "calibrate-volume"; args the words after
// it. Returns an exit code of ExitCodes.h.
int RunVolumeCommand(const QString& command, const QStringList& args, const VolumeCommandIo& io,
                     const LinkProvider& connect, const ConnectReplySource& connectReply);

} // namespace velmora::cli
