/*
 * Decodes telemetry frames from a log file into eight parallel sample arrays. ReadZoomLogPieces
 * does the chunked reading and decoding and hands each chunk to a callback; ReadZoomLog is such a
 * callback's owner, appending the chunks to one result while it publishes progress and watches for
 * a cancel. ZoomLogSamples gives the array size beforehand by the same whole-frame rule.
 */
#include "machine/zoomlog/ZoomLogReader.h"

#include "link/records/VuvTelemetryFrame.h"

#include <QFile>
#include <algorithm>
#include <span>

namespace velmora::machine {
namespace {
using records::VuvTelemetryFrame;
constexpr std::size_t kFrameSize = VuvTelemetryFrame::kSize;
constexpr std::size_t kPerFrame = VuvTelemetryFrame::kSamples;
constexpr qint64 kFrameBytes = static_cast<qint64>(kFrameSize);
// About 64 KiB of whole frames per read.
constexpr qint64 kChunkFrames = 682;

void Put(std::vector<float>& out, const VuvTelemetryFrame::Samples& samples) {
    out.insert(out.end(), samples.begin(), samples.end());
}

void PutDifference(std::vector<float>& out, const VuvTelemetryFrame::Samples& a,
                   const VuvTelemetryFrame::Samples& b) {
    for (std::size_t i = 0; i < kPerFrame; ++i) {
        out.push_back(a[i] - b[i]);
    }
}

// The indexes follow the order of ZoomSignal. Each call adds kPerFrame samples to every series,
// which keeps them equally long, as Count() assumes.
void Append(ZoomLogData& data, const VuvTelemetryFrame& f) {
    auto& s = data.series;
    Put(s[0], f.positionReference);
    Put(s[1], f.positionFeedback);
    PutDifference(s[2], f.positionReference, f.positionFeedback);
    Put(s[3], f.velocityReference);
    Put(s[4], f.velocityFeedback);
    PutDifference(s[5], f.velocityReference, f.velocityFeedback);
    Put(s[6], f.positionIntegral);
    Put(s[7], f.velocityIntegral);
}
} // namespace

std::size_t ZoomLogSamples(std::int64_t length) {
    // Dividing first drops a partial frame: 250 bytes hold 2 whole frames of 96, so 8 samples,
    // where multiplying first would give 10. A negative length counts as 0.
    return static_cast<std::size_t>(std::max<std::int64_t>(length, 0)) / kFrameSize * kPerFrame;
}

std::optional<std::int64_t> ZoomLogLength(const QString& path, QString& error) {
    QFile file;
    if (!fileio::OpenRegularFile(file, path)) {
        error = kCannotOpenZoomLog;
        return std::nullopt;
    }
    // Only a length of zero is refused here; a log of 50 bytes passes although it holds no whole
    // frame.
    if (file.size() == 0) {
        error = kEmptyZoomLog;
        return std::nullopt;
    }
    return file.size();
}

std::optional<fileio::UnitsRead>
ReadZoomLogPieces(QFile& file, std::int64_t length,
                  const std::function<bool(const ZoomLogData& piece)>& take, QString* error) {
    // One piece serves all chunks: clear() keeps the vectors' capacity, so later chunks need no
    // new memory. Its contents are overwritten by the next chunk, so take must copy what it wants
    // to keep.
    ZoomLogData piece;
    return fileio::ReadWholeUnits(
        file, length, kFrameBytes, kChunkFrames,
        [&](QByteArrayView frames) {
            for (auto& signal : piece.series) {
                signal.clear();
            }
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(frames.data());
            // Relies on each chunk being a whole number of frames, since the fixed-size span takes
            // kFrameSize bytes at every step.
            for (qsizetype at = 0; at < frames.size(); at += kFrameBytes) {
                Append(piece,
                       records::DecodeVuvTelemetryFrame(
                           std::span<const std::uint8_t, kFrameSize>(bytes + at, kFrameSize)));
            }
            return take(piece);
        },
        error);
}

ZoomLogReading ReadZoomLog(const QString& path, ZoomLogProgress* progress,
                           std::optional<std::int64_t> upTo) {
    ZoomLogReading reading;
    QFile file;
    if (!fileio::OpenRegularFile(file, path)) {
        // The outcome is left at its initial Failed.
        reading.error = kCannotOpenZoomLog;
        return reading;
    }
    // A file that grows meanwhile is read up to here.
    const std::int64_t length =
        std::clamp<std::int64_t>(upTo.value_or(file.size()), 0, file.size());
    const std::size_t samples = ZoomLogSamples(length);
    // Reserved rather than resized, because the pieces are appended and Count() must give the
    // samples read so far.
    for (auto& signal : reading.data.series) {
        signal.reserve(samples);
    }
    QString error;
    const auto read = ReadZoomLogPieces(
        file, length,
        [&](const ZoomLogData& piece) {
            for (std::size_t i = 0; i < kZoomSignalCount; ++i) {
                reading.data.series[i].insert(reading.data.series[i].end(), piece.series[i].begin(),
                                              piece.series[i].end());
            }
            if (progress == nullptr) {
                return true;
            }
            // Worked back from the samples held: after one full chunk, 2728 samples / 4 x 96 =
            // 65472 bytes.
            progress->bytesRead.store(
                static_cast<std::int64_t>(reading.data.Count() / kPerFrame * kFrameSize));
            // Returning false stops the reading, so a cancel takes effect only after the current
            // chunk has been appended.
            return !progress->cancel.load();
        },
        &error);
    if (!read) {
        reading.error = QStringLiteral("The zoom log %1 cannot be read: %2").arg(path, error);
        // Samples read before the failure are dropped, so a failed reading never passes for a
        // short log.
        reading.data = {};
        return reading;
    }
    if (read->stopped) {
        reading.outcome = ZoomLogReading::Outcome::Cancelled;
        reading.data = {};
        return reading;
    }
    reading.outcome = ZoomLogReading::Outcome::Done;
    return reading;
}

} // namespace velmora::machine
