#pragma once

// velmora-cli's lights subcommand:
//   lights list                                the light modules on SPI channels 0 to 3
//   lights set --spi N --value V [--channel K]... the channels K (1-based; all when none is
//                                              given) of module N to V, the others to its
//                                              lowest value
//   lights off [--spi N]                       every channel of module N (of every module) to
//                                              its lowest value
//   lights diagnose [--json] [--camera NAME]...
//                                              Tools > Light Diagnostics: whether each SPI
//                                              channel carries the light it should, a known
//                                              light whose colour suits the cameras named
//                                              (the PC's video inputs; none when not given);
//                                              exit 1 when a light fails
//   lights cycle on|off                        Tools > Light Cycle Test Enable / Disable
// Setting is fire-and-forget on the link: the controller does not answer it, so "sent" is all
// the command can say; the module is read first, so a value out of its range or a missing
// module is refused before anything is sent.

#include "cli/ConfigCommand.h"

#include <QStringList>
#include <QTextStream>

namespace velmora::cli {

// args are the words after "lights"; returns an exit code of ExitCodes.h.
int RunLightsCommand(const QStringList& args, QTextStream& out, QTextStream& err,
                     const LinkProvider& connect);

} // namespace velmora::cli
