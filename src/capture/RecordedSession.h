#pragma once

// A capture read back as what the tools reason with: the exchanges (a request, the reply that
// answered it, the outcome of each half) and the openings of devices, in the order of their
// requests. It reads recordings of the tools and usbmon captures of a real controller alike: a
// request is a bulk OUT submission with data, its reply the next bulk IN completion on the
// endpoint of the same number of the same device; a read that answered no request (a drain) is
// left out.

#include "link/UsbBackend.h"
#include "link/UsbStatus.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace velmora::capture {

struct RecordedExchange {
    std::uint8_t device = 0; // the capture's device number
    bool zoom = false;       // the zoom device rather than the controller
    std::size_t pair = 0;    // the rank of the endpoint number among the device's
    std::uint8_t endpointNumber = 0;
    std::int64_t requestNs = 0; // the OUT submission
    std::int64_t replyNs = 0;   // the IN completion; 0 when none came
    std::vector<std::uint8_t> request;
    std::vector<std::uint8_t> reply;
    link::UsbStatus writeStatus = link::UsbStatus::Ok;
    link::UsbStatus readStatus = link::UsbStatus::Cancelled; // no completion seen
    bool Answered() const { return readStatus == link::UsbStatus::Ok && !reply.empty(); }
};

struct RecordedOpening {
    std::uint8_t device = 0;
    link::UsbDeviceIds ids;
    std::int64_t timeNs = 0;
};

struct RecordedSession {
    std::vector<RecordedExchange> exchanges;
    std::vector<RecordedOpening> openings;
    bool endedInsideRecord = false; // the file's last record was cut short
};

// The data a session may hold in memory; a larger capture is refused.
inline constexpr std::int64_t kMaxRecordedBytes = std::int64_t{512} * 1024 * 1024;

// The session recorded in the capture at path; nothing, with the reason in error, when the
// file is no capture of USB traffic or holds more than kMaxRecordedBytes of data.
std::optional<RecordedSession> ReadRecordedSession(const QString& path, QString* error);

} // namespace velmora::capture
