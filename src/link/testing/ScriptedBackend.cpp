/*
 * Plays a USB device from a script, in memory. A write asks the responder for an answer, which
 * either settles the write or queues something for the pair's read; a read is completed at once if
 * the front entry is due, otherwise by the timer thread. State is shared between callers and timer
 * under mutex_. The responder and the completions run with that lock held, so they must not wait
 * for another thread that needs this backend.
 */
#include "link/testing/ScriptedBackend.h"

#include <algorithm>
#include <utility>

namespace velmora::link::testing {

// The delay counts from the write, not from the read.
ScriptedAnswer ScriptedAnswer::Reply(std::vector<std::uint8_t> bytes,
                                     std::chrono::microseconds delay) {
    return {Kind::Reply, std::move(bytes), delay, UsbStatus::Ok};
}
// The write succeeds but queues nothing, so a waiting read stays pending until a cancel, an unplug
// or some other reply.
ScriptedAnswer ScriptedAnswer::Silence() {
    return {Kind::Silence, {}, {}, UsbStatus::Ok};
}
// SubmitWrite still returns Ok; the error arrives through the completion.
ScriptedAnswer ScriptedAnswer::WriteError(UsbStatus error) {
    return {Kind::WriteError, {}, {}, error};
}
// The write's completion is held back until Cancel or Unplug calls it.
ScriptedAnswer ScriptedAnswer::WriteHang() {
    return {Kind::WriteHang, {}, {}, UsbStatus::Ok};
}
// The write succeeds and the error waits in the reply queue for the read.
ScriptedAnswer ScriptedAnswer::ReadError(UsbStatus error) {
    return {Kind::ReadError, {}, {}, error};
}

// The timer thread uses the mutex and pairs_ at once, so timer_ must be initialised after them.
// Pair numbers passed to the methods have to be below kMaxPipePairs.
ScriptedBackend::ScriptedBackend(std::vector<ScriptedCandidate> candidates)
    : candidates_(std::move(candidates)), pairs_(kMaxPipePairs), timer_([this] { RunTimer(); }) {}

ScriptedBackend::~ScriptedBackend() {
    {
        const std::lock_guard lock(mutex_);
        // Set under the lock so that the timer cannot miss it between testing the flag and
        // starting to wait.
        stopping_ = true;
    }
    timerWake_.notify_all();
    timer_.join();
}

void ScriptedBackend::SetResponder(Responder responder) {
    const std::lock_guard lock(mutex_);
    responder_ = std::move(responder);
}

// The bytes are due immediately and go in front of later answers, so the next read gets them
// instead of the reply to its own write. Queue them before submitting that read, as the timer is
// not woken here.
void ScriptedBackend::QueueStaleReply(std::size_t pair, std::vector<std::uint8_t> bytes) {
    const std::lock_guard lock(mutex_);
    pairs_[pair].replies.push_back({std::move(bytes), UsbStatus::Ok, Clock::now()});
}

void ScriptedBackend::SetCancelFails(bool fails) {
    const std::lock_guard lock(mutex_);
    cancelFails_ = fails;
}

void ScriptedBackend::Unplug() {
    const std::lock_guard lock(mutex_);
    present_ = false;
    for (auto& pair : pairs_) {
        // Replies not yet read are lost with the device, so none turns up after Replug.
        pair.replies.clear();
        if (pair.read) {
            pair.read->completion->Complete(UsbStatus::NoDevice, 0);
            pair.read.reset();
        }
        if (pair.hungWrite != nullptr) {
            pair.hungWrite->Complete(UsbStatus::NoDevice, 0);
            pair.hungWrite = nullptr;
        }
    }
}

// Unplug leaves openIndex_ set, so a device that was open accepts transfers again without a new
// Open.
void ScriptedBackend::Replug() {
    const std::lock_guard lock(mutex_);
    present_ = true;
}

std::size_t ScriptedBackend::Writes(std::size_t pair) const {
    const std::lock_guard lock(mutex_);
    return pairs_[pair].writes;
}

std::size_t ScriptedBackend::Reads(std::size_t pair) const {
    const std::lock_guard lock(mutex_);
    return pairs_[pair].reads;
}

std::vector<std::size_t> ScriptedBackend::OpenedIndices() const {
    const std::lock_guard lock(mutex_);
    return openedIndices_;
}

std::vector<std::uint8_t> ScriptedBackend::LastRequest(std::size_t pair) const {
    const std::lock_guard lock(mutex_);
    return pairs_[pair].lastRequest;
}

bool ScriptedBackend::InFlight() const {
    const std::lock_guard lock(mutex_);
    // Counts transfers whose completion is still owed; queued replies do not matter.
    return std::any_of(pairs_.begin(), pairs_.end(), [](const PairState& p) {
        return p.read.has_value() || p.hungWrite != nullptr;
    });
}

// Ignores the wanted ids and keeps the script's order, so a position in this list is the index
// Open expects.
std::vector<UsbDeviceIds> ScriptedBackend::Candidates(UsbDeviceIds /*wanted*/) {
    const std::lock_guard lock(mutex_);
    std::vector<UsbDeviceIds> ids;
    if (present_) {
        for (const auto& c : candidates_) {
            ids.push_back(c.ids);
        }
    }
    return ids;
}

UsbStatus ScriptedBackend::Open(std::size_t index) {
    const std::lock_guard lock(mutex_);
    // Recorded before the checks, so failed attempts show up too.
    openedIndices_.push_back(index);
    lastDenied_ = false;
    if (!present_ || index >= candidates_.size()) {
        return UsbStatus::NoDevice;
    }
    const UsbStatus result = candidates_[index].openResult;
    // Describes the latest Open alone, since it was cleared above.
    lastDenied_ = result == UsbStatus::AccessDenied;
    if (result == UsbStatus::Ok) {
        openIndex_ = index;
        opens_.fetch_add(1);
    }
    return result;
}

bool ScriptedBackend::LastOpenDeniedAccess() const {
    const std::lock_guard lock(mutex_);
    return lastDenied_;
}

std::vector<UsbEndpoint> ScriptedBackend::Endpoints() {
    const std::lock_guard lock(mutex_);
    if (!openIndex_) {
        return {};
    }
    return candidates_[*openIndex_].endpoints;
}

UsbStatus ScriptedBackend::SubmitWrite(TransferSlot slot, std::uint8_t /*endpoint*/,
                                       std::span<const std::uint8_t> data,
                                       TransferCompletion& completion) {
    const std::lock_guard lock(mutex_);
    // Refused here, the transfer never gets its completion called; once past this check, errors go
    // through the completion and the return value is Ok.
    if (!present_ || !openIndex_) {
        return UsbStatus::NoDevice;
    }
    PairState& pair = pairs_[slot.pair];
    ++pair.writes;
    pair.lastRequest.assign(data.begin(), data.end());
    const ScriptedAnswer answer =
        responder_ ? responder_(slot.pair, data) : ScriptedAnswer::Silence();
    switch (answer.kind) {
    case ScriptedAnswer::Kind::WriteError:
        completion.Complete(answer.error, 0);
        return UsbStatus::Ok;
    case ScriptedAnswer::Kind::WriteHang:
        pair.hungWrite = &completion;
        return UsbStatus::Ok;
    case ScriptedAnswer::Kind::Silence:
        break;
    case ScriptedAnswer::Kind::Reply:
        pair.replies.push_back({answer.bytes, UsbStatus::Ok, Clock::now() + answer.delay});
        break;
    case ScriptedAnswer::Kind::ReadError:
        pair.replies.push_back({std::nullopt, answer.error, Clock::now()});
        break;
    }
    completion.Complete(UsbStatus::Ok, data.size());
    // A read may already be waiting for this reply, so the timer has to work out its wake-up time
    // again.
    timerWake_.notify_all();
    return UsbStatus::Ok;
}

UsbStatus ScriptedBackend::SubmitRead(TransferSlot slot, std::uint8_t /*endpoint*/,
                                      std::span<std::uint8_t> buffer,
                                      TransferCompletion& completion) {
    const std::lock_guard lock(mutex_);
    if (!present_ || !openIndex_) {
        return UsbStatus::NoDevice;
    }
    PairState& pair = pairs_[slot.pair];
    ++pair.reads;
    // There is room for one read per pair, so the previous one must have completed or been
    // cancelled first.
    pair.read = PendingRead{&completion, buffer};
    // A reply that is already due completes the read before SubmitRead returns.
    if (!DeliverLocked(pair, Clock::now())) {
        timerWake_.notify_all();
    }
    return UsbStatus::Ok;
}

bool ScriptedBackend::DeliverLocked(PairState& pair, Clock::time_point now) {
    // Looks at the front entry alone, so replies keep their order: one due in 10 ms behind one due
    // in 50 ms waits for the first to be taken.
    if (!pair.read || pair.replies.empty() || pair.replies.front().at > now) {
        return false;
    }
    Ready ready = std::move(pair.replies.front());
    pair.replies.pop_front();
    PendingRead read = *pair.read;
    // Cleared before the completion runs, so the pair no longer shows a pending read by then.
    pair.read.reset();
    if (!ready.bytes) {
        read.completion->Complete(ready.error, 0);
    } else if (ready.bytes->size() > read.buffer.size()) {
        // Nothing is copied and the reply is used up: 64 bytes for a 32-byte buffer give Overflow
        // with length 0, and the next read does not see them.
        read.completion->Complete(UsbStatus::Overflow, 0);
    } else {
        std::copy(ready.bytes->begin(), ready.bytes->end(), read.buffer.begin());
        read.completion->Complete(UsbStatus::Ok, ready.bytes->size());
    }
    return true;
}

// Delivers what is due, then sleeps until the earliest front entry that has a read waiting. With
// entries due in 5 and 20 ms on two pairs, it wakes at 5, delivers, scans again and sleeps until
// 20. An early wake-up just causes another scan.
void ScriptedBackend::RunTimer() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        const auto now = Clock::now();
        auto next = Clock::time_point::max();
        for (auto& pair : pairs_) {
            if (!DeliverLocked(pair, now) && pair.read && !pair.replies.empty()) {
                next = std::min(next, pair.replies.front().at);
            }
        }
        // No read has a reply to wait for, so only a notification can change anything.
        if (next == Clock::time_point::max()) {
            timerWake_.wait(lock);
        } else {
            timerWake_.wait_until(lock, next);
        }
    }
}

// Queued replies are kept: if a reply is due after 50 ms and its read is cancelled at 20, the next
// read receives it.
bool ScriptedBackend::Cancel(TransferSlot slot) {
    const std::lock_guard lock(mutex_);
    cancels_.fetch_add(1);
    PairState& pair = pairs_[slot.pair];
    if (slot.direction == TransferDirection::Read && pair.read) {
        pair.read->completion->Complete(UsbStatus::Cancelled, 0);
        pair.read.reset();
    }
    if (slot.direction == TransferDirection::Write && pair.hungWrite != nullptr) {
        pair.hungWrite->Complete(UsbStatus::Cancelled, 0);
        pair.hungWrite = nullptr;
    }
    // The transfer has been completed as cancelled even when failure is reported.
    return !cancelFails_;
}

void ScriptedBackend::Close() {
    const std::lock_guard lock(mutex_);
    // Closing twice counts once.
    if (openIndex_) {
        closes_.fetch_add(1);
    }
    openIndex_.reset();
}

} // namespace velmora::link::testing
