#pragma once

// The 64-byte header Linux's usbmon puts before each URB event in its memory-mapped form (pcap
// link type 220, LINKTYPE_USB_LINUX_MMAPPED), little-endian as on the hosts that write it. A
// session recording is a sequence of these events, so that a capture taken with tcpdump on
// usbmon and one taken by the tools are the same kind of file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace velmora::capture {

inline constexpr int kUsbLinuxMmappedLinkType = 220;
inline constexpr std::size_t kUsbmonHeaderSize = 64;

// Event types.
inline constexpr std::uint8_t kUrbSubmit = 'S';
inline constexpr std::uint8_t kUrbComplete = 'C';
inline constexpr std::uint8_t kUrbError = 'E';

// Transfer types.
inline constexpr std::uint8_t kUrbIsochronous = 0;
inline constexpr std::uint8_t kUrbInterrupt = 1;
inline constexpr std::uint8_t kUrbControl = 2;
inline constexpr std::uint8_t kUrbBulk = 3;

// Flag values when no setup packet or no data follows (0 means present).
inline constexpr std::uint8_t kNoSetup = '-';
inline constexpr std::uint8_t kNoDataIn = '<';
inline constexpr std::uint8_t kNoDataOut = '>';

// Statuses as usbmon reports them: 0 or a negated Linux errno.
namespace urb_status {
inline constexpr std::int32_t kOk = 0;
inline constexpr std::int32_t kInProgress = -115;      // EINPROGRESS: a submission
inline constexpr std::int32_t kUnlinked = -2;          // ENOENT: cancelled
inline constexpr std::int32_t kIoError = -5;           // EIO
inline constexpr std::int32_t kNoSuchAddress = -6;     // ENXIO
inline constexpr std::int32_t kNoDevice = -19;         // ENODEV
inline constexpr std::int32_t kBusy = -16;             // EBUSY
inline constexpr std::int32_t kInvalid = -22;          // EINVAL
inline constexpr std::int32_t kStall = -32;            // EPIPE
inline constexpr std::int32_t kProtocol = -71;         // EPROTO
inline constexpr std::int32_t kOverflow = -75;         // EOVERFLOW
inline constexpr std::int32_t kConnectionReset = -104; // ECONNRESET: unlinked
inline constexpr std::int32_t kShutdown = -108;        // ESHUTDOWN
inline constexpr std::int32_t kTimedOut = -110;        // ETIMEDOUT
inline constexpr std::int32_t kAccess = -13;           // EACCES
} // namespace urb_status

struct UsbmonHeader {
    std::uint64_t id = 0; // the same for a URB's submission and completion
    std::uint8_t type = kUrbSubmit;
    std::uint8_t transferType = kUrbBulk;
    std::uint8_t endpoint = 0; // bit 7 set: IN
    std::uint8_t device = 0;
    std::uint16_t bus = 0;
    std::uint8_t setupFlag = kNoSetup;
    std::uint8_t dataFlag = 0;
    std::int64_t seconds = 0;
    std::int32_t microseconds = 0;
    std::int32_t status = 0;
    std::uint32_t length = 0;   // the URB's length (asked for, or moved on completion)
    std::uint32_t captured = 0; // the data bytes that follow the header
    std::array<std::uint8_t, 8> setup{};
    std::int32_t interval = 0;
    std::int32_t startFrame = 0;
    std::uint32_t transferFlags = 0;
    std::uint32_t descriptorCount = 0;

    bool IsIn() const { return (endpoint & 0x80u) != 0; }
    friend bool operator==(const UsbmonHeader&, const UsbmonHeader&) = default;
};

void EncodeUsbmonHeader(const UsbmonHeader& header, std::span<std::uint8_t, kUsbmonHeaderSize> out);

// Nothing when bytes are shorter than a header.
std::optional<UsbmonHeader> DecodeUsbmonHeader(std::span<const std::uint8_t> bytes);

} // namespace velmora::capture
