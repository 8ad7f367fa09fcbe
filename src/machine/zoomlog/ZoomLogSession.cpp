/*
 * Ties the zoom device's lifetime to the dialog and to the log that reads from it. Hold makes and
 * opens the device, StartLog arms the logger on it, and OnZoomState passes on whether logging is
 * wanted. The device is closed once the dialog has let go and the logger is idle, which is checked
 * on Release and on every later zoom state. The logger's timer thread reads through device_, so
 * each path that closes or replaces the device stops the logger first.
 */
#include "machine/zoomlog/ZoomLogSession.h"

#include "link/CPH2DeviceFileInfo.h"
#include "link/records/VuvTelemetryFrame.h"
#include "machine/LogFolder.h"

#include <QDir>
#include <QFileInfo>

namespace velmora::machine {

ZoomLogSession::ZoomLogSession(const LogFolder& folder, Report report, Clock clock)
    : folder_(folder), report_(std::move(report)), clock_(std::move(clock)),
      // The device exists before a log can start and stays until the session ends.
      logger_(
          [this](ZoomLogger::Frame& frame, std::size_t& received) {
              // The device is looked up at every call, so one made later by Hold is the one read.
              // There is no null check: StartLog refuses to start a log unless the device exists
              // and is open.
              return device_->Transfer(0, records::kVuvTelemetryRequest, frame, received);
          },
          [this](const QString& message) {
              if (report_) {
                  report_(message, true);
              }
          },
          [this] { LogEnded(); }) {}

ZoomLogSession::~ZoomLogSession() {
    Stop();
}

void ZoomLogSession::SetBackendMaker(BackendMaker make) {
    // The timer thread must have ended before the device it reads is destroyed. The next Hold
    // makes a device with the new maker.
    Stop();
    device_.reset();
    make_ = std::move(make);
}

bool ZoomLogSession::Hold() {
    held_ = true;
    // Made once and then kept: a later Hold reopens the same object after a close.
    if (!device_ && make_) {
        device_ = std::make_unique<link::CPH2DeviceFileInfo>(make_());
        // A lost telemetry frame is counted, never shown in a box of its own.
        device_->SetShowErrors(false);
    }
    if (device_ && !device_->IsOpen()) {
        OpenZoomDevice(*device_);
    }
    return DeviceOpen();
}

void ZoomLogSession::Release() {
    held_ = false;
    CloseIfFree();
}

bool ZoomLogSession::DeviceOpen() const {
    return device_ && device_->IsOpen();
}

std::optional<QString> ZoomLogSession::StartLog(QString& error) {
    if (!DeviceOpen()) {
        error = QStringLiteral("The zoom device is not open: nothing is logged.");
        return std::nullopt;
    }
    if (logger_.Phase() != ZoomLogPhase::Idle) {
        logger_.Stop();
        // Reported before the new start, because EndText takes the path and the counts from
        // logger_, which the next log uses as well.
        LogEnded();
    }
    const std::optional<QString> folder = folder_.Prepare(error);
    if (!folder) {
        return std::nullopt;
    }
    std::optional<QString> path = logger_.Start(*folder, clock_(), error);
    // Stays true when a later start fails, so StateText goes on showing how the last log ended.
    started_ = started_ || path.has_value();
    return path;
}

void ZoomLogSession::OnZoomState(std::uint8_t state) {
    if (state == 2) {
        logger_.SetLoggingWanted(true);
    } else if (state == 1) {
        logger_.SetLoggingWanted(false);
    }
    // Runs for every state, including those that change nothing above. After Release, this is how
    // the device of a log that has since ended gets closed.
    CloseIfFree();
}

void ZoomLogSession::LinkLost() {
    logger_.SetLoggingWanted(false);
}

void ZoomLogSession::Stop() {
    // The logger goes first, since its thread may be in a transfer on the device.
    logger_.Stop();
    if (device_) {
        device_->Close();
    }
}

// An armed log keeps the device too: its move may be reported by the next status.
void ZoomLogSession::CloseIfFree() {
    if (!held_ && DeviceOpen() && logger_.Phase() == ZoomLogPhase::Idle) {
        logger_.Stop(); // the timer thread that closed the log has ended
        device_->Close();
    }
}

void ZoomLogSession::LogEnded() {
    if (report_) {
        bool failed = false;
        const QString text = EndText(failed);
        report_(text, failed);
    }
}

QString ZoomLogSession::EndText(bool& failed) const {
    const QString path = QDir::toNativeSeparators(logger_.FilePath());
    const std::uint64_t frames = logger_.FramesWritten();
    // Failed transfers and short replies both count as lost frames.
    const std::uint64_t lost = logger_.FailedTransfers() + logger_.ShortReplies();
    // A failed write takes precedence: the text then gives the whole frames kept and leaves out
    // the lost ones.
    if (logger_.WriteFailed()) {
        failed = true;
        return QStringLiteral("Zoom log cut short (a write failed): %1 whole frames in %2")
            .arg(frames)
            .arg(path);
    }
    // A log without a single frame is reported as failed, even when no write failed.
    failed = frames == 0;
    QString text = QStringLiteral("Zoom log saved: %1 frames in %2").arg(frames).arg(path);
    if (lost > 0) {
        text += QStringLiteral(" (%1 frames lost: the zoom device did not answer)").arg(lost);
    }
    return text;
}

QString ZoomLogSession::StateText() const {
    const QString file = QFileInfo(logger_.FilePath()).fileName();
    switch (logger_.Phase()) {
    case ZoomLogPhase::Armed:
        return QStringLiteral("Log armed, waiting for the move: %1").arg(file);
    case ZoomLogPhase::Recording:
        return QStringLiteral("Logging: %1 frames in %2").arg(logger_.FramesWritten()).arg(file);
    case ZoomLogPhase::Idle:
        break;
    }
    // Reached only when idle. Once a log has been started, its closing summary is shown from then
    // on, whether or not the device is still open.
    if (started_) {
        bool failed = false;
        return EndText(failed);
    }
    return DeviceOpen() ? QStringLiteral("Not logging")
                        : QStringLiteral("No zoom device: Start & Log cannot log");
}

} // namespace velmora::machine
