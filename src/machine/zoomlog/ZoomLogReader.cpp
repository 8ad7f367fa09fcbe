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
// About 64 KiB of whole frames per read.
constexpr std::size_t kChunkFrames = 682;

void Put(std::vector<float>& out, const VuvTelemetryFrame::Samples& samples) {
    out.insert(out.end(), samples.begin(), samples.end());
}

void PutDifference(std::vector<float>& out, const VuvTelemetryFrame::Samples& a,
                   const VuvTelemetryFrame::Samples& b) {
    for (std::size_t i = 0; i < kPerFrame; ++i) {
        out.push_back(a[i] - b[i]);
    }
}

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
    return static_cast<std::size_t>(std::max<std::int64_t>(length, 0)) / kFrameSize * kPerFrame;
}

std::optional<std::int64_t> ZoomLogLength(const QString& path, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = kCannotOpenZoomLog;
        return std::nullopt;
    }
    if (file.size() == 0) {
        error = kEmptyZoomLog;
        return std::nullopt;
    }
    return file.size();
}

ZoomLogReading ReadZoomLog(const QString& path, ZoomLogProgress* progress,
                           std::optional<std::int64_t> upTo) {
    ZoomLogReading reading;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reading.error = kCannotOpenZoomLog;
        return reading;
    }
    // A file that grows meanwhile is read up to here.
    const std::int64_t length =
        std::clamp<std::int64_t>(upTo.value_or(file.size()), 0, file.size());
    const auto frames = static_cast<std::size_t>(length) / kFrameSize;
    for (auto& signal : reading.data.series) {
        signal.reserve(frames * kPerFrame);
    }
    std::vector<std::uint8_t> chunk(kChunkFrames * kFrameSize);
    std::size_t done = 0;
    while (done < frames) {
        if (progress != nullptr && progress->cancel.load()) {
            reading.outcome = ZoomLogReading::Outcome::Cancelled;
            reading.data = {};
            return reading;
        }
        const std::size_t want = std::min(kChunkFrames, frames - done) * kFrameSize;
        const qint64 got =
            file.read(reinterpret_cast<char*>(chunk.data()), static_cast<qint64>(want));
        if (got < 0) {
            reading.error =
                QStringLiteral("The zoom log %1 cannot be read: %2").arg(path, file.errorString());
            reading.data = {};
            return reading;
        }
        const std::size_t whole = static_cast<std::size_t>(got) / kFrameSize;
        for (std::size_t i = 0; i < whole; ++i) {
            Append(reading.data, records::DecodeVuvTelemetryFrame(
                                     std::span(chunk).subspan(i * kFrameSize).first<kFrameSize>()));
        }
        done += whole;
        if (progress != nullptr) {
            progress->bytesRead.store(static_cast<std::int64_t>(done * kFrameSize));
        }
        if (static_cast<std::size_t>(got) < want) {
            break; // the file was cut short while being read: its whole frames count
        }
    }
    reading.outcome = ZoomLogReading::Outcome::Done;
    return reading;
}

} // namespace velmora::machine
