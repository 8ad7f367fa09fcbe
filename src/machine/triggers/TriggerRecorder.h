#pragma once

// Records the controller's trigger records to a file: a PeriodicTimer thread asks every
// millisecond for up to 40 records on the link's second pipe pair and appends the records it
// gets, whole, to "TimeStamp_<local time>.dat" in the given folder (raw 48-byte records back to
// back, no header). A second recording started within the same second gets "_2", "_3", ...
// before the extension: an existing file is never opened again, so no recording overwrites
// another.
//
// Start and Stop belong to one owner thread (the UI, or the command line); the timer thread is
// the only user of the file while the timer runs, and Stop ends the timer (waiting for a tick
// in progress) before it flushes and closes the file. The counters and flags read across the
// threads are atomics.

#include "link/Commands.h"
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
class LinkContext;
}

namespace velmora::machine {

class TriggerRecorder {
public:
    static constexpr std::chrono::milliseconds kPeriod{1};
    using RecordBlock = std::array<std::uint8_t, link::kTriggerRecordsSize>;
    // One read of the records waiting in the controller: false when the exchange failed;
    // otherwise count (at most 40) records from the start of records.
    using ReadRecords = std::function<bool(std::uint32_t& count, RecordBlock& records)>;
    // Told once per recording, on the timer thread, when the file could not take a write.
    using FailureReport = std::function<void(const QString& message)>;

    explicit TriggerRecorder(ReadRecords read, FailureReport failed = {});
    ~TriggerRecorder();
    TriggerRecorder(const TriggerRecorder&) = delete;
    TriggerRecorder& operator=(const TriggerRecorder&) = delete;

    // Stops a recording in progress, then creates the file for a recording started at now in
    // folder and starts the timer. The file's path; nothing, with the reason in error, when no
    // file could be created (nothing records then).
    std::optional<QString> Start(const QString& folder, const QDateTime& now, QString& error);
    // The same into the file at path, which must not exist yet.
    bool StartFile(const QString& path, QString& error);
    // Stops the timer, waits for a tick in progress, then flushes and closes the file. Nothing
    // when no recording runs.
    void Stop();

    bool Recording() const { return recording_.load(); }
    // The file of the recording running or last run; empty before the first.
    QString FilePath() const { return path_; }
    // Records written by the recording running or last run.
    std::uint64_t RecordsWritten() const { return written_.load(); }
    // True once a write failed in the recording running or last run (then nothing more is
    // read or written until the next Start).
    bool WriteFailed() const { return writeFailed_.load(); }
    // The timer of the recording running or last run: its ticks, missed ticks and lateness.
    const PeriodicTimer& Timer() const { return timer_; }

private:
    void Tick();
    // Starts the timer on the file just opened.
    void Run();

    ReadRecords read_;
    FailureReport failed_;
    PeriodicTimer timer_;
    QFile file_;          // the timer thread's while it runs, the owner's otherwise
    QString path_;        // the owner's
    RecordBlock block_{}; // the timer thread's
    std::atomic<bool> recording_{false};
    std::atomic<bool> writeFailed_{false};
    std::atomic<std::uint64_t> written_{0};
};

// "TimeStamp_" + the local time as %Y_%m_%d_%H_%M_%S, then "_<copy>" for copy 2 and up, then
// ".dat".
QString TriggerFileName(const QDateTime& time, int copy = 1);

// The read of the trigger records over link (13/10 on the second pipe pair).
TriggerRecorder::ReadRecords ReadTriggerRecordsFrom(link::LinkContext& link);

} // namespace velmora::machine
