#pragma once

// A recorded session played back as the device: each request is answered with the recorded
// reply to the same command (category and code, on the same device), the next one in recorded
// order; at real time (or a multiple of it) a request skips the recorded replies of its command
// whose time has passed, so that the replies follow the recording's clock. Nothing a request
// asks for happens: writes, moves and erases are answered as the recording answered them. A
// command with no recorded reply left is refused (status byte 1) "not in the recording", which
// is logged once per command.

#include "capture/RecordedSession.h"
#include "link/socket/ExchangeBackend.h"

#include <QString>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

namespace velmora::capture {

// How fast a replay runs: a multiple of real time, or as fast as requests come (max).
struct ReplaySpeed {
    double factor = 1.0;
    bool asFastAsPossible = false;
};

class ReplayBackend final : public link::ExchangeBackend {
public:
    ReplayBackend(std::shared_ptr<const RecordedSession> session, ReplaySpeed speed);
    // A replay of nothing: no device is present and an opening says why.
    explicit ReplayBackend(std::string failure);
    ~ReplayBackend() override;
    ReplayBackend(const ReplayBackend&) = delete;
    ReplayBackend& operator=(const ReplayBackend&) = delete;

    std::string LastOpenRefusal() const override { return failure_; }

private:
    // The recorded replies of one command of one device, in recorded order.
    struct Track {
        std::vector<std::size_t> exchanges;
        std::size_t next = 0;
    };
    using TrackKey = std::uint32_t; // zoom, category, code

    std::vector<link::PresentDevice> ListDevices() override;
    std::optional<std::uint64_t> AttachDevice(link::ExchangeDevice device) override;
    link::ExchangeAnswer ExchangeWith(link::ExchangeDevice device, std::uint64_t session,
                                      std::size_t pair,
                                      std::span<const std::uint8_t> request) override;

    // The recorded exchange that answers the next request of track (mutex_ held).
    std::optional<std::size_t> Take(Track& track);
    link::ExchangeAnswer Refusal(TrackKey key, std::span<const std::uint8_t> request);

    std::shared_ptr<const RecordedSession> session_;
    ReplaySpeed speed_;
    std::string failure_;
    std::mutex mutex_;
    std::map<TrackKey, Track> tracks_; // guarded by mutex_
    std::set<TrackKey> told_;          // refusals logged once per command; guarded by mutex_
    std::optional<std::chrono::steady_clock::time_point> started_; // guarded by mutex_
    std::uint64_t attachments_ = 0;                                // guarded by mutex_
};

// The backend that replays the capture at path; one without a device (saying why) when the
// file cannot be read.
std::unique_ptr<link::UsbBackend> MakeReplayBackend(const QString& path, ReplaySpeed speed);

} // namespace velmora::capture
