#pragma once

// The real backend: the controller or the zoom device through libusb-1.0. Transfers are
// asynchronous so that the device class can bound and abort its waits; the candidates are only
// the devices that can be the wanted one (UsbCandidates.h); a private event thread
// runs libusb's event handling for this backend's context and reports completions. Without a
// usable USB subsystem (libusb fails to initialise) the backend simply lists no devices.

#include "link/UsbBackend.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

struct libusb_context;
struct libusb_device;
struct libusb_device_handle;
struct libusb_transfer;

namespace velmora::link {

class LibUsbBackend final : public UsbBackend {
public:
    LibUsbBackend();
    ~LibUsbBackend() override;
    LibUsbBackend(const LibUsbBackend&) = delete;
    LibUsbBackend& operator=(const LibUsbBackend&) = delete;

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
    bool LastOpenDeniedAccess() const override { return accessDenied_; }

private:
    // One per transfer slot, created with the opening: the libusb transfer record, the write
    // buffer it sends from (libusb wants a mutable buffer) and the completion to report to.
    struct Slot {
        libusb_transfer* transfer = nullptr;
        std::array<std::uint8_t, kMaxTransferBytes> writeBuffer{};
        TransferCompletion* completion = nullptr;
        std::atomic<bool> halted{false}; // the endpoint stalled; clear it before the next use
    };

    static void OnTransferDone(libusb_transfer* transfer);
    Slot& SlotOf(TransferSlot slot);
    UsbStatus Submit(Slot& slot, std::uint8_t endpoint, std::uint8_t* buffer, std::size_t length,
                     TransferCompletion& completion);
    void ReleaseCandidates();
    void RunEvents();

    libusb_context* context_ = nullptr;
    std::vector<libusb_device*> candidates_;
    libusb_device_handle* handle_ = nullptr;
    std::array<Slot, 2 * kMaxPipePairs> slots_{};
    bool accessDenied_ = false;
    std::atomic<bool> running_{false};
    std::thread events_;
};

} // namespace velmora::link
