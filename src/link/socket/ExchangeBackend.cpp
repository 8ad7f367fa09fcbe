/*
 * Makes devices that answer a request in one call look like USB transfers. A write runs the whole
 * exchange and stores the answer for its pipe pair; the read on that pair then collects it, at
 * once if there is no latency, or through the completer thread when it falls due. The expected
 * order is Candidates, Open, then a write before its read, because only SubmitRead delivers a
 * reply or starts its delay. mutex_ guards the shared state and is released before a completion is
 * called.
 */
#include "link/socket/ExchangeBackend.h"

#include <algorithm>
#include <thread>

namespace velmora::link {
namespace {
// How long before a delayed reply is due the completer stops sleeping.
constexpr auto kSpinBeforeDue = std::chrono::microseconds(120);

// Two bulk pipe pairs: ordinary commands on the first, the long reads on the second.
constexpr std::array<UsbEndpoint, 4> kEndpoints{{{0x01, UsbTransferType::Bulk},
                                                 {0x81, UsbTransferType::Bulk},
                                                 {0x02, UsbTransferType::Bulk},
                                                 {0x82, UsbTransferType::Bulk}}};
} // namespace

// The thread may enter CompleterLoop before this constructor returns, so the members the loop uses
// must be declared ahead of completer_.
ExchangeBackend::ExchangeBackend() : completer_([this] { CompleterLoop(); }) {}

ExchangeBackend::~ExchangeBackend() {
    StopCompleter();
}

// Must not run on the completer thread or with mutex_ held, as the join would then wait forever. A
// second call finds the thread already joined and skips the join. Reads still waiting are not
// completed here; Close does that.
void ExchangeBackend::StopCompleter() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so that the change can't fall between the loop's check of stopping_
        // and its wait, where the wake-up would be lost.
        stopping_ = true;
    }
    wake_.notify_all();
    if (completer_.joinable()) {
        completer_.join();
    }
}

std::vector<UsbDeviceIds> ExchangeBackend::Candidates(UsbDeviceIds /*wanted*/) {
    std::vector<PresentDevice> present = ListDevices();
    std::vector<UsbDeviceIds> ids;
    for (const PresentDevice& p : present) {
        ids.push_back({p.vendorId, p.productId});
    }
    std::lock_guard lock(mutex_);
    // Stored in the same order as the returned ids, since Open takes a position in that list.
    candidates_ = std::move(present);
    return ids;
}

UsbStatus ExchangeBackend::Open(std::size_t index) {
    std::optional<ExchangeDevice> device;
    {
        std::lock_guard lock(mutex_);
        if (index >= candidates_.size()) {
            return UsbStatus::NotFound;
        }
        // Copied out so that AttachDevice runs without the lock.
        device = candidates_[index].device;
    }
    const std::optional<std::uint64_t> session = AttachDevice(*device);
    if (!session) {
        return UsbStatus::NoDevice;
    }
    std::lock_guard lock(mutex_);
    device_ = device;
    session_ = *session;
    // Clears replies left from an earlier session, which the first read of the new one would
    // otherwise receive.
    for (PendingRead& p : pairs_) {
        p = PendingRead{};
    }
    return UsbStatus::Ok;
}

std::vector<UsbEndpoint> ExchangeBackend::Endpoints() {
    return {kEndpoints.begin(), kEndpoints.end()};
}

// Blocks the caller for as long as ExchangeWith takes. The pair in the slot decides where the
// answer goes; the endpoint address is ignored. When NoDevice is returned, the completion is not
// called.
UsbStatus ExchangeBackend::SubmitWrite(TransferSlot slot, std::uint8_t /*endpoint*/,
                                       std::span<const std::uint8_t> data,
                                       TransferCompletion& completion) {
    ExchangeDevice device{};
    std::uint64_t session = 0;
    {
        std::lock_guard lock(mutex_);
        if (!device_ || slot.pair >= pairs_.size()) {
            return UsbStatus::NoDevice;
        }
        device = *device_;
        session = session_;
    }
    ExchangeAnswer answer = ExchangeWith(device, session, slot.pair, data);
    if (answer.outcome == ExchangeAnswer::Outcome::Gone) {
        return UsbStatus::NoDevice;
    }
    {
        std::lock_guard lock(mutex_);
        PendingRead& p = pairs_[slot.pair];
        // Replaces any unread reply of this pair. Silence still lets the write succeed; it only
        // leaves the later read without an answer.
        p.hasReply = answer.outcome == ExchangeAnswer::Outcome::Reply;
        p.reply = std::move(answer.reply);
        p.latency = answer.latency;
    }
    // Called after the reply is stored, so a read submitted from within the completion already
    // finds it.
    completion.Complete(UsbStatus::Ok, data.size());
    return UsbStatus::Ok;
}

