/*
 * Plays the device side of a link from a recorded session. The constructor sorts the exchanges
 * into tracks by device kind and the first two request bytes; a live request finds its track, Take
 * moves that track's cursor, and the chosen exchange becomes a reply, a silence or a lost device.
 * Requests with nothing left to give get a made-up refusal. The mutex guards the cursors, start
 * time, attachment count and set of warned commands; the session and the track lists do not change
 * after construction and are read without it.
 */
#include "capture/ReplayBackend.h"

#include <QtGlobal>
#include <algorithm>
#include <velmora/BuildSettings.h>

namespace velmora::capture {
namespace {
using link::ExchangeAnswer;
using link::ExchangeDevice;

// A recorded reply that took longer is given sooner: the device class waits 100 ms at most.
constexpr std::chrono::microseconds kLongestLatency{50'000};
constexpr std::uint8_t kRefusedStatus = 1;
constexpr std::size_t kStatusByte = 3;
constexpr std::size_t kShortReplySize = 32;

// Packs the parts into separate bits so that keys cannot collide: zoom, category 2 and code 5 give
// 0x10205.
std::uint32_t KeyOf(bool zoom, std::uint8_t category, std::uint8_t code) {
    return (zoom ? 0x10000u : 0u) | (std::uint32_t{category} << 8u) | code;
}

std::optional<std::uint32_t> KeyOf(bool zoom, std::span<const std::uint8_t> request) {
    if (request.size() < 2) {
        return std::nullopt;
    }
    return KeyOf(zoom, request[0], request[1]);
}
} // namespace

ReplayBackend::ReplayBackend(std::shared_ptr<const RecordedSession> session, ReplaySpeed speed)
    : session_(std::move(session)), speed_(speed) {
    // Indexes go in by session order, which ReadRecordedSession made the order of request times;
    // the scan in Take depends on it. Requests under two bytes have no key and are left out.
    for (std::size_t i = 0; i < session_->exchanges.size(); ++i) {
        const RecordedExchange& e = session_->exchanges[i];
        if (const auto key = KeyOf(e.zoom, e.request)) {
            tracks_[*key].exchanges.push_back(i);
        }
    }
}

// The empty session keeps session_ valid, while a non-empty failure_ makes the backend list no
// devices and refuse to attach.
ReplayBackend::ReplayBackend(std::string failure)
    : session_(std::make_shared<RecordedSession>()), failure_(std::move(failure)) {}

ReplayBackend::~ReplayBackend() = default;

std::vector<link::PresentDevice> ReplayBackend::ListDevices() {
    if (!failure_.empty()) {
        return {};
    }
    // Both are offered whether or not the recording holds exchanges for them.
    link::PresentDevice controller{ExchangeDevice::Controller, build::kUsbVendorId,
                                   build::kUsbProductId};
    link::PresentDevice zoom{ExchangeDevice::Zoom, build::kUsbVendorId, build::kZoomProductId};
    return {controller, zoom};
}

std::optional<std::uint64_t> ReplayBackend::AttachDevice(ExchangeDevice /*device*/) {
    if (!failure_.empty()) {
        return std::nullopt;
    }
    const std::lock_guard lock(mutex_);
    // The replay clock starts with the first attach; attaching again does not rewind it.
    if (!started_) {
        started_ = std::chrono::steady_clock::now();
    }
    return ++attachments_;
}

// Call with mutex_ held. Gives the track's next exchange, or in timed replay the latest one
// already due, skipping those before it for good. With requests at 0, 10, 20 and 30 s and 25 s
// replayed at factor 1, the one at 20 s is given and the cursor moves to 30 s. If the next one is
// not due yet, it is given all the same.
std::optional<std::size_t> ReplayBackend::Take(Track& track) {
    if (track.next >= track.exchanges.size()) {
        return std::nullopt;
    }
    std::size_t chosen = track.next;
    if (!speed_.asFastAsPossible && started_ && !session_->exchanges.empty()) {
        // The recording's time now: its first request plus the time replayed, scaled.
        const auto replayed =
            std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - *started_);
        const auto now = session_->exchanges.front().requestNs +
                         static_cast<std::int64_t>(replayed.count() * speed_.factor);
        while (chosen + 1 < track.exchanges.size() &&
               session_->exchanges[track.exchanges[chosen + 1]].requestNs <= now) {
            ++chosen;
        }
    }
    track.next = chosen + 1;
    return track.exchanges[chosen];
}

ExchangeAnswer ReplayBackend::ExchangeWith(ExchangeDevice device, std::uint64_t /*session*/,
                                           std::size_t /*pair*/,
                                           std::span<const std::uint8_t> request) {
    const auto key = KeyOf(device == ExchangeDevice::Zoom, request);
    if (!key) {
        return {};
    }
    std::optional<std::size_t> index;
    {
        const std::lock_guard lock(mutex_);
        if (const auto track = tracks_.find(*key); track != tracks_.end()) {
            index = Take(track->second);
        }
    }
    // Outside the block above because Refusal takes mutex_ itself.
    if (!index) {
        return Refusal(*key, request);
    }
    const RecordedExchange& e = session_->exchanges[*index];
    ExchangeAnswer answer;
    // Tested before Answered(), which is false for a lost device too and would turn it into a
    // silence.
    if (e.writeStatus == link::UsbStatus::NoDevice || e.readStatus == link::UsbStatus::NoDevice) {
        answer.outcome = ExchangeAnswer::Outcome::Gone;
        return answer;
    }
    if (!e.Answered()) {
        answer.outcome = ExchangeAnswer::Outcome::Silence;
        return answer;
    }
    answer.outcome = ExchangeAnswer::Outcome::Reply;
    answer.reply = e.reply;
    if (!speed_.asFastAsPossible && e.replyNs > e.requestNs) {
        const auto recorded = std::chrono::duration<double, std::micro>(
            std::chrono::nanoseconds(e.replyNs - e.requestNs));
        // Scaled first, then capped: a recorded 80 ms becomes 40 ms at factor 2, but 50 ms at
        // factor 1.
        answer.latency = std::min(
            kLongestLatency,
            std::chrono::microseconds(static_cast<std::int64_t>(recorded.count() / speed_.factor)));
    }
    return answer;
}

// Builds a reply that repeats the request's first three bytes and carries the refused status in
// the fourth. The caller must have found a key, since the warning reads two request bytes.
ExchangeAnswer ReplayBackend::Refusal(TrackKey key, std::span<const std::uint8_t> request) {
    // As long as the command's recorded replies were, or a short reply when none was recorded.
    std::size_t size = kShortReplySize;
    if (const auto track = tracks_.find(key); track != tracks_.end()) {
        const RecordedExchange& last = session_->exchanges[track->second.exchanges.back()];
        // At least four bytes, so that the status byte exists even if the last recorded exchange
        // had no reply. back() is valid because a track is created together with its first index.
        size = std::max(last.reply.size(), kStatusByte + 1);
    }
    bool first = false;
    {
        const std::lock_guard lock(mutex_);
        // insert reports whether the key was new, which limits the warning to one per command.
        first = told_.insert(key).second;
    }
    if (first) {
        qWarning("replay: command %u/%u is not in the recording: refused", unsigned{request[0]},
                 unsigned{request[1]});
    }
    ExchangeAnswer answer;
    answer.outcome = ExchangeAnswer::Outcome::Reply;
    answer.reply.assign(size, 0);
    std::copy_n(request.begin(), std::min<std::size_t>(3, request.size()), answer.reply.begin());
    answer.reply[kStatusByte] = kRefusedStatus;
    return answer;
}

// Returns a backend even when the capture cannot be read; the reason is then kept inside it and
// shows as an absence of devices.
std::unique_ptr<link::UsbBackend> MakeReplayBackend(const QString& path, ReplaySpeed speed) {
    QString error;
    auto session = ReadRecordedSession(path, &error);
    if (!session) {
        return std::make_unique<ReplayBackend>(error.toStdString());
    }
    return std::make_unique<ReplayBackend>(
        std::make_shared<const RecordedSession>(std::move(*session)), speed);
}

} // namespace velmora::capture
