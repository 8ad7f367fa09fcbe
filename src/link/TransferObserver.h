#pragma once

// What a device class shows of its traffic to whoever watches it (the session recorder): every
// transfer attempt with its request, its reply and the outcome of each half as the USB stack
// reported it, and every opening of the device. The watcher is called on the transferring
// thread while the pair lock is held, so it must be quick and must not allocate per call.

#include "link/UsbBackend.h"
#include "link/UsbStatus.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace velmora::link {

// One half of a transfer attempt (the write or the read). Times are nanoseconds since the epoch
// of the system clock.
struct ObservedUrb {
    bool attempted = false;              // the half was asked for
    UsbStatus submitted = UsbStatus::Ok; // Ok when the stack took it
    UsbStatus completed = UsbStatus::Ok; // the completion's status, when submitted
    std::size_t transferred = 0;         // bytes moved by the completion
    std::int64_t submitNs = 0;
    std::int64_t doneNs = 0;
};

struct ObservedTransfer {
    std::uint8_t deviceNumber = 0; // the number the watcher was given for this device
    std::size_t pair = 0;
    std::uint8_t outEndpoint = 0;
    std::uint8_t inEndpoint = 0;
    std::span<const std::uint8_t> request; // empty for a read-only drain
    std::size_t readLength = 0;            // the size of the read's buffer
    std::span<const std::uint8_t> reply;   // the bytes the read delivered
    ObservedUrb write;
    ObservedUrb read;
};

class TransferObserver {
public:
    virtual ~TransferObserver() = default;
    // The device numbered deviceNumber was opened; its descriptor carries ids.
    virtual void DeviceOpened(std::uint8_t deviceNumber, UsbDeviceIds ids, std::int64_t timeNs) = 0;
    virtual void TransferSeen(const ObservedTransfer& transfer) = 0;
};

// Nanoseconds since the epoch of the system clock, the time base of observed transfers.
std::int64_t ObservedTimeNs();

} // namespace velmora::link