UsbStatus ExchangeBackend::SubmitRead(TransferSlot slot, std::uint8_t /*endpoint*/,
                                      std::span<std::uint8_t> buffer,
                                      TransferCompletion& completion) {
    TransferCompletion* ready = nullptr;
    UsbStatus status = UsbStatus::Ok;
    std::size_t n = 0;
    {
        std::lock_guard lock(mutex_);
        if (!device_ || slot.pair >= pairs_.size()) {
            return UsbStatus::NoDevice;
        }
        PendingRead& p = pairs_[slot.pair];
        // A pair holds one waiting read; a second one would take the place of the first.
        p.waiting = &completion;
        p.buffer = buffer;
        if (p.hasReply && p.latency.count() == 0) {
            ready = Deliver(p, status, n);
        } else if (p.hasReply) {
            // The latency counts from the submission of the read, not from the write. The
            // completer is woken because it may be asleep with no due time or a later one.
            p.due = std::chrono::steady_clock::now() + p.latency;
            wake_.notify_all();
        }
        // Without a reply the read waits: a silent device answers only a cancel.
    }
    if (ready != nullptr) {
        ready->Complete(status, n);
    }
    return UsbStatus::Ok;
}

// The caller holds mutex_, has checked that a read is waiting, and calls the returned completion
// after unlocking. A 10-byte reply for an 8-byte buffer copies 8 bytes, reports Overflow and drops
// the other 2.
TransferCompletion* ExchangeBackend::Deliver(PendingRead& p, UsbStatus& status, std::size_t& n) {
    n = std::min(p.reply.size(), p.buffer.size());
    std::copy_n(p.reply.begin(), n, p.buffer.begin());
    status = p.reply.size() > p.buffer.size() ? UsbStatus::Overflow : UsbStatus::Ok;
    TransferCompletion* done = p.waiting;
    p.waiting = nullptr;
    p.hasReply = false;
    p.due.reset();
    p.reply.clear();
    return done;
}

bool ExchangeBackend::Cancel(TransferSlot slot) {
    if (slot.direction == TransferDirection::Write || slot.pair >= pairs_.size()) {
        return true; // writes complete as they are submitted
    }
    TransferCompletion* waiting = nullptr;
    {
        std::lock_guard lock(mutex_);
        PendingRead& p = pairs_[slot.pair];
        waiting = p.waiting;
        // Taken under the lock, so either this call or Deliver gets the completion, not both. The
        // stored reply stays and can still answer a later read.
        p.waiting = nullptr;
        p.due.reset();
    }
    if (waiting != nullptr) {
        waiting->Complete(UsbStatus::Cancelled, 0);
    }
    return true;
}

void ExchangeBackend::Close() {
    std::vector<TransferCompletion*> waiting;
    {
        std::lock_guard lock(mutex_);
        for (PendingRead& p : pairs_) {
            if (p.waiting != nullptr) {
                waiting.push_back(p.waiting);
            }
            p = PendingRead{};
        }
        // From here on new submissions return NoDevice.
        device_.reset();
        session_ = 0;
    }
    for (TransferCompletion* c : waiting) {
        c->Complete(UsbStatus::Cancelled, 0);
    }
}

// Holds the mutex except while sleeping, yielding or calling a completion. Each round finds the
// earliest due time, waits for it and delivers what has fallen due.
void ExchangeBackend::CompleterLoop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        std::optional<std::chrono::steady_clock::time_point> next;
        for (PendingRead& p : pairs_) {
            if (p.waiting != nullptr && p.due) {
                next = next ? std::min(*next, *p.due) : *p.due;
            }
        }
        if (!next) {
            // Needs no predicate: after any wake-up, even a spurious one, the loop looks at
            // stopping_ and the due times again.
            wake_.wait(lock);
            continue;
        }
        // A sleeping thread wakes tens of microseconds late, which would stretch a set reply
        // latency by half again; the last stretch before a due reply is waited out awake.
        const auto wakeEarly = *next - kSpinBeforeDue;
        if (std::chrono::steady_clock::now() < wakeEarly) {
            // A wake-up before the timeout may mean an earlier due time or a stop, so the round
            // starts over. With 500 µs of latency the sleep ends at about 380 µs and the rest is
            // spent yielding.
            if (wake_.wait_until(lock, wakeEarly) == std::cv_status::no_timeout) {
                continue;
            }
        }
        // Submissions and cancels can go on during this stretch, which is why the waiting read and
        // its due time are checked again below.
        lock.unlock();
        while (std::chrono::steady_clock::now() < *next) {
            std::this_thread::yield();
        }
        lock.lock();
        for (PendingRead& p : pairs_) {
            if (p.waiting != nullptr && p.due && *p.due <= std::chrono::steady_clock::now()) {
                UsbStatus status{};
                std::size_t n = 0;
                TransferCompletion* done = Deliver(p, status, n);
                lock.unlock();
                done->Complete(status, n);
                lock.lock();
            }
        }
    }
}

} // namespace velmora::link
