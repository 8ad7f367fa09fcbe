/*
 * Answers the usbdevfs ioctls of a device mocked with umockdev, so that a USB host reaches the
 * simulated machine as if through the Linux kernel. A write completes as soon as it is submitted
 * and goes to the machine, whose reply is queued for its endpoint pair; a read waits for such a
 * reply. Finished URBs then queue up until a reap hands them back in order of completion, and
 * count as in flight until then. One mutex guards the queues and the session, and the methods
 * ending in Locked expect the caller to hold it.
 */
#include "integration/usb/ControllerUsbModel.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <glib-object.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <umockdev.h>

namespace velmora::link::usbtest {
namespace {

// The last flag promises that finished URBs can be reaped after a disconnect, which Handle keeps
// by serving reaps ahead of its unplugged check.
constexpr std::uint32_t kCapabilities = USBDEVFS_CAP_BULK_CONTINUATION |
                                        USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
                                        USBDEVFS_CAP_REAP_AFTER_DISCONNECT;

usbdevfs_urb& UrbOf(UMockdevIoctlData* data) {
    return *reinterpret_cast<usbdevfs_urb*>(data->data);
}

// Both directions of an endpoint number share a pair: 0x01 and 0x81 give 0. Endpoint 0 wraps
// around to a huge value, which the range check in Submit turns away.
std::size_t PairOf(std::uint8_t endpoint) {
    return static_cast<std::size_t>((endpoint & 0x0Fu) - 1u);
}

bool IsIn(std::uint8_t endpoint) {
    return (endpoint & 0x80u) != 0;
}

} // namespace

ControllerUsbModel::ControllerUsbModel(std::shared_ptr<sim::SimulatedMachine> machine)
    : machine_(std::move(machine)), handler_(umockdev_ioctl_base_new()) {
    g_signal_connect_data(handler_, "handle-ioctl",
                          reinterpret_cast<GCallback>(&ControllerUsbModel::OnIoctl), this, nullptr,
                          G_CONNECT_AFTER);
}

ControllerUsbModel::~ControllerUsbModel() {
    // The handler goes first, as its signal carries a bare pointer to this object. Each URB still
    // queued holds a reference that a reap would have dropped, so it is dropped here.
    g_object_unref(handler_);
    const std::lock_guard lock(mutex_);
    for (Urb& urb : pendingReads_) {
        umockdev_ioctl_data_unref(urb.data);
    }
    for (Urb& urb : completed_) {
        umockdev_ioctl_data_unref(urb.data);
    }
}

std::size_t ControllerUsbModel::PendingReads() const {
    const std::lock_guard lock(mutex_);
    return pendingReads_.size();
}

std::size_t ControllerUsbModel::InFlight() const {
    const std::lock_guard lock(mutex_);
    return inFlight_;
}

// Waiting reads are completed with -ENODEV, not thrown away, so the host can still reap them. URBs
// that had already completed keep their status.
void ControllerUsbModel::Unplug() {
    const std::lock_guard lock(mutex_);
    unplugged_.store(true);
    while (!pendingReads_.empty()) {
        Urb urb = pendingReads_.front();
        pendingReads_.pop_front();
        CompleteLocked(urb, -ENODEV, 0);
    }
}

// Returning 1 tells umockdev that the ioctl has been dealt with.
int ControllerUsbModel::OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self) {
    return static_cast<ControllerUsbModel*>(self)->Handle(client) ? 1 : 0;
}

