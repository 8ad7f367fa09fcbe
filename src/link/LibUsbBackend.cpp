/*
 * Drives one USB device through libusb's asynchronous transfers. Candidates lists the matching
 * devices and keeps references to them, Open takes one by its index in that list and claims
 * interface 0, and the submit methods then queue bulk transfers on the slots that Open prepared.
 * Completions arrive on a private event thread and go to the slot's completion object, so a slot
 * is shared between the submitting thread and that one. libusb's codes are turned into UsbStatus
 * before they reach a caller.
 */
#include "link/LibUsbBackend.h"

#include "link/UsbCandidates.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <libusb.h>

namespace velmora::link {
namespace {

// The stack's own time-out of a transfer. The device class waits 100 ms and cancels; this only
// guarantees that a transfer whose cancel is lost still ends, so its memory can be reclaimed.
constexpr unsigned kTransferTimeoutMs = 2000;

struct ErrorRow {
    int code;
    UsbStatus status;
};

// libusb's return codes and transfer states in the backend's terms.
constexpr std::array kErrorTable{
    ErrorRow{LIBUSB_SUCCESS, UsbStatus::Ok},
    ErrorRow{LIBUSB_ERROR_IO, UsbStatus::IoError},
    ErrorRow{LIBUSB_ERROR_INVALID_PARAM, UsbStatus::InvalidParam},
    ErrorRow{LIBUSB_ERROR_ACCESS, UsbStatus::AccessDenied},
    ErrorRow{LIBUSB_ERROR_NO_DEVICE, UsbStatus::NoDevice},
    ErrorRow{LIBUSB_ERROR_NOT_FOUND, UsbStatus::NotFound},
    ErrorRow{LIBUSB_ERROR_BUSY, UsbStatus::Busy},
    ErrorRow{LIBUSB_ERROR_TIMEOUT, UsbStatus::TimedOut},
    ErrorRow{LIBUSB_ERROR_OVERFLOW, UsbStatus::Overflow},
    ErrorRow{LIBUSB_ERROR_PIPE, UsbStatus::Stall},
};

constexpr std::array kTransferTable{
    ErrorRow{LIBUSB_TRANSFER_COMPLETED, UsbStatus::Ok},
    ErrorRow{LIBUSB_TRANSFER_ERROR, UsbStatus::IoError},
    ErrorRow{LIBUSB_TRANSFER_TIMED_OUT, UsbStatus::TimedOut},
    ErrorRow{LIBUSB_TRANSFER_CANCELLED, UsbStatus::Cancelled},
    ErrorRow{LIBUSB_TRANSFER_STALL, UsbStatus::Stall},
    ErrorRow{LIBUSB_TRANSFER_NO_DEVICE, UsbStatus::NoDevice},
    ErrorRow{LIBUSB_TRANSFER_OVERFLOW, UsbStatus::Overflow},
};

// A code without a row, such as LIBUSB_ERROR_NO_MEM, yields Other, so a caller gets a status for
// any value libusb returns.
template <std::size_t N> UsbStatus Lookup(const std::array<ErrorRow, N>& table, int code) {
    const auto* row = std::find_if(table.begin(), table.end(),
                                   [code](const ErrorRow& r) { return r.code == code; });
    return row == table.end() ? UsbStatus::Other : row->status;
}

UsbTransferType TypeOf(std::uint8_t attributes) {
    // The type sits in the low two bits and the bits above can carry other attributes: 0x0D masked
    // gives 1, isochronous.
    switch (attributes & LIBUSB_TRANSFER_TYPE_MASK) {
    case LIBUSB_ENDPOINT_TRANSFER_TYPE_CONTROL:
        return UsbTransferType::Control;
    case LIBUSB_ENDPOINT_TRANSFER_TYPE_ISOCHRONOUS:
        return UsbTransferType::Isochronous;
    case LIBUSB_ENDPOINT_TRANSFER_TYPE_BULK:
        return UsbTransferType::Bulk;
    // Two bits leave only the value 3 for this branch, which is interrupt.
    default:
        return UsbTransferType::Interrupt;
    }
}

// Indexes the first interface and its first setting unchecked, so HasInterface0 must have returned
// true for config.
std::vector<UsbEndpoint> EndpointsOf(const libusb_config_descriptor& config) {
    std::vector<UsbEndpoint> endpoints;
    const libusb_interface_descriptor& alt0 = config.interface[0].altsetting[0];
    for (std::uint8_t i = 0; i < alt0.bNumEndpoints; ++i) {
        const libusb_endpoint_descriptor& e = alt0.endpoint[i];
        endpoints.push_back({e.bEndpointAddress, TypeOf(e.bmAttributes)});
    }
    return endpoints;
}

bool HasInterface0(const libusb_config_descriptor& config) {
    return config.bNumInterfaces > 0 && config.interface[0].num_altsetting > 0;
}

// The descriptors of device; the configuration is read only for a device with the wanted ids,
// as only those can be chosen.
UsbDeviceDescription DescriptionOf(libusb_device* device, UsbDeviceIds wanted) {
    UsbDeviceDescription d;
    libusb_device_descriptor descriptor{};
    if (libusb_get_device_descriptor(device, &descriptor) != LIBUSB_SUCCESS) {
        return d;
    }
    d.ids = {descriptor.idVendor, descriptor.idProduct};
    libusb_config_descriptor* config = nullptr;
    if (d.ids != wanted || libusb_get_active_config_descriptor(device, &config) != LIBUSB_SUCCESS) {
        return d;
    }
    // EndpointsOf copies the values out, so the descriptor can be freed right afterwards.
    if (HasInterface0(*config)) {
        d.interface0 = EndpointsOf(*config);
    }
    libusb_free_config_descriptor(config);
    return d;
}

} // namespace

LibUsbBackend::LibUsbBackend() {
    // A null context marks the backend as unusable: Candidates then returns an empty list and the
    // destructor has no thread to end.
    if (libusb_init(&context_) != LIBUSB_SUCCESS) {
        context_ = nullptr;
        return;
    }
    // Set before the thread starts; otherwise RunEvents could read false and return at once.
    running_.store(true);
    events_ = std::thread([this] { RunEvents(); });
}

LibUsbBackend::~LibUsbBackend() {
    // The handle and the device references belong to the context, so both must be given up before
    // libusb_exit.
    Close();
    ReleaseCandidates();
    if (context_ != nullptr) {
        // The flag is cleared before the wake-up, so the loop finds it false when libusb returns.
        // The join comes before libusb_exit because the thread uses the context until it ends.
        running_.store(false);
        libusb_interrupt_event_handler(context_);
        events_.join();
        libusb_exit(context_);
    }
}

void LibUsbBackend::RunEvents() {
    while (running_.load()) {
        // 100000 microseconds: with no USB activity the loop still looks at running_ about every
        // 100 ms.
        timeval limit{0, 100000};
        libusb_handle_events_timeout_completed(context_, &limit, nullptr);
    }
}

void LibUsbBackend::ReleaseCandidates() {
    for (auto* device : candidates_) {
        libusb_unref_device(device);
    }
    candidates_.clear();
}

std::vector<UsbDeviceIds> LibUsbBackend::Candidates(UsbDeviceIds wanted) {
    // Indices handed out by an earlier call lose their meaning here; Open works on the latest list
    // only.
    ReleaseCandidates();
    std::vector<UsbDeviceIds> ids;
    if (context_ == nullptr) {
        return ids;
    }
    libusb_device** list = nullptr;
    // A negative count is an error: the loop below does not run and there is no list to free.
    const ssize_t count = libusb_get_device_list(context_, &list);
    std::vector<UsbDeviceDescription> devices;
    for (ssize_t i = 0; i < count; ++i) {
        // A device whose descriptor cannot be read still gets an entry, so that position i means
        // the same device in devices and in list.
        devices.push_back(DescriptionOf(list[i], wanted));
    }
    for (const std::size_t i : SelectCandidates(devices, wanted)) {
        // Takes a reference of its own, as freeing the list below drops the one the list holds on
        // each device.
        candidates_.push_back(libusb_ref_device(list[i]));
        ids.push_back(devices[i].ids);
    }
    if (count >= 0) {
        libusb_free_device_list(list, 1);
    }
    return ids;
}

UsbStatus LibUsbBackend::Open(std::size_t index) {
    accessDenied_ = false;
    // Checked before Close, so an index out of range leaves a device that is already open as it
    // was.
    if (index >= candidates_.size()) {
        return UsbStatus::NotFound;
    }
    Close();
    int rc = libusb_open(candidates_[index], &handle_);
    if (rc != LIBUSB_SUCCESS) {
        handle_ = nullptr;
        accessDenied_ = rc == LIBUSB_ERROR_ACCESS;
        return Lookup(kErrorTable, rc);
    }
    // A kernel driver bound to the interface would make the claim fail; where the platform
    // supports it, libusb detaches it for as long as the interface is claimed.
    libusb_set_auto_detach_kernel_driver(handle_, 1);
    rc = libusb_claim_interface(handle_, 0);
    if (rc != LIBUSB_SUCCESS) {
        accessDenied_ = rc == LIBUSB_ERROR_ACCESS;
        libusb_close(handle_);
        handle_ = nullptr;
        return Lookup(kErrorTable, rc);
    }
    // Each opening starts with fresh transfers and no remembered stall. The argument 0 is the
    // number of isochronous packets, which bulk transfers do not use.
    for (auto& slot : slots_) {
        slot.transfer = libusb_alloc_transfer(0);
        slot.halted.store(false);
        if (slot.transfer == nullptr) {
            // handle_ is set by now, so Close undoes the claim, the handle and the transfers
            // allocated so far.
            Close();
            return UsbStatus::Other;
        }
    }
    return UsbStatus::Ok;
}

std::vector<UsbEndpoint> LibUsbBackend::Endpoints() {
    std::vector<UsbEndpoint> endpoints;
    if (handle_ == nullptr) {
        return endpoints;
    }
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(libusb_get_device(handle_), &config) !=
        LIBUSB_SUCCESS) {
        return endpoints;
    }
    if (HasInterface0(*config)) {
        endpoints = EndpointsOf(*config);
    }
    libusb_free_config_descriptor(config);
    return endpoints;
}

