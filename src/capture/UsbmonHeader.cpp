/*
 * Converts the usbmon header between its struct and its 64 bytes, field by field at fixed offsets.
 * Going through explicit little-endian reads and writes keeps the file format independent of the
 * struct's padding and the host's byte order. Encoding and decoding share the offsets and name the
 * same width for each field, so a change to one needs the same change in the other.
 */
#include "capture/UsbmonHeader.h"

#include <QtEndian>
#include <algorithm>

namespace velmora::capture {
namespace {
// Field offsets of the header, written once.
constexpr std::size_t kIdAt = 0;
constexpr std::size_t kTypeAt = 8;
constexpr std::size_t kTransferTypeAt = 9;
constexpr std::size_t kEndpointAt = 10;
constexpr std::size_t kDeviceAt = 11;
constexpr std::size_t kBusAt = 12;
constexpr std::size_t kSetupFlagAt = 14;
constexpr std::size_t kDataFlagAt = 15;
constexpr std::size_t kSecondsAt = 16;
constexpr std::size_t kMicrosecondsAt = 24;
constexpr std::size_t kStatusAt = 28;
constexpr std::size_t kLengthAt = 32;
constexpr std::size_t kCapturedAt = 36;
constexpr std::size_t kSetupAt = 40;
constexpr std::size_t kIntervalAt = 48;
constexpr std::size_t kStartFrameAt = 52;
constexpr std::size_t kTransferFlagsAt = 56;
constexpr std::size_t kDescriptorCountAt = 60;
// Catches a layout whose last four-byte field no longer ends at byte 64; a wrong offset in the
// middle would pass.
static_assert(kDescriptorCountAt + 4 == kUsbmonHeaderSize);

// The value's type decides how many bytes are written, which is why callers spell it out: a bus
// number written as 32 bits would run from byte 12 over both flags at 14 and 15.
template <typename T>
void Put(std::span<std::uint8_t, kUsbmonHeaderSize> out, std::size_t at, T v) {
    qToLittleEndian<T>(v, out.data() + at);
}
// Does no bounds check of its own and relies on the caller having checked the length.
template <typename T> T Get(std::span<const std::uint8_t> in, std::size_t at) {
    return qFromLittleEndian<T>(in.data() + at);
}
} // namespace

// The fields cover the 64 bytes without a hole, so the output may be a reused buffer with old
// content.
void EncodeUsbmonHeader(const UsbmonHeader& header,
                        std::span<std::uint8_t, kUsbmonHeaderSize> out) {
    Put<std::uint64_t>(out, kIdAt, header.id);
    out[kTypeAt] = header.type;
    out[kTransferTypeAt] = header.transferType;
    out[kEndpointAt] = header.endpoint;
    out[kDeviceAt] = header.device;
    Put<std::uint16_t>(out, kBusAt, header.bus);
    out[kSetupFlagAt] = header.setupFlag;
    out[kDataFlagAt] = header.dataFlag;
    Put<std::int64_t>(out, kSecondsAt, header.seconds);
    Put<std::int32_t>(out, kMicrosecondsAt, header.microseconds);
    Put<std::int32_t>(out, kStatusAt, header.status);
    Put<std::uint32_t>(out, kLengthAt, header.length);
    Put<std::uint32_t>(out, kCapturedAt, header.captured);
    std::copy(header.setup.begin(), header.setup.end(), out.data() + kSetupAt);
    Put<std::int32_t>(out, kIntervalAt, header.interval);
    Put<std::int32_t>(out, kStartFrameAt, header.startFrame);
    Put<std::uint32_t>(out, kTransferFlagsAt, header.transferFlags);
    Put<std::uint32_t>(out, kDescriptorCountAt, header.descriptorCount);
}

std::optional<UsbmonHeader> DecodeUsbmonHeader(std::span<const std::uint8_t> bytes) {
    // This single check covers every read below. Longer input is fine, as the event's data
    // normally follows the header; whether the captured count fits that data is left to the
    // caller, and so are unknown event types.
    if (bytes.size() < kUsbmonHeaderSize) {
        return std::nullopt;
    }
    UsbmonHeader h;
    h.id = Get<std::uint64_t>(bytes, kIdAt);
    h.type = bytes[kTypeAt];
    h.transferType = bytes[kTransferTypeAt];
    h.endpoint = bytes[kEndpointAt];
    h.device = bytes[kDeviceAt];
    h.bus = Get<std::uint16_t>(bytes, kBusAt);
    h.setupFlag = bytes[kSetupFlagAt];
    h.dataFlag = bytes[kDataFlagAt];
    h.seconds = Get<std::int64_t>(bytes, kSecondsAt);
    h.microseconds = Get<std::int32_t>(bytes, kMicrosecondsAt);
    h.status = Get<std::int32_t>(bytes, kStatusAt);
    h.length = Get<std::uint32_t>(bytes, kLengthAt);
    h.captured = Get<std::uint32_t>(bytes, kCapturedAt);
    // The setup bytes are copied whatever the setup flag says, so a reader has to look at the flag
    // before using them.
    std::copy_n(bytes.data() + kSetupAt, h.setup.size(), h.setup.begin());
    h.interval = Get<std::int32_t>(bytes, kIntervalAt);
    h.startFrame = Get<std::int32_t>(bytes, kStartFrameAt);
    h.transferFlags = Get<std::uint32_t>(bytes, kTransferFlagsAt);
    h.descriptorCount = Get<std::uint32_t>(bytes, kDescriptorCountAt);
    return h;
}

} // namespace velmora::capture
