#pragma once

#include "link/UsbBackend.h"

#include <atomic>
#include <memory>

namespace velmora::app {

// Passes every call to the real backend and remembers, in a word the user-interface thread may
// read, whether the last opening found the controller but was refused access. The window uses it
// to tell the user once how to install the udev rule.
class AccessWatchingBackend final : public link::UsbBackend {
public:
    explicit AccessWatchingBackend(std::unique_ptr<link::UsbBackend> inner)
        : m_inner(std::move(inner)) {}

    // Readable from any thread.
    bool accessDenied() const { return m_denied.load(std::memory_order_relaxed); }

    std::vector<link::UsbDeviceIds> Candidates() override { return m_inner->Candidates(); }
    link::UsbStatus Open(std::size_t index) override {
        const link::UsbStatus status = m_inner->Open(index);
        m_denied.store(m_inner->LastOpenDeniedAccess(), std::memory_order_relaxed);
        return status;
    }
    std::vector<link::UsbEndpoint> Endpoints() override { return m_inner->Endpoints(); }
    link::UsbStatus SubmitWrite(link::TransferSlot slot, std::uint8_t endpoint,
                                std::span<const std::uint8_t> data,
                                link::TransferCompletion& completion) override {
        return m_inner->SubmitWrite(slot, endpoint, data, completion);
    }
    link::UsbStatus SubmitRead(link::TransferSlot slot, std::uint8_t endpoint,
                               std::span<std::uint8_t> buffer,
                               link::TransferCompletion& completion) override {
        return m_inner->SubmitRead(slot, endpoint, buffer, completion);
    }
    bool Cancel(link::TransferSlot slot) override { return m_inner->Cancel(slot); }
    void Close() override { m_inner->Close(); }
    bool LastOpenDeniedAccess() const override { return accessDenied(); }

private:
    std::unique_ptr<link::UsbBackend> m_inner;
    std::atomic<bool> m_denied{false};
};

} // namespace velmora::app
