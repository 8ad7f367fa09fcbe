/*
 * Records the zoom device to a file and prints such a file as text. RunLog lets a ZoomLogger write
 * what the watch's reader delivers, while the waiting loop polls the watch for a lost device;
 * afterwards it stops both and reports the gaps. RunShow reads a log in pieces and writes each one
 * out before the next. Messages and progress go to io.err, so that the text on io.out can be
 * piped.
 */
#include "cli/ZoomCommands.h"

#include "cli/ExitCodes.h"
#include "cli/ProgressLine.h"
#include "cli/RecordingRun.h"
#include "cli/StandardOutput.h"
#include "fileio/WholeFile.h"
#include "link/records/VuvTelemetryFrame.h"
#include "machine/zoomlog/ZoomDeviceWatch.h"
#include "machine/zoomlog/ZoomLogReader.h"
#include "machine/zoomlog/ZoomLogText.h"
#include "machine/zoomlog/ZoomLogger.h"

#include <optional>

namespace velmora::cli {
namespace {

constexpr std::size_t kSamplesPerFrame = records::VuvTelemetryFrame::kSamples;
constexpr std::size_t kFrameBytes = records::VuvTelemetryFrame::kSize;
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
    // A device lost during the log is opened again by the watch, and the log goes on.
    machine::ZoomDeviceWatch watch(*device, [device] { return machine::OpenZoomDevice(*device); });
    QString writeError; // the timer thread's until Stop has ended it
    machine::ZoomLogger logger(watch.Reader(),
                               [&writeError](const QString& message) { writeError = message; });
    logger.SetLoggingWanted(true);
    watch.Start();
    if (!logger.StartFile(output, error)) {
        io.err << error << "\n";
        return kExitFailed;
    }
    io.err << "Logging the zoom device to " << output
           << (request->seconds ? QStringLiteral(" for %1 s").arg(*request->seconds) : QString())
           << "; Ctrl+C stops.\n";
    io.err.flush();
    WaitWhileRecording(
        *request,
        [&logger, &watch] {
            watch.Poll();
            // Lets a failed write end the log before the requested time or Ctrl+C does.
            return logger.WriteFailed();
        },
        io.stopRequested);
    // Taken before the logger and the watch are stopped, so that the time this takes is not
    // counted in the "ended early at" message.
    const std::chrono::milliseconds endedAt = watch.Elapsed();
    // Frames are written whole, one per tick: stopping between ticks keeps every frame.
    logger.Stop();
    watch.Finish();
    io.out << logger.FramesWritten() << " zoom frames written to " << output << "\n";
    for (const machine::ZoomOutage& outage : watch.Outages()) {
        io.err << "zoom log: " << machine::ZoomOutageText(outage) << "\n";
    }
    if (logger.ShortReplies() > 0) {
        io.err << "zoom log: " << logger.ShortReplies()
               << " frames lost: the zoom device did not answer them in full\n";
    }
    if (logger.MissedTicks() > 0) {
        io.err << logger.MissedTicks()
               << " milliseconds passed without a frame (the computer was too busy)\n";
    }
    if (logger.WriteFailed()) {
        io.err << "zoom log: ended early at "
               << QString::number(static_cast<double>(endedAt.count()) / 1000.0, 'f', 1)
               << " s: " << writeError << "; the file holds every whole frame written\n";
        return kExitFailed;
    }
    // A log with an outage or short replies exits as failed although its file is kept, so a script
    // notices the gap. Missed ticks are reported above but do not change the exit code.
    return watch.Outages().empty() && logger.ShortReplies() == 0 ? kExitOk : kExitFailed;
}

int RunShow(const QStringList& args, const ZoomCommandIo& io) {
    QString path;
    machine::ZoomTextFormat format = machine::ZoomTextFormat::Tsv;
    for (qsizetype i = 0; i < args.size(); ++i) {
        // The bound is tested before the next word is read. A --format with a missing or unknown
        // value falls through to the usage text, since it starts with a dash; a second file name
        // ends there as well. When --format is repeated, the last one counts.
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
    QFile file;
    QString error;
    if (!fileio::OpenRegularFile(file, path, &error)) {
        io.err << path << ": " << machine::kCannotOpenZoomLog.trimmed() << " (" << error << ")\n";
        return kExitUsage;
    }
    const qint64 length = file.size();
    if (length == 0) {
        io.err << path << ": " << machine::kEmptyZoomLog.trimmed() << "\n";
        return kExitUsage;
    }
    // A piece at a time: the text of a log of any size takes the memory of one piece.
    ProgressLine progress(io.err, io.errIsTerminal, QStringLiteral("Reading %1").arg(path));
    // Written once here, outside the piece callback, so that the header is not repeated in the
    // middle of the text.
    machine::WriteZoomLogHeader(format, io.out);
    std::size_t samples = 0;
    bool stopped = false;
    const auto read = machine::ReadZoomLogPieces(
        file, length,
        [&](const machine::ZoomLogData& piece) {
            // Takes the number of samples before this piece, so the addition has to follow it;
            // otherwise each piece would be placed too far on by its own length.
            machine::WriteZoomLogLines(piece, samples, format, io.out);
            samples += piece.Count();
            // Dividing first counts whole frames: samples worth two and a half frames show as the
            // bytes of two, in the same unit as length.
            progress.Show(static_cast<qint64>(samples / kSamplesPerFrame * kFrameBytes), length);
            // Kept in a variable because a refused output ends the reading too; the messages below
            // have to tell the two apart.
            stopped = io.stopRequested && io.stopRequested();
            return !stopped && !OutputFailed(io.out);
        },
        &error);
    progress.Clear();
    if (!read) {
        io.err << path << ": cannot be read: " << error << "\n";
        return kExitUsage;
    }
    if (stopped) {
        io.err << "stopped after " << samples << " samples; the lines printed are whole\n";
        return kExitFailed;
    }
    // What the output did not take is reported where every command ends (FinishOutput).
    return OutputFailed(io.out) ? kExitFailed : kExitOk;
}

} // namespace

int RunZoomCommand(const QStringList& args, const ZoomCommandIo& io,
                   const ZoomDeviceProvider& open) {
    // value() gives an empty string when there are no words, where indexing would go out of range;
    // the empty string matches no subcommand and ends at the usage text.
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
