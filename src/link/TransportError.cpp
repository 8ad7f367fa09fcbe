/*
 * Translates USB outcomes into transport errors, and those into a text and a retry decision, by
 * searching small constant tables. A status goes through ErrorFromUsbStatus first; the resulting
 * code is what ErrorText and IsRetryable take. For example, Stall becomes InvalidData, which is
 * retryable, while NoDevice becomes FileNotFound, which is not. Each lookup has a fallback, so a
 * value without a row still gets an answer.
 */
#include "link/TransportError.h"

#include <array>

namespace velmora::link {
namespace {

// One status and the code it counts as. Several statuses may share a code, as NoDevice and
// NotFound do, so the table cannot be read backwards.
struct StatusRow {
    UsbStatus status;
    TransportError error;
};

// The one place where the USB stack's outcomes meet the codes the transfer rules use. Transient
// bus trouble lands on retryable codes; a vanished device or a refused handle does not.
constexpr std::array kStatusTable{
    StatusRow{UsbStatus::Ok, TransportError::None},
    StatusRow{UsbStatus::TimedOut, TransportError::SemaphoreTimeout},
    StatusRow{UsbStatus::Stall, TransportError::InvalidData},
    StatusRow{UsbStatus::Overflow, TransportError::BadLength},
    StatusRow{UsbStatus::IoError, TransportError::CrcError},
    StatusRow{UsbStatus::Busy, TransportError::AlreadyExists},
    StatusRow{UsbStatus::NoDevice, TransportError::FileNotFound},
    StatusRow{UsbStatus::NotFound, TransportError::FileNotFound},
    StatusRow{UsbStatus::AccessDenied, TransportError::InvalidHandle},
    StatusRow{UsbStatus::InvalidParam, TransportError::InvalidHandle},
    StatusRow{UsbStatus::Cancelled, TransportError::OperationAborted},
    StatusRow{UsbStatus::Other, TransportError::DeviceNotFunctioning},
};

struct TextRow {
    TransportError error;
    std::string_view text;
};

// IoPending and Cancelled have texts here but no row in kStatusTable, so ErrorFromUsbStatus does
// not produce them.
constexpr std::array kTextTable{
    TextRow{TransportError::None, "The operation completed successfully."},
    TextRow{TransportError::FileNotFound, "The device is not present."},
    TextRow{TransportError::InvalidHandle, "The device handle is not usable."},
    TextRow{TransportError::InvalidData, "The device refused the data (endpoint halted)."},
    TextRow{TransportError::CrcError, "A transmission error occurred on the bus."},
    TextRow{TransportError::BadLength, "The transfer length is incorrect."},
    TextRow{TransportError::DeviceNotFunctioning, "The device is not functioning."},
    TextRow{TransportError::SemaphoreTimeout, "The transfer timed out."},
    TextRow{TransportError::AlreadyExists, "A transfer is already in progress."},
    TextRow{TransportError::OperationAborted, "The transfer was aborted."},
    TextRow{TransportError::IoPending, "The device did not answer in time (I/O pending)."},
    TextRow{TransportError::Cancelled, "The transfer was cancelled."},
};

// A code left out of this list is not retried. OperationAborted is absent, so an aborted transfer
// is not started again on the strength of this test.
constexpr std::array kRetryable{
    TransportError::InvalidData,      TransportError::CrcError,      TransportError::BadLength,
    TransportError::SemaphoreTimeout, TransportError::AlreadyExists, TransportError::IoPending,
};

} // namespace

TransportError ErrorFromUsbStatus(UsbStatus status) {
    for (const auto& row : kStatusTable) {
        if (row.status == status) {
            return row.error;
        }
    }
    // A status without a row counts as a device fault, the same code as Other, and is therefore
    // not retried.
    return TransportError::DeviceNotFunctioning;
}

// The view points at string literals, so it stays valid after the call and callers need not copy
// it.
std::string_view ErrorText(TransportError error) {
    for (const auto& row : kTextTable) {
        if (row.error == error) {
            return row.text;
        }
    }
    return "Unknown error.";
}

bool IsRetryable(TransportError error) {
    for (const auto e : kRetryable) {
        if (e == error) {
            return true;
        }
    }
    return false;
}

} // namespace velmora::link
