#pragma once

// The full-rate log of the zoom-lens (VUV) servo loop: a PeriodicTimer thread asks the VUV's own
// USB device for a telemetry frame every millisecond and appends each 96-byte reply, as received,
// to "vuv_data_log_<local time>.dat" in the log folder (frames back to back, no header).
//
// Phases: Start arms the logger (idle -> armed). The first tick that finds logging wanted moves
// it to recording and reads nothing; every later tick while logging is wanted appends one frame.
// The first tick after logging is no longer wanted flushes and closes the file and ends the timer
// (recording -> idle). An armed logger waits for as long as logging is not wanted.
//
// Logging wanted is set and cleared by whoever follows the zoom status (a logged move runs while
// the zoom reports state 2). Start and Stop belong to one owner thread; the timer thread is the
// only user of the file while the timer runs, and Stop ends the timer (waiting for a tick in
// progress) before it touches the file. The flag, the phase and the counters are atomics.
//
// A second log started within the same second gets "_2", "_3", ... before the extension: an
// existing file is never opened again, so a log never overwrites an earlier one. Only whole
// frames reach the file: a short reply is dropped, and a write the disk refuses cuts the file
// back to its whole frames and ends the writing.

#include "link/records/VuvTelemetryFrame.h"
#include "machine/polling/PeriodicTimer.h"

#include <QDateTime>
#include <QFile>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

namespace velmora::link {
class CPH2DeviceFileInfo;
}

namespace velmora::machine {

enum class ZoomLogPhase : std::uint8_t { Idle = 0, Armed = 1, Recording = 2 };

class ZoomLogger {
public:
    static constexpr std::chrono::milliseconds kPeriod{1};
    using Frame = std::array<std::uint8_t, records::VuvTelemetryFrame::kSize>;
    // One telemetry exchange with the VUV device: false when the transfer failed; otherwise the
    // reply in frame and its length in received.
    using ReadFrame = std::function<bool(Frame& frame, std::size_t& received)>;
    // Told once per log, on the timer thread, when the file could not take a write.
    using FailureReport = std::function<void(const QString& message)>;
    // Told on the timer thread by the tick that closed the file (not by Stop), the phase idle.
    using Finished = std::function<void()>;

    explicit ZoomLogger(ReadFrame read, FailureReport failed = {}, Finished finished = {});
    ~ZoomLogger();
    ZoomLogger(const ZoomLogger&) = delete;
    ZoomLogger& operator=(const ZoomLogger&) = delete;

    // Logging wanted: any thread may set it (the zoom status, state 2 sets, state 1 clears).
    void SetLoggingWanted(bool wanted) { wanted_.store(wanted); }
    bool LoggingWanted() const { return wanted_.load(); }

    // Stops an earlier log, creates the file for a log started at now in folder, starts the timer
    // and arms the logger. The file's path; nothing, with the reason in error, when no file could
    // be created (the logger stays idle then).
    std::optional<QString> Start(const QString& folder, const QDateTime& now, QString& error);
    // The same into the file at path, which must not exist yet.
    bool StartFile(const QString& path, QString& error);
    // Ends the timer at once (waiting for a tick in progress), flushes and closes the file and
    // goes idle. Nothing when idle.
    void Stop();

    ZoomLogPhase Phase() const { return phase_.load(); }
    // The file of the log running or last run; empty before the first.
    QString FilePath() const { return path_; }
    // Counts of the log running or last run.
    std::uint64_t FramesWritten() const { return written_.load(); }
    std::uint64_t FailedTransfers() const { return failedTransfers_.load(); }
    std::uint64_t ShortReplies() const { return shortReplies_.load(); }
    bool WriteFailed() const { return writeFailed_.load(); }
    // The timer's own counts since the last Start.
    std::uint64_t Ticks() const { return timer_.Ticks(); }
    std::uint64_t MissedTicks() const { return timer_.MissedTicks(); }
    // The ticks' lateness against their deadlines (see PeriodicTimer::JitterPercentile).
    PeriodicTimer::Clock::duration JitterPercentile(double fraction) const {
        return timer_.JitterPercentile(fraction);
    }
    // False once the timer thread has ended (after Stop, or after the tick that closed the log).
    bool TimerRunning() const { return timer_.Running(); }

private:
    void Tick();
    void Append();
    void Finish();
    void Run();

    ReadFrame read_;
    FailureReport failed_;
    Finished finished_;
    PeriodicTimer timer_;
    QFile file_;    // the timer thread's while it runs, the owner's otherwise
    QString path_;  // the owner's
    Frame frame_{}; // the timer thread's
    std::atomic<bool> wanted_{false};
    std::atomic<ZoomLogPhase> phase_{ZoomLogPhase::Idle};
    std::atomic<bool> writeFailed_{false};
    std::atomic<std::uint64_t> written_{0};
    std::atomic<std::uint64_t> failedTransfers_{0};
    std::atomic<std::uint64_t> shortReplies_{0};
};

// "vuv_data_log_" + the local time as %Y_%m_%d_%H_%M_%S, then "_<copy>" for copy 2 and up, then
// ".dat".
QString ZoomLogFileName(const QDateTime& time, int copy = 1);

// The telemetry exchange on pipe pair 0 of the VUV device (which must be open).
ZoomLogger::ReadFrame ReadZoomTelemetryFrom(link::CPH2DeviceFileInfo& device);

// Opens device on the zoom-lens ids of this build (the controller's vendor, the zoom's product
// id). True when open.
bool OpenZoomDevice(link::CPH2DeviceFileInfo& device);

} // namespace velmora::machine
