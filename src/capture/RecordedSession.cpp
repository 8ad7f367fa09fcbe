/*
 * Turns the URB events of a capture into exchanges and device openings. Each record is decoded and
 * given to a builder, which keeps at most one open request per device and endpoint number and
 * closes it with the next IN completion, a newer request or the end of the file. Only when all
 * records are in are the exchanges sorted and labelled with their pair and device kind, since both
 * depend on the whole capture.
 */
#include "capture/RecordedSession.h"

#include "capture/CaptureReader.h"
#include "capture/UrbStatus.h"
#include "capture/UsbmonHeader.h"

#include <QtEndian>
#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <velmora/BuildSettings.h>

namespace velmora::capture {
namespace {
constexpr std::size_t kDeviceDescriptorSize = 18;
constexpr std::uint8_t kDeviceDescriptorType = 1;

using EndpointKey = std::pair<std::uint8_t, std::uint8_t>; // device, endpoint number

// Pairs requests with replies as events arrive in file order. Take is called once per event, then
// Finish once: it moves the session out and leaves the builder spent. Payloads are copied, because
// the reader's bytes last only until its next record.
class SessionBuilder {
public:
    void Take(const UsbmonHeader& h, std::span<const std::uint8_t> data, std::int64_t timeNs) {
        if (h.transferType == kUrbControl && h.type == kUrbComplete && h.IsIn()) {
            TakeDescriptor(h, data, timeNs);
            return;
        }
        if (h.transferType != kUrbBulk) {
            return;
        }
        // Dropping the direction bit gives both halves of an exchange the same key: endpoint
        // addresses 0x01 and 0x81 both become 1.
        const EndpointKey key{h.device, static_cast<std::uint8_t>(h.endpoint & 0x0Fu)};
        if (!h.IsIn()) {
            TakeOut(h, key, data, timeNs);
        } else if (h.type != kUrbSubmit) {
            TakeIn(h, key, data, timeNs);
        }
    }

    RecordedSession Finish() && {
        // Requests still open at the end are kept as unanswered, with replyNs 0 and readStatus
        // Cancelled.
        for (auto& [key, exchange] : pending_) {
            session_.exchanges.push_back(std::move(exchange));
        }
        pending_.clear();
        // Exchanges were appended as they ended, which can differ from the order of their requests
        // when several endpoints or devices overlap.
        std::stable_sort(session_.exchanges.begin(), session_.exchanges.end(),
                         [](const RecordedExchange& a, const RecordedExchange& b) {
                             return a.requestNs < b.requestNs;
                         });
        // The sets are ordered, so a position in one is the rank: a device seen on endpoints 2 and
        // 5 gets pair 0 for 2 and pair 1 for 5. Only endpoints that carried a request count.
        std::map<std::uint8_t, std::set<std::uint8_t>> numbers;
        for (const RecordedExchange& e : session_.exchanges) {
            numbers[e.device].insert(e.endpointNumber);
        }
        // Needs the sorted list, as its fallback takes the device of the earliest request.
        const std::uint8_t controller = ControllerDevice();
        for (RecordedExchange& e : session_.exchanges) {
            const auto& used = numbers[e.device];
            e.pair =
                static_cast<std::size_t>(std::distance(used.begin(), used.find(e.endpointNumber)));
            e.zoom = e.device != controller;
        }
        return std::move(session_);
    }

    std::int64_t Bytes() const { return bytes_; }

private:
    // The controller is the device whose descriptor says so; without descriptors, the first
    // device that moved bulk data.
    std::uint8_t ControllerDevice() const {
        // The first opening with a product other than the zoom's decides. If the only descriptors
        // are the zoom's, the fallback below applies as well.
        for (const RecordedOpening& o : session_.openings) {
            if (o.ids.productId != build::kZoomProductId) {
                return o.device;
            }
        }
        return session_.exchanges.empty() ? 0 : session_.exchanges.front().device;
    }

