/*
 * Turns failed transfers on the logger's thread into a list of outages kept by the owner. The
 * function from Reader counts each failure and stamps the first one; Poll finds the device closed,
 * opens an outage, tries to reopen the device and completes the entry on success. Finish completes
 * an entry that is still open when the log ends. Start resets all of this and must come before the
 * first read, because start_ is a plain member that both threads use.
 */
#include "machine/zoomlog/ZoomDeviceWatch.h"

#include "link/CPH2DeviceFileInfo.h"

namespace velmora::machine {
namespace {

QString Seconds(std::chrono::milliseconds time) {
    return QStringLiteral("%1 s").arg(static_cast<double>(time.count()) / 1000.0, 0, 'f', 1);
}

} // namespace

QString ZoomOutageText(const ZoomOutage& outage) {
    const QString how = outage.error == link::TransportError::FileNotFound
                            ? QStringLiteral("was unplugged")
                            : QStringLiteral("stopped answering (%1)")
                                  .arg(QString::fromLatin1(link::ErrorText(outage.error)));
    const QString back =
        outage.backAt
            ? QStringLiteral("back at %1").arg(Seconds(*outage.backAt))
            : QStringLiteral("was not back when the log ended at %1").arg(Seconds(outage.endedAt));
    return QStringLiteral("the zoom device %1 at %2 and %3: %4 frames lost")
        .arg(how, Seconds(outage.lostAt), back)
        .arg(outage.framesLost);
}

ZoomDeviceWatch::ZoomDeviceWatch(link::CPH2DeviceFileInfo& device, std::function<bool()> reopen,
                                 Clock clock)
    : device_(device), reopen_(std::move(reopen)), clock_(std::move(clock)) {}

ZoomLogger::ReadFrame ZoomDeviceWatch::Reader() {
    const ZoomLogger::ReadFrame read = ReadZoomTelemetryFrom(device_);
    // The returned function captures this, so the watch must outlive the logger that calls it.
    return [this, read](ZoomLogger::Frame& frame, std::size_t& received) {
        if (read(frame, received)) {
            return true;
        }
        failed_.fetch_add(1);
        // The exchange succeeds only while no loss is stamped: failures at 2000 and 2001 ms leave
        // 2000. A failed exchange overwrites notLost, hence a fresh local for each call.
        std::int64_t notLost = kNotLost;
        lostSinceMs_.compare_exchange_strong(notLost, Elapsed().count());
        return false;
    };
}

std::chrono::milliseconds ZoomDeviceWatch::Elapsed() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock_() - start_);
}

void ZoomDeviceWatch::Start() {
    start_ = clock_();
    failed_.store(0);
    lostSinceMs_.store(kNotLost);
    failedBefore_ = 0;
    lastReopen_.reset();
    outages_.clear();
    lost_ = false;
}

void ZoomDeviceWatch::NoteLoss() {
    // The count first: a failure after it is then seen as a closed device below.
    const std::uint64_t failed = failed_.load();
    if (lost_) {
        return;
    }
    if (device_.IsOpen()) {
        // Failures that left the device open move the baseline along, so they are not charged to a
        // later outage.
        failedBefore_ = failed;
        return;
    }
    const std::int64_t since = lostSinceMs_.load();
    ZoomOutage outage;
    // A device found closed with no failure stamped is taken as lost now.
    outage.lostAt = since == kNotLost ? Elapsed() : std::chrono::milliseconds(since);
    outage.error = device_.LastError();
    outages_.push_back(outage);
    lost_ = true;
}

void ZoomDeviceWatch::Poll() {
    NoteLoss();
    const auto now = clock_();
    if (!lost_ || (lastReopen_ && now - *lastReopen_ < kReopenInterval)) {
        return;
    }
    // Set before the attempt, so failed attempts are spaced out too: after one at 5000 ms, a Poll
    // at 5050 does nothing and one at 5100 tries again.
    lastReopen_ = now;
    if (!reopen_()) {
        return;
    }
    const std::uint64_t failed = failed_.load();
    ZoomOutage& outage = outages_.back();
    outage.backAt = Elapsed();
    // With 4 failures at the baseline and 3005 now, 3001 frames were lost.
    outage.framesLost = failed - failedBefore_;
    failedBefore_ = failed;
    lostSinceMs_.store(kNotLost);
    lost_ = false;
}

void ZoomDeviceWatch::Finish() {
    // Catches a loss that came after the last Poll.
    NoteLoss();
    if (lost_) {
        ZoomOutage& outage = outages_.back();
        outage.endedAt = Elapsed();
        outage.framesLost = failed_.load() - failedBefore_;
    }
}

} // namespace velmora::machine
