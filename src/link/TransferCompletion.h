#pragma once

// Completion signalling for one pipe pair. The write and the read of a pair and the pair's abort
// event all wake the same condition variable, so a wait for "this transfer or the abort" is one
// wait, bounded by a deadline, with nothing allocated.

#include "link/UsbStatus.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace velmora::link {

class PairSignal;

// The report a backend gives for one submitted transfer.
class TransferCompletion {
public:
    explicit TransferCompletion(PairSignal& signal) : signal_(signal) {}
    TransferCompletion(const TransferCompletion&) = delete;
    TransferCompletion& operator=(const TransferCompletion&) = delete;

    // Called by the backend, exactly once per transfer it started, from any thread.
    void Complete(UsbStatus status, std::size_t transferred);

private:
    friend class PairSignal;
    PairSignal& signal_;
    bool done_ = false; // guarded by the pair signal's mutex
    UsbStatus status_ = UsbStatus::Ok;
    std::size_t transferred_ = 0;
};

class PairSignal {
public:
    using Clock = std::chrono::steady_clock;

    enum class WaitResult { Completed, Aborted, TimedOut };

    struct Outcome {
        UsbStatus status = UsbStatus::Ok;
        std::size_t transferred = 0;
    };

    PairSignal() = default;
    PairSignal(const PairSignal&) = delete;
    PairSignal& operator=(const PairSignal&) = delete;

    TransferCompletion& Write() { return write_; }
    TransferCompletion& Read() { return read_; }

    // Marks a completion as not done, before its transfer is submitted.
    void Arm(TransferCompletion& completion);
    bool IsDone(TransferCompletion& completion);
    Outcome OutcomeOf(TransferCompletion& completion);

    // Waits until completion is done, the abort event is set, or deadline passes. An abort that
    // is already set wins over a completion, so Abort ends a transfer at once.
    WaitResult WaitFor(TransferCompletion& completion, Clock::time_point deadline);

    // Waits for the completion without regard to the abort event: used after a cancel, before
    // the transfer's buffer may be touched again. The backend bounds this wait (Cancel contract).
    void WaitReaped(TransferCompletion& completion);

    // Manual-reset abort event.
    void SetAbort();
    void ResetAbort();

private:
    friend class TransferCompletion;
    void Report(TransferCompletion& completion, UsbStatus status, std::size_t transferred);

    std::mutex mutex_;
    std::condition_variable wake_;
    bool abort_ = false;
    TransferCompletion write_{*this};
    TransferCompletion read_{*this};
};

} // namespace velmora::link