bool ControllerUsbModel::Handle(UMockdevIoctlClient* client) {
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    // Comes before the unplugged check, or the URBs that Unplug completed could never be
    // collected.
    if (request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY) {
        Reap(client);
        return true;
    }
    // Only takes note here; the reply comes from the unplugged check or the switch below. URBs
    // that are completed but not yet reaped count as in flight too.
    if (request == USBDEVFS_RELEASEINTERFACE) {
        const std::lock_guard lock(mutex_);
        releases_.fetch_add(1);
        if (inFlight_ != 0) {
            releasedWithUrbsInFlight_.store(true);
        }
    }
    if (unplugged_.load()) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return true;
    }
    switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
        UMockdevIoctlData* caps =
            umockdev_ioctl_data_resolve(arg, 0, sizeof(std::uint32_t), nullptr);
        std::memcpy(caps->data, &kCapabilities, sizeof kCapabilities);
        umockdev_ioctl_data_unref(caps);
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
    }
    case USBDEVFS_CLAIMINTERFACE:
    case USBDEVFS_DISCONNECT_CLAIM: {
        const std::lock_guard lock(mutex_);
        // Each claim attaches anew and replaces the session. Until the first claim there is none,
        // and ExchangeLocked drops requests.
        session_ = machine_->Attach(link::ExchangeDevice::Controller);
        claims_.fetch_add(1);
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
    }
    case USBDEVFS_RELEASEINTERFACE:
    case USBDEVFS_CLEAR_HALT:
        if (request == USBDEVFS_CLEAR_HALT) {
            clearHalts_.fetch_add(1);
        }
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
    case USBDEVFS_SUBMITURB:
        Submit(client);
        return true;
    case USBDEVFS_DISCARDURB:
        Discard(client);
        return true;
    case USBDEVFS_GETDRIVER:
    case USBDEVFS_IOCTL:
        umockdev_ioctl_client_complete(client, -1, ENODATA); // no kernel driver bound
        return true;
    default:
        // ENOTTY is what Linux returns for an ioctl a device does not know.
        umockdev_ioctl_client_complete(client, -1, ENOTTY);
        return true;
    }
}

void ControllerUsbModel::Submit(UMockdevIoctlClient* client) {
    UMockdevIoctlData* data = umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0,
                                                          sizeof(usbdevfs_urb), nullptr);
    usbdevfs_urb& urb = UrbOf(data);
    // Resolves the pointer inside the URB, so that urb.buffer can be read and filled directly from
    // here on.
    UMockdevIoctlData* buffer = umockdev_ioctl_data_resolve(
        data, offsetof(usbdevfs_urb, buffer), static_cast<gsize>(urb.buffer_length), nullptr);
    umockdev_ioctl_data_unref(buffer); // the URB keeps it
    // Only bulk transfers on the first two pairs are served. No queue takes over the reference on
    // this path, so it is dropped at once.
    if (urb.type != USBDEVFS_URB_TYPE_BULK || PairOf(urb.endpoint) > 1) {
        umockdev_ioctl_data_unref(data);
        umockdev_ioctl_client_complete(client, -1, EINVAL);
        return;
    }
    const std::lock_guard lock(mutex_);
    ++inFlight_;
    // The reference to data passes to this entry and is held until Reap or the destructor drops
    // it.
    Urb submitted{data, urb.endpoint, 0, 0};
    if (IsIn(urb.endpoint)) {
        pendingReads_.push_back(submitted);
    } else {
        const auto* bytes = static_cast<const std::uint8_t*>(urb.buffer);
        std::vector<std::uint8_t> request(bytes, bytes + urb.buffer_length);
        bytesWritten_.fetch_add(request.size());
        // Completed before the exchange, so the write is reaped ahead of the read that carries its
        // reply. It succeeds even when the model is silent.
        CompleteLocked(submitted, 0, urb.buffer_length);
        ExchangeLocked(PairOf(urb.endpoint), std::move(request));
    }
    // Needed after both directions: a new read may find a reply waiting, and a write may have
    // produced one for a read already pending.
    MatchReadsLocked();
    umockdev_ioctl_client_complete(client, 0, 0);
}

void ControllerUsbModel::ExchangeLocked(std::size_t pair, std::vector<std::uint8_t> request) {
    // The request is swallowed, so the host sees its write succeed and its read stay pending.
    if (silent_.load() || !session_) {
        return;
    }
    link::ExchangeAnswer answer =
        machine_->Exchange(link::ExchangeDevice::Controller, *session_, pair, request);
    if (answer.outcome == link::ExchangeAnswer::Outcome::Reply) {
        replies_[pair].push_back(std::move(answer.reply));
    }
}

