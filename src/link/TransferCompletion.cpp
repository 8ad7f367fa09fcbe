/*
 * Records how transfers end and wakes the threads waiting for them. A transfer is armed,
 * submitted, waited for with WaitFor and then read with OutcomeOf; after a cancel, WaitReaped
 * takes the place of the bounded wait. One mutex guards both completions and the abort flag, so a
 * waiter sees done together with its status and byte count.
 */
#include "link/TransferCompletion.h"

namespace velmora::link {

void TransferCompletion::Complete(UsbStatus status, std::size_t transferred) {
    signal_.Report(*this, status, transferred);
}

void PairSignal::Report(TransferCompletion& completion, UsbStatus status, std::size_t transferred) {
    {
        const std::lock_guard lock(mutex_);
        completion.done_ = true;
        completion.status_ = status;
        completion.transferred_ = transferred;
    }
    // The write, the read and the abort share this condition variable, so every waiter is woken
    // and tests its own predicate again.
    wake_.notify_all();
}

// Arming after the submit could wipe out a completion that was reported before the submit
// returned, and the wait would then run to its deadline.
void PairSignal::Arm(TransferCompletion& completion) {
    const std::lock_guard lock(mutex_);
    completion.done_ = false;
    completion.status_ = UsbStatus::Ok;
    completion.transferred_ = 0;
}

bool PairSignal::IsDone(TransferCompletion& completion) {
    const std::lock_guard lock(mutex_);
    return completion.done_;
}

// Meaningful only once the completion is done: a freshly armed one reads as Ok with 0 bytes.
PairSignal::Outcome PairSignal::OutcomeOf(TransferCompletion& completion) {
    const std::lock_guard lock(mutex_);
    return {completion.status_, completion.transferred_};
}

PairSignal::WaitResult PairSignal::WaitFor(TransferCompletion& completion,
                                           Clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    // The predicate is tested before sleeping, so a completion that is already done returns at
    // once, even with a deadline in the past.
    const bool woken = wake_.wait_until(lock, deadline, [&] { return abort_ || completion.done_; });
    if (abort_) {
        return WaitResult::Aborted;
    }
    return woken ? WaitResult::Completed : WaitResult::TimedOut;
}

void PairSignal::WaitReaped(TransferCompletion& completion) {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [&] { return completion.done_; });
}

void PairSignal::SetAbort() {
    {
        const std::lock_guard lock(mutex_);
        abort_ = true;
    }
    wake_.notify_all();
}

void PairSignal::ResetAbort() {
    const std::lock_guard lock(mutex_);
    abort_ = false;
}

} // namespace velmora::link
