/*
 * Runs request/reply transfers over paired bulk endpoints and tracks whether the device is still
 * usable. Open picks a candidate, pairs its endpoints and only then raises open_. Transfer takes
 * the pair's lock, and RunAttempts repeats RunOnce until it succeeds, is cancelled or has no retry
 * left. A failed request lowers open_ but leaves the backend as it is, so the next Open begins
 * with a Close. Close relies on the pair locks to wait for running transfers before it releases
 * the backend.
 */
#include "link/CPH2DeviceFileInfo.h"

#include <algorithm>
#include <utility>

namespace velmora::link {

CPH2DeviceFileInfo::CPH2DeviceFileInfo(std::unique_ptr<UsbBackend> backend)
    : backend_(std::move(backend)) {}

CPH2DeviceFileInfo::~CPH2DeviceFileInfo() {
    // The qualified name makes it plain that no override in a derived class runs here, since that
    // part is already destroyed.
    CPH2DeviceFileInfo::Close();
}

bool CPH2DeviceFileInfo::IsOpen() const {
    return open_.load();
}

void CPH2DeviceFileInfo::SetShowErrors(bool show) {
    showErrors_.store(show);
}

void CPH2DeviceFileInfo::Abort(bool allPairs) {
    const std::size_t count = allPairs ? kMaxPipePairs : 1;
    // No pair lock is taken, because a running transfer holds its lock while it waits and could
    // not be woken otherwise.
    for (std::size_t i = 0; i < count; ++i) {
        pairs_[i].signal.SetAbort();
    }
}

int CPH2DeviceFileInfo::Open(std::uint16_t vendorId, std::uint16_t productId) {
    if (open_.load()) {
        return 0;
    }
    // Clears what a failed transfer or an earlier opening left behind. It must come before the
    // lock below, as Close takes the same non-recursive mutex.
    Close();
    const std::lock_guard life(lifecycle_);
    bool denied = false;
    std::string refusal;
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        if (OpenCandidateMatching(vendorId, productId)) {
            // A device that opens but has unsuitable endpoints is closed again and counts as a
            // failed attempt.
            if (ConfigureEndpoints()) {
                accessDenied_.store(false);
                SetRefusal({});
                errorReported_.store(false);
                // Raised only after the endpoints are in place, so a transfer that sees the device
                // open finds them set.
                open_.store(true);
                // The observer is called with lifecycle_ held, so it must not call Close from
                // here.
                if (TransferObserver* observer = observer_.load()) {
                    observer->DeviceOpened(deviceNumber_.load(), {vendorId, productId},
                                           ObservedTimeNs());
                }
                return 0;
            }
            backend_->Close();
        }
        // Denial on either attempt is remembered, and the first non-empty refusal is kept, so a
        // later attempt cannot hide the cause.
        denied = denied || backend_->LastOpenDeniedAccess();
        if (refusal.empty()) {
            refusal = backend_->LastOpenRefusal();
        }
    }
    accessDenied_.store(denied);
    SetRefusal(std::move(refusal));
    errorReported_.store(true);
    return 1;
}

std::string CPH2DeviceFileInfo::LastOpenRefusal() const {
    // A separate lock guards the text, so reading it does not wait for an Open in progress.
    const std::lock_guard lock(refusalLock_);
    return refusal_;
}

void CPH2DeviceFileInfo::SetRefusal(std::string refusal) {
    const std::lock_guard lock(refusalLock_);
    refusal_ = std::move(refusal);
}

bool CPH2DeviceFileInfo::OpenCandidateMatching(std::uint16_t vendorId, std::uint16_t productId) {
    const auto candidates = backend_->Candidates({vendorId, productId});
    const std::size_t count = std::min(candidates.size(), kMaxCandidates);
    for (std::size_t k = 0; k < count; ++k) {
        // The ids are compared again here, and entries that differ still count towards the
        // candidate limit. The index k refers to the backend's own list, so skipping must not
        // renumber it.
        if (candidates[k] != UsbDeviceIds{vendorId, productId}) {
            continue;
        }
        if (backend_->Open(k) == UsbStatus::Ok) {
            return true;
        }
    }
    return false;
}

// Pairs endpoints by order of appearance within each direction: 0x01, 0x81, 0x02, 0x82 gives pair
// 0 as 0x01/0x81 and pair 1 as 0x02/0x82. Surplus endpoints are ignored. A pair lacking one side
// does not fail the opening, but Transfer refuses it.
bool CPH2DeviceFileInfo::ConfigureEndpoints() {
    std::array<std::optional<std::uint8_t>, kMaxPipePairs> outs{};
    std::array<std::optional<std::uint8_t>, kMaxPipePairs> ins{};
    std::size_t outCount = 0;
    std::size_t inCount = 0;
    for (const auto& endpoint : backend_->Endpoints()) {
        // One endpoint of another type rejects the whole device, before any pair has been changed.
        if (endpoint.type != UsbTransferType::Bulk) {
            return false;
        }
        // Bit 7 of a USB endpoint address marks the IN direction, from device to host.
        if ((endpoint.address & 0x80u) != 0) {
            if (inCount < kMaxPipePairs) {
                ins[inCount++] = endpoint.address;
            }
        } else if (outCount < kMaxPipePairs) {
            outs[outCount++] = endpoint.address;
        }
    }
    // Each pair's endpoints are written under its lock: a transfer that raced past an earlier
    // Close reads them only under that lock, after seeing the device open.
    for (std::size_t i = 0; i < kMaxPipePairs; ++i) {
        const std::lock_guard lock(pairs_[i].lock);
        pairs_[i].out = outs[i];
        pairs_[i].in = ins[i];
        // Close has set every abort event; left set, it would cancel the first wait of each new
        // transfer.
        pairs_[i].signal.ResetAbort();
    }
    return true;
}

