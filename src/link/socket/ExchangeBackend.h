#pragma once

// A transport backend for devices that answer a whole request at once (the simulated machine
// in this process, or one behind a socket): the write hands the request over and gets the
// device's answer; the read then delivers it, after the device's latency, or never (a silent
// device) until the device class cancels it. Derived classes only say how to list, attach and
// exchange.

#include "link/UsbBackend.h"
#include "link/socket/DeviceExchange.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace velmora::link {

class ExchangeBackend : public UsbBackend {
public:
    ExchangeBackend();
    ~ExchangeBackend() override;
    ExchangeBackend(const ExchangeBackend&) = delete;
    ExchangeBackend& operator=(const ExchangeBackend&) = delete;

    std::vector<UsbDeviceIds> Candidates(UsbDeviceIds wanted) final;
    UsbStatus Open(std::size_t index) final;
    std::vector<UsbEndpoint> Endpoints() final;
    UsbStatus SubmitWrite(TransferSlot slot, std::uint8_t endpoint,
                          std::span<const std::uint8_t> data, TransferCompletion& completion) final;
    UsbStatus SubmitRead(TransferSlot slot, std::uint8_t endpoint, std::span<std::uint8_t> buffer,
                         TransferCompletion& completion) final;
    bool Cancel(TransferSlot slot) final;
    void Close() final;

private:
    virtual std::vector<PresentDevice> ListDevices() = 0;
    virtual std::optional<std::uint64_t> AttachDevice(ExchangeDevice device) = 0;
    virtual ExchangeAnswer ExchangeWith(ExchangeDevice device, std::uint64_t session,
                                        std::size_t pair,
                                        std::span<const std::uint8_t> request) = 0;

    struct PendingRead {
        bool hasReply = false;
        std::vector<std::uint8_t> reply;
        std::chrono::microseconds latency{0};
        TransferCompletion* waiting = nullptr;
        std::span<std::uint8_t> buffer;
        std::optional<std::chrono::steady_clock::time_point> due;
    };

    void StopCompleter();
    void CompleterLoop();
    // Takes the waiting read of pair out with its outcome; the caller completes it unlocked.
    TransferCompletion* Deliver(PendingRead& p, UsbStatus& status, std::size_t& n);

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::array<PendingRead, kMaxPipePairs> pairs_;
    std::vector<PresentDevice> candidates_;
    std::optional<ExchangeDevice> device_;
    std::uint64_t session_ = 0;
    std::thread completer_;
};

} // namespace velmora::link
