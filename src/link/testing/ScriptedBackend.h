#pragma once

// A USB device that follows a script, for the link's tests: the candidates present, their
// endpoints, and for every request the answer (a reply after a delay, silence, an error, a write
// that never completes). Unplugging completes whatever is pending with NoDevice. It counts what
// the device class does to it, so tests can check the transfer rules on real threads.

#include "link/UsbBackend.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace velmora::link::testing {

struct ScriptedCandidate {
    UsbDeviceIds ids;
    std::vector<UsbEndpoint> endpoints{{0x01, UsbTransferType::Bulk},
                                       {0x81, UsbTransferType::Bulk},
                                       {0x02, UsbTransferType::Bulk},
                                       {0x82, UsbTransferType::Bulk}};
    UsbStatus openResult = UsbStatus::Ok;
};

// What the device does with one request.
struct ScriptedAnswer {
    enum class Kind {
        Reply,      // bytes become readable after delay
        Silence,    // the write is taken, no reply ever comes
        WriteError, // the write completes with error
        WriteHang,  // the write never completes
        ReadError,  // the write is taken, the read completes with error
    };
    Kind kind = Kind::Reply;
    std::vector<std::uint8_t> bytes;
    std::chrono::microseconds delay{0};
    UsbStatus error = UsbStatus::Ok;

    static ScriptedAnswer Reply(std::vector<std::uint8_t> bytes,
                                std::chrono::microseconds delay = {});
    static ScriptedAnswer Silence();
    static ScriptedAnswer WriteError(UsbStatus error);
    static ScriptedAnswer WriteHang();
    static ScriptedAnswer ReadError(UsbStatus error);
};

class ScriptedBackend final : public UsbBackend {
public:
    using Responder =
        std::function<ScriptedAnswer(std::size_t pair, std::span<const std::uint8_t> request)>;

    explicit ScriptedBackend(std::vector<ScriptedCandidate> candidates);
    ~ScriptedBackend() override;

    // How requests are answered; called on the thread that writes, under the backend's lock.
    void SetResponder(Responder responder);
    // A reply already waiting on pair when the next read starts (input left over).
    void QueueStaleReply(std::size_t pair, std::vector<std::uint8_t> bytes);
    // Makes every later Cancel report failure (the completion still arrives).
    void SetCancelFails(bool fails);
    void Unplug();
    void Replug();

    // Counters.
    std::size_t Writes(std::size_t pair) const;
    std::size_t Reads(std::size_t pair) const;
    std::size_t Cancels() const { return cancels_.load(); }
    std::size_t Opens() const { return opens_.load(); }
    std::size_t Closes() const { return closes_.load(); }
    std::vector<std::size_t> OpenedIndices() const;
    std::vector<std::uint8_t> LastRequest(std::size_t pair) const;
    bool InFlight() const;

    std::vector<UsbDeviceIds> Candidates(UsbDeviceIds wanted) override;
    UsbStatus Open(std::size_t index) override;
    std::vector<UsbEndpoint> Endpoints() override;
    UsbStatus SubmitWrite(TransferSlot slot, std::uint8_t endpoint,
                          std::span<const std::uint8_t> data,
                          TransferCompletion& completion) override;
    UsbStatus SubmitRead(TransferSlot slot, std::uint8_t endpoint, std::span<std::uint8_t> buffer,
                         TransferCompletion& completion) override;
    bool Cancel(TransferSlot slot) override;
    void Close() override;
    bool LastOpenDeniedAccess() const override;

private:
    using Clock = std::chrono::steady_clock;

    struct Ready {
        std::optional<std::vector<std::uint8_t>> bytes; // nothing: the read fails with error
        UsbStatus error = UsbStatus::Ok;
        Clock::time_point at;
    };
    struct PendingRead {
        TransferCompletion* completion = nullptr;
        std::span<std::uint8_t> buffer;
    };
    struct PairState {
        std::deque<Ready> replies;
        std::optional<PendingRead> read;
        TransferCompletion* hungWrite = nullptr;
        std::size_t writes = 0;
        std::size_t reads = 0;
        std::vector<std::uint8_t> lastRequest;
    };

    // Completes the pending read of pair when its reply is due; true when it did.
    bool DeliverLocked(PairState& pair, Clock::time_point now);
    void RunTimer();

    mutable std::mutex mutex_;
    std::condition_variable timerWake_;
    std::vector<ScriptedCandidate> candidates_;
    Responder responder_;
    std::vector<PairState> pairs_;
    std::optional<std::size_t> openIndex_;
    std::vector<std::size_t> openedIndices_;
    bool present_ = true;
    bool cancelFails_ = false;
    bool lastDenied_ = false;
    bool stopping_ = false;
    std::atomic<std::size_t> cancels_{0};
    std::atomic<std::size_t> opens_{0};
    std::atomic<std::size_t> closes_{0};
    std::thread timer_;
};

} // namespace velmora::link::testing
