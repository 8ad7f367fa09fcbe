#pragma once

// velmora-cli's zoom subcommands:
//   zoom log [--seconds N] -o FILE     the zoom device's full-rate telemetry (one 96-byte frame
//                                      a millisecond) into a new FILE until N seconds passed or
//                                      Ctrl+C
//   zoom show FILE [--format tsv|csv]  a zoom log's eight signals as text, one line a sample,
//                                      read a piece at a time

#include <QStringList>
#include <QTextStream>
#include <functional>

namespace velmora::link {
class CPH2DeviceFileInfo;
}

namespace velmora::cli {

// Gives the zoom device named by --device, open, or null with a message in error.
using ZoomDeviceProvider = std::function<link::CPH2DeviceFileInfo*(QString& error)>;

struct ZoomCommandIo {
    QTextStream& out;
    QTextStream& err;
    // Asked between the log command's waits and the show command's pieces; true ends the log
    // or the text (Ctrl+C).
    std::function<bool()> stopRequested;
    // The show command shows its progress on err (a terminal).
    bool errIsTerminal = false;
};

// args are the words after "zoom". Returns an exit code of ExitCodes.h.
int RunZoomCommand(const QStringList& args, const ZoomCommandIo& io,
                   const ZoomDeviceProvider& open);

} // namespace velmora::cli