LibUsbBackend::Slot& LibUsbBackend::SlotOf(TransferSlot slot) {
    // Write and read of a pair lie side by side: pair 0 uses slots 0 and 1, pair 1 uses 2 and 3.
    // The pair must be below kMaxPipePairs.
    return slots_[slot.pair * 2 + (slot.direction == TransferDirection::Read ? 1 : 0)];
}

UsbStatus LibUsbBackend::SubmitWrite(TransferSlot slot, std::uint8_t endpoint,
                                     std::span<const std::uint8_t> data,
                                     TransferCompletion& completion) {
    Slot& s = SlotOf(slot);
    if (data.size() > s.writeBuffer.size()) {
        return UsbStatus::InvalidParam;
    }
    // The transfer outlives this call, so it sends from the slot's copy and the caller may reuse
    // data at once.
    std::copy(data.begin(), data.end(), s.writeBuffer.begin());
    return Submit(s, endpoint, s.writeBuffer.data(), data.size(), completion);
}

UsbStatus LibUsbBackend::SubmitRead(TransferSlot slot, std::uint8_t endpoint,
                                    std::span<std::uint8_t> buffer,
                                    TransferCompletion& completion) {
    // There is no copy for reads: libusb fills the caller's buffer directly, so it must stay valid
    // until the completion is reported.
    return Submit(SlotOf(slot), endpoint, buffer.data(), buffer.size(), completion);
}

