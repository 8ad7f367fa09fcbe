#include "machine/zoomlog/ZoomLogger.h"

#include "link/CPH2DeviceFileInfo.h"

#include <QDir>
#include <velmora/BuildSettings.h>

namespace velmora::machine {
namespace {
// More logs than this within one second means something else is wrong.
constexpr int kMaxCopies = 1000;
constexpr auto kFrameSize = static_cast<qint64>(records::VuvTelemetryFrame::kSize);

QString CannotCreate(const QFile& file) {
    return QStringLiteral("The zoom log file %1 cannot be created: %2")
        .arg(QDir::toNativeSeparators(file.fileName()), file.errorString());
}
} // namespace

QString ZoomLogFileName(const QDateTime& time, int copy) {
    const QString stamp = time.toString(QStringLiteral("yyyy_MM_dd_HH_mm_ss"));
    const QString suffix = copy > 1 ? QStringLiteral("_%1").arg(copy) : QString();
    return QStringLiteral("vuv_data_log_") + stamp + suffix + QStringLiteral(".dat");
}

ZoomLogger::ReadFrame ReadZoomTelemetryFrom(link::CPH2DeviceFileInfo& device) {
    return [&device](ZoomLogger::Frame& frame, std::size_t& received) {
        return device.Transfer(0, records::kVuvTelemetryRequest, frame, received);
    };
}

bool OpenZoomDevice(link::CPH2DeviceFileInfo& device) {
    return device.Open(build::kUsbVendorId, build::kZoomProductId) == 0;
}

ZoomLogger::ZoomLogger(ReadFrame read, FailureReport failed, Finished finished)
    : read_(std::move(read)), failed_(std::move(failed)), finished_(std::move(finished)) {}

ZoomLogger::~ZoomLogger() {
    Stop();
}

std::optional<QString> ZoomLogger::Start(const QString& folder, const QDateTime& now,
                                         QString& error) {
    Stop();
    const QDir dir(folder);
    // NewOnly creates the file or fails when it exists: a log of the same second as an earlier
    // one takes the next free copy number and never writes into the earlier file.
    for (int copy = 1; copy <= kMaxCopies; ++copy) {
        file_.setFileName(dir.filePath(ZoomLogFileName(now, copy)));
        if (file_.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            break;
        }
        if (!file_.exists()) {
            error = CannotCreate(file_);
            return std::nullopt;
        }
    }
    if (!file_.isOpen()) {
        error = QStringLiteral("No new zoom log file can be made in %1.")
                    .arg(QDir::toNativeSeparators(folder));
        return std::nullopt;
    }
    Run();
    return path_;
}

bool ZoomLogger::StartFile(const QString& path, QString& error) {
    Stop();
    file_.setFileName(path);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        error = file_.exists() ? QStringLiteral("%1 exists already: give a new file name.")
                                     .arg(QDir::toNativeSeparators(path))
                               : CannotCreate(file_);
        return false;
    }
    Run();
    return true;
}

void ZoomLogger::Run() {
    path_ = file_.fileName();
    written_.store(0);
    failedTransfers_.store(0);
    shortReplies_.store(0);
    writeFailed_.store(false);
    phase_.store(ZoomLogPhase::Armed);
    timer_.Start(
        kPeriod, [this] { Tick(); }, TimerPriority::RealTime);
}

void ZoomLogger::Stop() {
    timer_.Stop();
    timer_.Join();
    if (file_.isOpen()) {
        file_.flush();
        file_.close();
    }
    phase_.store(ZoomLogPhase::Idle);
}

void ZoomLogger::Tick() {
    const ZoomLogPhase phase = phase_.load();
    if (wanted_.load()) {
        if (phase == ZoomLogPhase::Armed) {
            phase_.store(ZoomLogPhase::Recording);
        } else if (phase == ZoomLogPhase::Recording) {
            Append();
        }
    } else if (phase == ZoomLogPhase::Recording) {
        Finish();
    }
}

void ZoomLogger::Append() {
    if (writeFailed_.load()) {
        return;
    }
    std::size_t received = 0;
    if (!read_(frame_, received)) {
        failedTransfers_.fetch_add(1); // that millisecond's frame is lost
        return;
    }
    if (received != frame_.size()) {
        // Part of a frame would shift every later frame in the file.
        shortReplies_.fetch_add(1);
        return;
    }
    if (file_.write(reinterpret_cast<const char*>(frame_.data()), kFrameSize) == kFrameSize) {
        written_.fetch_add(1);
        return;
    }
    // The reason first: resizing the file clears it ("Unknown error" afterwards).
    const QString reason = file_.errorString();
    // A short write would leave part of a frame: cut the file back to the whole frames.
    file_.resize(static_cast<qint64>(written_.load()) * kFrameSize);
    writeFailed_.store(true);
    if (failed_) {
        failed_(QStringLiteral("The zoom log file %1 cannot be written: %2")
                    .arg(QDir::toNativeSeparators(file_.fileName()), reason));
    }
}

void ZoomLogger::Finish() {
    file_.flush();
    file_.close();
    phase_.store(ZoomLogPhase::Idle);
    timer_.Stop();
    if (finished_) {
        finished_();
    }
}

} // namespace velmora::machine
