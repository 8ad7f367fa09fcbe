#pragma once

// What the device class needs from whatever moves the bytes: the real USB stack, the simulated
// controller in this process, a socket to a simulator in another process, or a test script.
//
// A backend only moves bytes. Every rule about time (the 100 ms waits), retries, aborts, pair
// locks and the order of cancellation and release lives in CPH2DeviceFileInfo, written once; a
// backend never sleeps on behalf of its caller and never decides that a transfer failed because
// it took too long.
//
// Threading contract:
// - Candidates, Open, Endpoints and Close are called by the device class under its own lifecycle
//   lock, never while a transfer of this backend is in flight.
// - SubmitWrite, SubmitRead and Cancel are called for a slot only by the thread that holds that
//   slot's pipe-pair lock; different slots may be used from different threads at the same time.
// - TransferCompletion::Complete may be called from any thread (an event thread, the simulator,
//   the submitting thread itself before Submit returns).

#include "link/TransferCompletion.h"
#include "link/UsbStatus.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velmora::link {

// Vendor and product identifiers from a candidate's device descriptor.
struct UsbDeviceIds {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    friend bool operator==(const UsbDeviceIds&, const UsbDeviceIds&) = default;
};

enum class UsbTransferType : std::uint8_t { Control, Isochronous, Bulk, Interrupt };

// One endpoint of interface 0, alternate setting 0. Bit 7 of the address set means IN.
struct UsbEndpoint {
    std::uint8_t address = 0;
    UsbTransferType type = UsbTransferType::Bulk;
};

// Ten transfer slots per opened device: the write and the read of each of the five pipe pairs.
// A backend may prepare per-slot resources (transfer records, buffers) in Open, so that a
// transfer itself allocates nothing.
inline constexpr std::size_t kMaxPipePairs = 5;
// The device class examines at most this many candidates per opening attempt.
inline constexpr std::size_t kMaxCandidates = 5;
inline constexpr std::size_t kMaxTransferBytes = 3072;

enum class TransferDirection : std::uint8_t { Write, Read };

struct TransferSlot {
    std::size_t pair = 0;
    TransferDirection direction = TransferDirection::Write;
};

class UsbBackend {
public:
    virtual ~UsbBackend() = default;

    // The devices present that may be the wanted one, in the order they are to be examined. A
    // backend that can tell leaves out devices that cannot be it (other ids, another interface);
    // the device class still checks the ids. May allocate; it runs once per opening attempt,
    // never per transfer.
    virtual std::vector<UsbDeviceIds> Candidates(UsbDeviceIds wanted) = 0;

    // Opens candidate index (an index into the last Candidates() list) and claims interface 0,
    // alternate setting 0. On failure nothing stays open.
    virtual UsbStatus Open(std::size_t index) = 0;

    // The endpoints of interface 0, alternate setting 0 of the open device, in descriptor order.
    virtual std::vector<UsbEndpoint> Endpoints() = 0;

    // Starts a bulk transfer. Ok means it is under way and completion.Complete will be called
    // exactly once (possibly before this returns); any other status means it did not start and
    // completion will not be called. The buffer stays valid until the completion is reported.
    // Writes carry at most kMaxTransferBytes bytes.
    virtual UsbStatus SubmitWrite(TransferSlot slot, std::uint8_t endpoint,
                                  std::span<const std::uint8_t> data,
                                  TransferCompletion& completion) = 0;
    virtual UsbStatus SubmitRead(TransferSlot slot, std::uint8_t endpoint,
                                 std::span<std::uint8_t> buffer,
                                 TransferCompletion& completion) = 0;

    // Asks for the transfer under way on slot to end. Whatever the answer, the backend promises
    // that the slot's completion is reported soon (with UsbStatus::Cancelled when the cancel won
    // the race); the device class waits for that report before it reuses the buffer. Returns
    // false when the request to cancel itself failed.
    virtual bool Cancel(TransferSlot slot) = 0;

    // Releases the open device. Safe when nothing is open.
    virtual void Close() = 0;

    // True when the last failed Open found the device present but the operating system refused
    // access to it (missing udev rule, device owned by another user).
    virtual bool LastOpenDeniedAccess() const { return false; }
    // Why the device's present holder refused the last failed Open (a device held by another
    // program that can say so, such as a simulated controller); empty when nothing was said.
    virtual std::string LastOpenRefusal() const { return {}; }
};

} // namespace velmora::link
