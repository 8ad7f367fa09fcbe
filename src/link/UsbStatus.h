#pragma once

// The outcome of a backend operation, in the terms of the USB stack underneath (these are the
// outcomes libusb distinguishes). TransportError.h maps each onto the error code the transfer
// rules reason with; backends never pick those codes themselves.

#include <cstdint>

namespace velmora::link {

enum class UsbStatus : std::uint8_t {
    Ok,           // done (for a submit: started)
    TimedOut,     // the stack's own transfer time-out expired
    Stall,        // the endpoint halted
    Overflow,     // the device sent more than the buffer holds
    NoDevice,     // the device is gone (unplugged)
    NotFound,     // no such device or endpoint
    AccessDenied, // the operating system refused access
    Busy,         // a transfer is already under way on that endpoint, or the interface is taken
    Cancelled,    // ended by a cancel request
    IoError,      // the bus reported a transmission error
    InvalidParam, // the request makes no sense to the stack
    Other,        // anything else (out of memory, unsupported, ...)
};

} // namespace velmora::link
