#include "cli/ZoomCommands.h"

#include "cli/ExitCodes.h"
#include "cli/RecordingRun.h"
#include "machine/zoomlog/ZoomLogReader.h"
#include "machine/zoomlog/ZoomLogText.h"
#include "machine/zoomlog/ZoomLogger.h"

#include <optional>

namespace velmora::cli {
namespace {

const char* const kLogUsage = "usage: zoom log [--seconds N (1 or more)] -o FILE\n";
const char* const kShowUsage = "usage: zoom show FILE [--format tsv|csv]\n";

int RunLog(const QStringList& args, const ZoomCommandIo& io, const ZoomDeviceProvider& open) {
    const std::optional<RecordingRequest> request = ParseRecordingRequest(args);
    if (!request) {
        io.err << kLogUsage;
        return kExitUsage;
    }
    const QString& output = request->output;
    QString error;
    link::CPH2DeviceFileInfo* device = open(error);
    if (device == nullptr) {
        io.err << "velmora-cli: " << error << "\n";
        return ExitCodeForConnectFailure(error);
    }
    machine::ZoomLogger logger(machine::ReadZoomTelemetryFrom(*device));
    logger.SetLoggingWanted(true);
    if (!logger.StartFile(output, error)) {
        io.err << error << "\n";
        return kExitFailed;
    }
    io.err << "Logging the zoom device to " << output
           << (request->seconds ? QStringLiteral(" for %1 s").arg(*request->seconds) : QString())
           << "; Ctrl+C stops.\n";
    io.err.flush();
    WaitWhileRecording(
        *request, [&logger] { return logger.WriteFailed(); }, io.stopRequested);
    // Frames are written whole, one per tick: stopping between ticks keeps every frame.
    logger.Stop();
    io.out << logger.FramesWritten() << " zoom frames written to " << output << "\n";
    if (logger.FailedTransfers() > 0 || logger.ShortReplies() > 0) {
        io.err << logger.FailedTransfers() + logger.ShortReplies()
               << " frames were lost (the zoom device did not answer in full)\n";
    }
    if (logger.MissedTicks() > 0) {
        io.err << logger.MissedTicks()
               << " milliseconds passed without a frame (the computer was too busy)\n";
    }
    if (logger.WriteFailed()) {
        io.err << "the file stopped taking frames; it holds every whole frame written\n";
        return kExitFailed;
    }
    return kExitOk;
}

int RunShow(const QStringList& args, const ZoomCommandIo& io) {
    QString path;
    machine::ZoomTextFormat format = machine::ZoomTextFormat::Tsv;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--format") && i + 1 < args.size() &&
            (args[i + 1] == QLatin1String("tsv") || args[i + 1] == QLatin1String("csv"))) {
            format = args[++i] == QLatin1String("csv") ? machine::ZoomTextFormat::Csv
                                                       : machine::ZoomTextFormat::Tsv;
        } else if (path.isEmpty() && !args[i].startsWith(QLatin1Char('-'))) {
            path = args[i];
        } else {
            io.err << kShowUsage;
            return kExitUsage;
        }
    }
    if (path.isEmpty()) {
        io.err << kShowUsage;
        return kExitUsage;
    }
    QString error;
    if (!machine::ZoomLogLength(path, error)) {
        io.err << path << ": " << error.trimmed() << "\n";
        return kExitUsage;
    }
    const machine::ZoomLogReading reading = machine::ReadZoomLog(path);
    if (reading.outcome != machine::ZoomLogReading::Outcome::Done) {
        io.err << reading.error.trimmed() << "\n";
        return kExitUsage;
    }
    machine::WriteZoomLogText(reading.data, format, io.out);
    return kExitOk;
}

} // namespace

int RunZoomCommand(const QStringList& args, const ZoomCommandIo& io,
                   const ZoomDeviceProvider& open) {
    const QString sub = args.value(0);
    if (sub == QLatin1String("log")) {
        return RunLog(args.mid(1), io, open);
    }
    if (sub == QLatin1String("show")) {
        return RunShow(args.mid(1), io);
    }
    io.err << kLogUsage << kShowUsage;
    return kExitUsage;
}

} // namespace velmora::cli
