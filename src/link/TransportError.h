#pragma once

// The error codes the transfer rules reason with (which ones are retried, which one means a
// silent device, which one means an abort) and the one table that turns a backend outcome into
// such a code. The numbers are the system error codes of the platform the protocol was first
// written for; they also appear in the error box, so they are kept as they are.

#include "link/UsbStatus.h"

#include <cstdint>
#include <string_view>

namespace velmora::link {

enum class TransportError : std::uint32_t {
    None = 0,
    FileNotFound = 2,
    InvalidHandle = 6,
    InvalidData = 13,
    CrcError = 23,
    BadLength = 24,
    DeviceNotFunctioning = 31,
    SemaphoreTimeout = 121,
    AlreadyExists = 183,
    OperationAborted = 995,
    IoPending = 997,
    Cancelled = 1223,
};

// The code a backend outcome counts as.
TransportError ErrorFromUsbStatus(UsbStatus status);

// A short description of code, shown in the error box.
std::string_view ErrorText(TransportError error);

// Errors after which the request is written again (while attempts remain).
bool IsRetryable(TransportError error);

} // namespace velmora::link