UsbStatus LibUsbBackend::Submit(Slot& slot, std::uint8_t endpoint, std::uint8_t* buffer,
                                std::size_t length, TransferCompletion& completion) {
    if (handle_ == nullptr || slot.transfer == nullptr) {
        return UsbStatus::NoDevice;
    }
    // Stalls are cleared automatically: the transfer after a stalled one starts on a clear pipe.
    if (slot.halted.exchange(false)) {
        libusb_clear_halt(handle_, endpoint);
    }
    // Stored before submission because the callback can run on the event thread before
    // libusb_submit_transfer returns.
    slot.completion = &completion;
    libusb_fill_bulk_transfer(slot.transfer, handle_, endpoint, buffer, static_cast<int>(length),
                              &LibUsbBackend::OnTransferDone, &slot, kTransferTimeoutMs);
    return Lookup(kErrorTable, libusb_submit_transfer(slot.transfer));
}

// Runs on the event thread, inside libusb's event handling.
void LibUsbBackend::OnTransferDone(libusb_transfer* transfer) {
    auto* slot = static_cast<Slot*>(transfer->user_data);
    const UsbStatus status = Lookup(kTransferTable, transfer->status);
    // Marked before Complete, so whoever is woken by the completion finds the mark when submitting
    // again.
    if (status == UsbStatus::Stall) {
        slot->halted.store(true);
    }
    slot->completion->Complete(status, static_cast<std::size_t>(transfer->actual_length));
}

bool LibUsbBackend::Cancel(TransferSlot slot) {
    Slot& s = SlotOf(slot);
    if (s.transfer == nullptr) {
        return false;
    }
    // Cancelling is only a request: the transfer still ends through OnTransferDone, which reports
    // how it ended.
    const int rc = libusb_cancel_transfer(s.transfer);
    // NOT_FOUND: the transfer is already completing; its callback is on its way.
    return rc == LIBUSB_SUCCESS || rc == LIBUSB_ERROR_NOT_FOUND;
}

void LibUsbBackend::Close() {
    if (handle_ == nullptr) {
        return;
    }
    libusb_release_interface(handle_, 0);
    for (auto& slot : slots_) {
        // After a partly failed allocation in Open some slots hold null, which
        // libusb_free_transfer accepts. Resetting the pointer makes Cancel return false from then
        // on.
        libusb_free_transfer(slot.transfer);
        slot.transfer = nullptr;
        slot.completion = nullptr;
    }
    libusb_close(handle_);
    handle_ = nullptr;
}

} // namespace velmora::link
