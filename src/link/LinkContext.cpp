/*
 * Builds the link record and ends its thread on destruction. The message target has its own mutex,
 * since one thread may set it while another reads it.
 */
#include "link/LinkContext.h"

#include <utility>
#include <velmora/BuildSettings.h>

namespace velmora::link {

LinkContext::LinkContext(std::unique_ptr<UsbBackend> backend)
    : LinkContext(std::move(backend), build::kUsbVendorId, build::kUsbProductId) {}

LinkContext::LinkContext(std::unique_ptr<UsbBackend> backend, std::uint16_t vendorId,
                         std::uint16_t productId)
    : device(std::move(backend)), vendorId_(vendorId), productId_(productId) {}

LinkContext::~LinkContext() {
    // The stop must be signalled before the join, which would otherwise wait for a thread that
    // sleeps without limit.
    events.SignalStop();
    const std::lock_guard lock(threadMutex_);
    if (thread_.joinable()) {
        thread_.join();
    }
}

void LinkContext::SetTarget(QObject* target) {
    const std::lock_guard lock(targetMutex_);
    target_ = target;
}

QPointer<QObject> LinkContext::Target() const {
    const std::lock_guard lock(targetMutex_);
    return target_;
}

} // namespace velmora::link
