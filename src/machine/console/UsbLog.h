#pragma once

// The USB log: while switched on, the controller's log text copied unchanged into a file of the
// tool's log folder, "USBLog_<yyyy>_<mm>_<dd>_<hh>_<mm>_<ss>.txt" for the local time of the
// switching on. Each switching on starts a file of its own; one in the same second as the last
// gets "_2", "_3" ... before ".txt" rather than writing into the earlier file.
//
// A 50 ms timer thread reads a piece of the log and appends it. The UI thread opens the file
// before the timer starts and closes it only after the timer's thread has ended, so the file
// itself is never shared; a failed write is handed over under a lock. The log and its timer are
// application-wide: they outlive the Testing view that switches them, and a new view shows the
// log as it is.

#include "machine/console/LogPieces.h"
#include "machine/polling/PeriodicTimer.h"

#include <QDateTime>
#include <QFile>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>

namespace velmora::machine {

class LogFolder;

inline const QString kUsbLogQuestion =
    QStringLiteral("Do you want to toggle USB Log between enabled and disabled?");

// The name of the file of a switching on at, for the attempt-th try (1: no suffix).
QString UsbLogFileName(const QDateTime& at, int attempt = 1);

// The switch as the Testing view shows it.
struct UsbLogIndicator {
    bool on = false; // the enabled image
    QString label;   // "USB Log Enabled" / "USB Log Disabled"
    QString tip;     // where the text goes, or why nothing is written
};

class UsbLog {
public:
    using Clock = std::function<QDateTime()>;

    UsbLog(const LogFolder& folder, LogPieceReader reader,
           Clock clock = &QDateTime::currentDateTime);
    ~UsbLog();
    UsbLog(const UsbLog&) = delete;
    UsbLog& operator=(const UsbLog&) = delete;

    // The switch (UI thread). Switching on opens a new file and starts the timer; a file that
    // cannot be created leaves the switch on with nothing written and no timer, and says why.
    // Switching off stops the timer and closes the file.
    void Toggle();
    // The link went down, or the tool shuts down: the timer stops and the file is closed. The
    // switch stays on and shows that nothing is written until Resume.
    void Close();
    // The link is back: a log that the lost link closed opens its file again and goes on
    // appending to it. A file that cannot be opened again leaves the switch on with nothing
    // written, and says why.
    void Resume();

    bool On() const { return on_; }
    // A file is open and the timer writes into it.
    bool Writing() const { return writing_; }
    // The file of the last switching on; empty before the first.
    QString FilePath() const { return path_; }
    UsbLogIndicator Indicator() const;
    // What the status bar says after a switching that did not fail.
    QString SwitchedText() const;
    bool TimerRunning() const { return timer_.Running(); }

    // The failure not taken yet (a file that could not be created, or the first failed write of
    // a file), one sentence; empty when none. Safe from any thread.
    QString TakeFailure();

private:
    void Open();
    void Tick();
    void Failed(const QString& text);

    const LogFolder& folder_;
    LogPieceReader reader_;
    Clock clock_;
    bool on_ = false;
    QString path_;
    bool writing_ = false;
    bool closedByLoss_ = false; // the lost link closed the file; Resume opens it again
    QString idleWhy_;           // why the switch is on and nothing is written
    QFile file_; // the UI thread's while the timer stands, the timer thread's while it runs
    std::atomic<bool> writeFailureTold_{false};
    std::mutex failureMutex_; // guards failure_
    QString failure_;
    // Last: it ends (and joins its thread) before the members the tick uses.
    PeriodicTimer timer_;
};

} // namespace velmora::machine