void CPH2DeviceFileInfo::Close() {
    const std::lock_guard life(lifecycle_);
    // The order matters: new transfers are turned away first, then the running ones are woken, and
    // only then are their locks awaited.
    open_.store(false);
    Abort(true);
    // A transfer still running on another thread holds its pair lock until its transfers are
    // reaped; taking every lock in turn means none is left when the backend lets go.
    for (auto& p : pairs_) {
        const std::lock_guard lock(p.lock);
        p.out.reset();
        p.in.reset();
    }
    backend_->Close();
}

// Refused calls return false without touching LastError, and that includes a drain on a closed
// device.
bool CPH2DeviceFileInfo::Transfer(std::size_t pair, std::span<const std::uint8_t> request,
                                  std::span<std::uint8_t> reply, std::size_t& received) {
    received = 0;
    if (pair >= kMaxPipePairs || reply.size() > kMaxTransferBytes ||
        request.size() > kMaxTransferBytes || !open_.load()) {
        return false;
    }
    PipePair& p = pairs_[pair];
    TransportError error = TransportError::None;
    {
        const std::lock_guard lock(p.lock);
        // Checked again because Close may have run while this thread waited for the lock.
        if (!open_.load() || !p.out || !p.in) {
            return false;
        }
        error = RunAttempts(pair, p, request, reply, received);
    }
    lastError_.store(error);
    if (request.empty()) {
        return true; // a drain: whatever happened, the stale input is gone
    }
    if (error == TransportError::None) {
        return true;
    }
    // A cancelled request leaves the device open, since the abort was asked for. Any other error
    // closes it to further transfers until Open succeeds again.
    if (error != TransportError::Cancelled) {
        open_.store(false);
        ReportFailure(pair, request, error);
    }
    return false;
}

// Each retry sends the whole request again. With three attempts and up to 100 ms each for write
// and read, the waits add up to at most about 600 ms, not counting the time to reap.
TransportError CPH2DeviceFileInfo::RunAttempts(std::size_t pair, PipePair& p,
                                               std::span<const std::uint8_t> request,
                                               std::span<std::uint8_t> reply,
                                               std::size_t& received) {
    const bool readOnly = request.empty();
    const int attempts = readOnly ? kDrainAttempts : kRequestAttempts;
    TransportError error = TransportError::None;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        bool cancelFailed = false;
        error = RunOnce(pair, p, request, reply, received, cancelFailed);
        if (error == TransportError::None || error == TransportError::Cancelled) {
            break;
        }
        if (readOnly && error == TransportError::SemaphoreTimeout) {
            break;
        }
        // After a failed cancel the pair is not tried again, even if the error itself would allow
        // it.
        if (!IsRetryable(error) || cancelFailed) {
            break;
        }
    }
    return error;
}

