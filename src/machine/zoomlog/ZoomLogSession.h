#pragma once

// The zoom logging of the whole run, owned by the main window: the zoom lens's (VUV's) own USB
// device and the full-rate logger that reads it.
//
// Zoom Motor Tuning opens the device when it opens (Hold) and lets it go when it closes
// (Release); Start && Log starts a log into the log folder. A log outlives the dialog: the owner
// hands the session the zoom state of every controller status whichever window is open (a logged
// move runs while the zoom reports state 2, and state 1 ends the log), so a log whose dialog was
// closed still ends with its move, whole, and only then is the device closed. A lost link ends a
// log too (no status would end it). Starting a log stops the one before it.
//
// Everything here belongs to the owner's thread except the report, which the logger's timer
// thread calls as well: the owner posts it to its own thread.

#include "machine/zoomlog/ZoomLogger.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace velmora::link {
class CPH2DeviceFileInfo;
class UsbBackend;
} // namespace velmora::link

namespace velmora::machine {

class LogFolder;

class ZoomLogSession {
public:
    // The transport to the zoom device: the one the controller is reached by (libusb, the
    // in-process simulator, a socket).
    using BackendMaker = std::function<std::unique_ptr<link::UsbBackend>()>;
    // A log ended or failed: text for the user, failed when it says something went wrong. Called
    // on the owner's thread or on the logger's timer thread.
    using Report = std::function<void(const QString& text, bool failed)>;
    using Clock = std::function<QDateTime()>;

    ZoomLogSession(const LogFolder& folder, Report report,
                   Clock clock = &QDateTime::currentDateTime);
    ~ZoomLogSession();
    ZoomLogSession(const ZoomLogSession&) = delete;
    ZoomLogSession& operator=(const ZoomLogSession&) = delete;

    // Without a maker there is no zoom device.
    void SetBackendMaker(BackendMaker make);

    // The zoom tuning dialog opened: opens the zoom device unless it is open (a log that runs
    // keeps the one it reads). True when open.
    bool Hold();
    // The dialog closed: the device is closed now, or when the log that runs ends.
    void Release();
    bool DeviceOpen() const;

    // Start && Log, after the move was sent: stops an earlier log and starts one in the log
    // folder, armed until the zoom reports the logged move. The new file's path; nothing, with the
    // reason in error, when the device is not open or no file could be made.
    std::optional<QString> StartLog(QString& error);

    // The zoom state of every controller status: 2 wants logging, 1 ends it.
    void OnZoomState(std::uint8_t state);
    // The link is lost: logging is no longer wanted, so a log ends at its next tick.
    void LinkLost();
    // Ends a log at once, keeping every whole frame, and closes the device (the end of the run).
    void Stop();

    const ZoomLogger& Logger() const { return logger_; }
    // One line for the dialog: whether a log is armed, recording or was saved, and where.
    QString StateText() const;

private:
    void LogEnded();
    QString EndText(bool& failed) const;
    void CloseIfFree();

    const LogFolder& folder_;
    Report report_;
    Clock clock_;
    BackendMaker make_;
    bool held_ = false;
    bool started_ = false; // a log was started this run
    std::unique_ptr<link::CPH2DeviceFileInfo> device_;
    ZoomLogger logger_; // last: its timer thread ends before the device goes
};

} // namespace velmora::machine
