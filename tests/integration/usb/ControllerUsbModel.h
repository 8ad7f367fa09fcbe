#pragma once

// The controller's USB device node as the kernel's usbfs presents it to libusb, answered by the
// simulated machine: an OUT URB carries a request to the machine, whose reply completes the next
// IN URB on the same pipe pair. Submitted URBs wait here until libusb reaps them, so cancels
// (DISCARDURB) and reaps race as they do on a real bus. Faults: stall the next read, stay
// silent (reads never complete), and unplug (every URB in flight ends with ENODEV).

#include "sim/SimulatedMachine.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

typedef struct _UMockdevIoctlBase UMockdevIoctlBase;
typedef struct _UMockdevIoctlClient UMockdevIoctlClient;
typedef struct _UMockdevIoctlData UMockdevIoctlData;

namespace velmora::link::usbtest {

class ControllerUsbModel {
public:
    explicit ControllerUsbModel(std::shared_ptr<sim::SimulatedMachine> machine);
    ~ControllerUsbModel();
    ControllerUsbModel(const ControllerUsbModel&) = delete;
    ControllerUsbModel& operator=(const ControllerUsbModel&) = delete;

    UMockdevIoctlBase* Handler() const { return handler_; }

    void StallNextRead() { stallNextRead_.store(true); }
    void SetSilent(bool silent) { silent_.store(silent); }
    // Ends every URB in flight with ENODEV and refuses every later ioctl.
    void Unplug();

    int ClearHalts() const { return clearHalts_.load(); }
    int Discards() const { return discards_.load(); }
    int Claims() const { return claims_.load(); }
    int Releases() const { return releases_.load(); }
    // True when the interface was released while URBs were still in flight.
    bool ReleasedWithUrbsInFlight() const { return releasedWithUrbsInFlight_.load(); }
    std::size_t BytesWritten() const { return bytesWritten_.load(); }
    // IN URBs submitted and not yet completed.
    std::size_t PendingReads() const;
    // URBs submitted and not yet reaped.
    std::size_t InFlight() const;

private:
    struct Urb {
        UMockdevIoctlData* data = nullptr; // the client's usbdevfs_urb, with its buffer resolved
        std::uint8_t endpoint = 0;
        int status = 0;
        int actualLength = 0;
    };

    static int OnIoctl(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, void* self);
    bool Handle(UMockdevIoctlClient* client);
    void Submit(UMockdevIoctlClient* client);
    void Reap(UMockdevIoctlClient* client);
    void Discard(UMockdevIoctlClient* client);
    void ExchangeLocked(std::size_t pair, std::vector<std::uint8_t> request);
    void MatchReadsLocked();
    void CompleteLocked(Urb urb, int status, int actualLength);

    std::shared_ptr<sim::SimulatedMachine> machine_;
    UMockdevIoctlBase* handler_;
    mutable std::mutex mutex_;
    std::optional<std::uint64_t> session_;
    std::deque<Urb> pendingReads_;
    std::deque<std::vector<std::uint8_t>> replies_[2];
    std::deque<Urb> completed_;
    std::size_t inFlight_ = 0;
    std::atomic<bool> stallNextRead_{false};
    std::atomic<bool> silent_{false};
    std::atomic<bool> unplugged_{false};
    std::atomic<int> clearHalts_{0};
    std::atomic<int> discards_{0};
    std::atomic<int> claims_{0};
    std::atomic<int> releases_{0};
    std::atomic<bool> releasedWithUrbsInFlight_{false};
    std::atomic<std::size_t> bytesWritten_{0};
};

} // namespace velmora::link::usbtest