void ControllerUsbModel::MatchReadsLocked() {
    for (auto it = pendingReads_.begin(); it != pendingReads_.end();) {
        const std::size_t pair = PairOf(it->endpoint);
        // The exchange makes the stall a one-off: it hits the first pending read, on either pair,
        // even if a reply is ready. With no read pending it stays armed.
        if (stallNextRead_.exchange(false)) {
            replies_[pair].clear(); // a halted endpoint loses what it held
            CompleteLocked(*it, -EPIPE, 0);
        } else if (!replies_[pair].empty()) {
            const std::vector<std::uint8_t> reply = std::move(replies_[pair].front());
            replies_[pair].pop_front();
            usbdevfs_urb& urb = UrbOf(it->data);
            // A reply longer than the read is cut: 600 bytes into a buffer of 512 copy 512 and
            // report -EOVERFLOW, and the rest is lost.
            const auto length = std::min(reply.size(), static_cast<std::size_t>(urb.buffer_length));
            std::memcpy(urb.buffer, reply.data(), length);
            CompleteLocked(*it, reply.size() > length ? -EOVERFLOW : 0, static_cast<int>(length));
        } else {
            // A read without a reply keeps its place; the others are erased below, after
            // CompleteLocked has taken its copy.
            ++it;
            continue;
        }
        it = pendingReads_.erase(it);
    }
}

// The result is kept beside the URB; the host's own structure is filled in only when it is reaped.
void ControllerUsbModel::CompleteLocked(Urb urb, int status, int actualLength) {
    urb.status = status;
    urb.actualLength = actualLength;
    completed_.push_back(urb);
}

void ControllerUsbModel::Reap(UMockdevIoctlClient* client) {
    const std::lock_guard lock(mutex_);
    if (completed_.empty()) {
        // After an unplug the finished URBs are handed out first, and ENODEV follows once none is
        // left.
        umockdev_ioctl_client_complete(client, -1, unplugged_.load() ? ENODEV : EAGAIN);
        return;
    }
    Urb done = completed_.front();
    completed_.pop_front();
    --inFlight_;
    usbdevfs_urb& urb = UrbOf(done.data);
    urb.status = done.status;
    urb.actual_length = done.actualLength;
    UMockdevIoctlData* slot = umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0,
                                                          sizeof(void*), nullptr);
    // Gives the host back the address of the URB it submitted, which is how it recognises the
    // transfer.
    umockdev_ioctl_data_set_ptr(slot, 0, done.data);
    umockdev_ioctl_client_complete(client, 0, 0);
    umockdev_ioctl_data_unref(slot);
    // Drops the reference held since Submit; urb must not be used after this.
    umockdev_ioctl_data_unref(done.data);
}

void ControllerUsbModel::Discard(UMockdevIoctlClient* client) {
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    gulong address = 0;
    // The argument is the URB's address in the client, so it is compared with client_addr and not
    // followed.
    std::memcpy(&address, arg->data, sizeof address);
    const std::lock_guard lock(mutex_);
    const auto it =
        std::find_if(pendingReads_.begin(), pendingReads_.end(),
                     [address](const Urb& u) { return u.data->client_addr == address; });
    if (it == pendingReads_.end()) {
        umockdev_ioctl_client_complete(client, -1, EINVAL); // already done, or never submitted
        return;
    }
    discards_.fetch_add(1);
    // -ENOENT is the status Linux gives a discarded URB. It still has to be reaped, so it stays in
    // flight. Only reads can get here, since writes complete within Submit.
    CompleteLocked(*it, -ENOENT, 0);
    pendingReads_.erase(it);
    umockdev_ioctl_client_complete(client, 0, 0);
}

} // namespace velmora::link::usbtest
