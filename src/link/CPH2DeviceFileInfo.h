#pragma once

// One USB device (the controller, or the zoom-lens device): finding and opening it, pairing its
// bulk endpoints into pipe pairs, and one request/reply transfer on a pair with bounded waits,
// cancellation and retries. The bytes themselves are moved by a UsbBackend.

#include "link/TransferCompletion.h"
#include "link/TransferErrorReporter.h"
#include "link/TransferObserver.h"
#include "link/TransportError.h"
#include "link/UsbBackend.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

namespace velmora::link {

class CPH2DeviceFileInfo {
public:
    // Open examines at most this many candidates per attempt, and makes this many attempts.
    static constexpr std::size_t kMaxCandidates = link::kMaxCandidates;
    static constexpr int kOpenAttempts = 2;
    // Each wait for a write or a read ends after this long with IoPending.
    static constexpr std::chrono::milliseconds kWaitLimit{100};
    static constexpr int kRequestAttempts = 3;
    static constexpr int kDrainAttempts = 1;

    explicit CPH2DeviceFileInfo(std::unique_ptr<UsbBackend> backend);
    virtual ~CPH2DeviceFileInfo();
    CPH2DeviceFileInfo(const CPH2DeviceFileInfo&) = delete;
    CPH2DeviceFileInfo& operator=(const CPH2DeviceFileInfo&) = delete;

    virtual bool IsOpen() const;
    // 0 = open (or already open), 1 = no matching device could be opened.
    virtual int Open(std::uint16_t vendorId, std::uint16_t productId);
    // Wakes every wait, lets running transfers end, then releases the device. Safe when closed.
    virtual void Close();
    virtual void SetShowErrors(bool show);
    // Sets the abort event of every pair, or of pair 0 only; a wait on such a pair ends at once
    // with Cancelled until the next successful Open resets the events.
    virtual void Abort(bool allPairs);

    // One write of request on OUT[pair], then one read of up to reply.size() bytes on IN[pair];
    // received gets the number of bytes read. An empty request makes a read-only transfer, which
    // drains stale input and returns true whatever happened. reply holds at most 3072 bytes.
    bool Transfer(std::size_t pair, std::span<const std::uint8_t> request,
                  std::span<std::uint8_t> reply, std::size_t& received);

    // The error of the last finished transfer attempt sequence (None after a success).
    TransportError LastError() const { return lastError_.load(); }
    // True after an Open that failed because a matching device refused access (udev rule).
    bool LastOpenDeniedAccess() const { return accessDenied_.load(); }
    // What the holder of a matching device said when it refused the last Open; empty when none.
    std::string LastOpenRefusal() const;
    bool ErrorReported() const { return errorReported_.load(); }

    // The reporter that shows the error box; null keeps the device silent. Set before use.
    void SetErrorReporter(TransferErrorReporter* reporter) { reporter_.store(reporter); }

    // The watcher shown every opening and transfer attempt as device deviceNumber; null stops
    // showing them. Set before the device is used, or between transfers.
    void SetTransferObserver(TransferObserver* observer, std::uint8_t deviceNumber) {
        deviceNumber_.store(deviceNumber);
        observer_.store(observer);
    }

private:
    struct PipePair {
        std::mutex lock; // held for the whole transfer on this pair
        PairSignal signal;
        std::optional<std::uint8_t> out; // guarded by lock
        std::optional<std::uint8_t> in;  // guarded by lock
    };

    void SetRefusal(std::string refusal);
    bool OpenCandidateMatching(std::uint16_t vendorId, std::uint16_t productId);
    bool ConfigureEndpoints();
    TransportError RunAttempts(std::size_t pair, PipePair& p, std::span<const std::uint8_t> request,
                               std::span<std::uint8_t> reply, std::size_t& received);
    TransportError RunOnce(std::size_t pair, PipePair& p, std::span<const std::uint8_t> request,
                           std::span<std::uint8_t> reply, std::size_t& received,
                           bool& cancelFailed);
    void ShowTransfer(TransferObserver& observer, std::size_t pair, PipePair& p,
                      std::span<const std::uint8_t> request, std::span<std::uint8_t> reply,
                      ObservedUrb write, ObservedUrb read);
    void ReportFailure(std::size_t pair, std::span<const std::uint8_t> request,
                       TransportError error);

    std::unique_ptr<UsbBackend> backend_;
    std::mutex lifecycle_; // serialises Open and Close
    std::array<PipePair, kMaxPipePairs> pairs_;
    std::atomic<bool> open_{false};
    std::atomic<bool> errorReported_{false};
    std::atomic<bool> showErrors_{true};
    std::atomic<bool> accessDenied_{false};
    mutable std::mutex refusalLock_;
    std::string refusal_; // guarded by refusalLock_
    std::atomic<TransportError> lastError_{TransportError::None};
    std::atomic<TransferErrorReporter*> reporter_{nullptr};
    std::atomic<TransferObserver*> observer_{nullptr};
    std::atomic<std::uint8_t> deviceNumber_{0};
};

} // namespace velmora::link