    void TakeDescriptor(const UsbmonHeader& h, std::span<const std::uint8_t> data,
                        std::int64_t timeNs) {
        // Other control replies pass through here too; a full device descriptor begins with its
        // own length, 18, and type 1. The size test comes first so that the fixed offsets below
        // stay inside the data.
        if (data.size() < kDeviceDescriptorSize || data[0] != kDeviceDescriptorSize ||
            data[1] != kDeviceDescriptorType) {
            return;
        }
        RecordedOpening o;
        o.device = h.device;
        // The ids are stored low byte first: 34 12 reads as 0x1234.
        o.ids.vendorId = qFromLittleEndian<std::uint16_t>(data.data() + 8);
        o.ids.productId = qFromLittleEndian<std::uint16_t>(data.data() + 10);
        o.timeNs = timeNs;
        session_.openings.push_back(o);
    }

    // Handles three events: a completion only records how the write went, a submission opens an
    // exchange, and a submission error is stored at once as a finished one. An exchange whose
    // write failed stays open until something else ends it.
    void TakeOut(const UsbmonHeader& h, const EndpointKey& key, std::span<const std::uint8_t> data,
                 std::int64_t timeNs) {
        if (h.type == kUrbComplete) {
            if (auto found = pending_.find(key); found != pending_.end()) {
                found->second.writeStatus = UsbStatusOfUrb(h.status);
            }
            return;
        }
        // A new request ends one still waiting on the same endpoint unanswered.
        if (auto found = pending_.find(key); found != pending_.end()) {
            session_.exchanges.push_back(std::move(found->second));
            pending_.erase(found);
        }
        RecordedExchange e;
        e.device = h.device;
        e.endpointNumber = key.second;
        e.requestNs = timeNs;
        e.request.assign(data.begin(), data.end());
        bytes_ += static_cast<std::int64_t>(data.size());
        // The request was never accepted, so no completion will follow and nothing is left
        // pending.
        if (h.type == kUrbError) {
            e.writeStatus = UsbStatusOfUrb(h.status);
            session_.exchanges.push_back(std::move(e));
            return;
        }
        // emplace would leave an existing entry untouched, so this relies on the erase above
        // having freed the key.
        pending_.emplace(key, std::move(e));
    }

    // Ends the open exchange whatever the status: a failed read closes it just as a reply does,
    // and a second IN completion then finds nothing to belong to.
    void TakeIn(const UsbmonHeader& h, const EndpointKey& key, std::span<const std::uint8_t> data,
                std::int64_t timeNs) {
        const auto found = pending_.find(key);
        if (found == pending_.end()) {
            return; // a drain, or a read of a request before the capture began
        }
        RecordedExchange& e = found->second;
        e.readStatus = UsbStatusOfUrb(h.status);
        e.replyNs = timeNs;
        e.reply.assign(data.begin(), data.end());
        bytes_ += static_cast<std::int64_t>(data.size());
        session_.exchanges.push_back(std::move(e));
        pending_.erase(found);
    }

    RecordedSession session_;
    std::map<EndpointKey, RecordedExchange> pending_;
    std::int64_t bytes_ = 0;
};
} // namespace

std::optional<RecordedSession> ReadRecordedSession(const QString& path, QString* error) {
    CaptureReader reader;
    if (!reader.Open(path, error)) {
        return std::nullopt;
    }
    SessionBuilder builder;
    while (const auto record = reader.Next()) {
        const auto header = DecodeUsbmonHeader(record->bytes);
        if (!header) {
            continue;
        }
        // The header's own count is not enough: if it claims 512 bytes and the record holds 100
        // after the header, 100 are taken. The subtraction relies on a decoded record being at
        // least kUsbmonHeaderSize long.
        const std::size_t available = record->bytes.size() - kUsbmonHeaderSize;
        const auto data = record->bytes.subspan(kUsbmonHeaderSize,
                                                std::min<std::size_t>(header->captured, available));
        builder.Take(*header, data, record->timeNs);
        // Counts requests and replies together, after each record, so memory can pass the limit by
        // one record's data at most.
        if (builder.Bytes() > kMaxRecordedBytes) {
            if (error != nullptr) {
                *error = QStringLiteral("%1 holds more than %2 MB of transfers")
                             .arg(path)
                             .arg(kMaxRecordedBytes / (1024 * 1024));
            }
            return std::nullopt;
        }
    }
    RecordedSession session = std::move(builder).Finish();
    // Known only once the loop has read to the end.
    session.endedInsideRecord = reader.EndedInsideRecord();
    return session;
}

} // namespace velmora::capture
