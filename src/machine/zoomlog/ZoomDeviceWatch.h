#pragma once

// The zoom device under a log that must outlast a lost device (the command line's zoom log). A
// transfer that fails closes the device (the link's rule), and a closed device answers nothing
// until it is opened again: the owner's Poll opens it again, at most every kReopenInterval, so a
// device unplugged and plugged back, or one that stopped answering for a while, is logged again
// from its return. Every loss is kept with its time since Start, its return (when it came back)
// and the frames lost meanwhile, for the report at the end.
//
// The logger's timer thread reads through Reader(); Start, Poll, Finish and Outages belong to
// the owner. The two share only atomics.

#include "link/TransportError.h"
#include "machine/zoomlog/ZoomLogger.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace velmora::link {
class CPH2DeviceFileInfo;
}

namespace velmora::machine {

struct ZoomOutage {
    std::chrono::milliseconds lostAt{0};               // since Start
    std::optional<std::chrono::milliseconds> backAt{}; // none: not back when the log ended
    std::chrono::milliseconds endedAt{0};              // the log's end, for one not back
    std::uint64_t framesLost = 0;
    link::TransportError error = link::TransportError::None; // why the device was lost
};

// "the zoom device was unplugged at 2.0 s and back at 5.0 s: 3001 frames lost", or "... stopped
// answering (<the error>) at ..." for any other loss, or "... and was not back when the log
// ended at 8.0 s: ...".
QString ZoomOutageText(const ZoomOutage& outage);

class ZoomDeviceWatch {
public:
    static constexpr std::chrono::milliseconds kReopenInterval{100};
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // reopen opens the device again (OpenZoomDevice, or a test's stand-in); true when open.
    ZoomDeviceWatch(link::CPH2DeviceFileInfo& device, std::function<bool()> reopen,
                    Clock clock = &std::chrono::steady_clock::now);

    // The telemetry exchange on the device, counting the exchanges that failed.
    ZoomLogger::ReadFrame Reader();

    // The log starts now: times are counted from here, and no loss is known. Before the logger
    // starts reading.
    void Start();
    // Notes a loss of the device and tries to open a lost one again (not more often than
    // kReopenInterval); the owner calls it regularly while the log runs.
    void Poll();
    // The log ended (its timer stopped): a loss still open is kept as not back.
    void Finish();

    const std::vector<ZoomOutage>& Outages() const { return outages_; }
    // The time since Start.
    std::chrono::milliseconds Elapsed() const;

private:
    // Opens an outage when the device is found closed.
    void NoteLoss();

    link::CPH2DeviceFileInfo& device_;
    std::function<bool()> reopen_;
    Clock clock_;
    std::chrono::steady_clock::time_point start_{}; // set before the timer thread reads
    // The timer thread's: exchanges failed, and when the first failure since the device was last
    // seen open happened (ms since Start, or kNotLost).
    static constexpr std::int64_t kNotLost = -1;
    std::atomic<std::uint64_t> failed_{0};
    std::atomic<std::int64_t> lostSinceMs_{kNotLost};
    // The owner's.
    std::uint64_t failedBefore_ = 0; // failed_ when the device was last seen open
    std::optional<std::chrono::steady_clock::time_point> lastReopen_;
    std::vector<ZoomOutage> outages_;
    bool lost_ = false; // the last outage is open
};

} // namespace velmora::machine