// Submits the write and the read together, then waits for them in that order. The flags writing
// and reading mean "not yet known to have finished well", and whatever is still flagged at the end
// gets reaped.
TransportError CPH2DeviceFileInfo::RunOnce(std::size_t pair, PipePair& p,
                                           std::span<const std::uint8_t> request,
                                           std::span<std::uint8_t> reply, std::size_t& received,
                                           bool& cancelFailed) {
    received = 0;
    PairSignal& signal = p.signal;
    bool writing = false;
    bool reading = false;
    TransportError error = TransportError::None;
    // Time is taken only for a watcher: without one a transfer costs what it always did.
    TransferObserver* const observer = observer_.load();
    const auto stamp = [observer] { return observer != nullptr ? ObservedTimeNs() : 0; };
    ObservedUrb writeUrb;
    ObservedUrb readUrb;

    if (!request.empty()) {
        // Armed before submission, because the completion may be signalled before SubmitWrite
        // returns.
        signal.Arm(signal.Write());
        writeUrb.attempted = true;
        writeUrb.submitNs = stamp();
        const UsbStatus started = backend_->SubmitWrite({pair, TransferDirection::Write}, *p.out,
                                                        request, signal.Write());
        writeUrb.submitted = started;
        writing = started == UsbStatus::Ok;
        error = ErrorFromUsbStatus(started);
    }
    // The read is queued before the write is awaited, so a buffer is ready when the reply arrives.
    // If this submission fails, both waits are skipped and the write is reaped below.
    if (error == TransportError::None && !reply.empty()) {
        signal.Arm(signal.Read());
        readUrb.attempted = true;
        readUrb.submitNs = stamp();
        const UsbStatus started =
            backend_->SubmitRead({pair, TransferDirection::Read}, *p.in, reply, signal.Read());
        readUrb.submitted = started;
        reading = started == UsbStatus::Ok;
        error = ErrorFromUsbStatus(started);
    }

    // Waits for one transfer of this attempt: the pair's abort wins, then completion, then the
    // 100 ms limit, which counts as a device that has not answered yet.
    const auto await = [&](TransferCompletion& completion) {
        // The deadline is computed per call, so the read gets a full 100 ms however long the write
        // took.
        switch (signal.WaitFor(completion, PairSignal::Clock::now() + kWaitLimit)) {
        case PairSignal::WaitResult::Aborted:
            return TransportError::Cancelled;
        case PairSignal::WaitResult::TimedOut:
            return TransportError::IoPending;
        case PairSignal::WaitResult::Completed:
            break;
        }
        return ErrorFromUsbStatus(signal.OutcomeOf(completion).status);
    };

    if (error == TransportError::None && writing) {
        error = await(signal.Write());
        if (error == TransportError::None) {
            writing = false;
            writeUrb.doneNs = stamp();
            // A short write is an error even when its status is good: 500 bytes sent of 508 gives
            // BadLength, and the read is then cancelled instead of awaited.
            if (signal.OutcomeOf(signal.Write()).transferred != request.size()) {
                error = TransportError::BadLength;
            }
        }
    }
    if (error == TransportError::None && reading) {
        error = await(signal.Read());
        if (error == TransportError::None) {
            reading = false;
            readUrb.doneNs = stamp();
            // May be less than reply.size(); a short read is not an error here, so the caller must
            // check the length.
            received = signal.OutcomeOf(signal.Read()).transferred;
        }
    }

    // Nothing may stay in flight once this attempt ends: the buffers belong to the caller and the
    // next attempt reuses the completions.
    const auto reap = [&](bool pending, TransferDirection direction,
                          TransferCompletion& completion) {
        if (!pending) {
            return;
        }
        // A transfer that completed with an error is already done and needs no cancel. A failed
        // cancel is only noted; the wait below still takes place.
        if (!signal.IsDone(completion) && !backend_->Cancel({pair, direction})) {
            cancelFailed = true;
        }
        signal.WaitReaped(completion);
    };
    reap(writing, TransferDirection::Write, signal.Write());
    reap(reading, TransferDirection::Read, signal.Read());

    // Outcomes are collected after reaping, when they can no longer change. A transfer without a
    // completion time yet, such as a cancelled one, is stamped now.
    if (observer != nullptr) {
        const auto finish = [&](ObservedUrb& urb, TransferCompletion& completion) {
            if (!urb.attempted || urb.submitted != UsbStatus::Ok) {
                return;
            }
            const PairSignal::Outcome outcome = signal.OutcomeOf(completion);
            urb.completed = outcome.status;
            urb.transferred = outcome.transferred;
            urb.doneNs = urb.doneNs != 0 ? urb.doneNs : stamp();
        };
        finish(writeUrb, signal.Write());
        finish(readUrb, signal.Read());
        ShowTransfer(*observer, pair, p, request, reply, writeUrb, readUrb);
    }
    return error;
}

void CPH2DeviceFileInfo::ShowTransfer(TransferObserver& observer, std::size_t pair, PipePair& p,
                                      std::span<const std::uint8_t> request,
                                      std::span<std::uint8_t> reply, ObservedUrb write,
                                      ObservedUrb read) {
    ObservedTransfer transfer;
    transfer.deviceNumber = deviceNumber_.load();
    transfer.pair = pair;
    // Both endpoints can be dereferenced because Transfer checked them and still holds the pair
    // lock.
    transfer.outEndpoint = *p.out;
    transfer.inEndpoint = *p.in;
    transfer.request = request;
    transfer.readLength = reply.size();
    const bool delivered = read.attempted && read.submitted == UsbStatus::Ok;
    // Clamped because first() must not exceed the span. Bytes of a failed read are shown too,
    // although received stays 0 for the caller. The spans view the caller's buffers, so an
    // observer that keeps them must copy.
    transfer.reply = reply.first(delivered ? std::min(read.transferred, reply.size()) : 0);
    transfer.write = write;
    transfer.read = read;
    observer.TransferSeen(transfer);
}

// Runs once per failed request, not per attempt, and after the pair lock has been released.
void CPH2DeviceFileInfo::ReportFailure(std::size_t pair, std::span<const std::uint8_t> request,
                                       TransportError error) {
    if (!showErrors_.load()) {
        return;
    }
    TransferErrorReporter* reporter = reporter_.load();
    if (reporter == nullptr) {
        return;
    }
    // The first request byte is passed on as a character code; the test avoids front() on an empty
    // span.
    const char tag = request.empty() ? ' ' : static_cast<char>(request.front());
    reporter->ReportTransferError(QString::fromLatin1(kTransferErrorCaption),
                                  FormatTransferError(pair, tag, error));
}

} // namespace velmora::link
