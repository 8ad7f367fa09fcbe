/*
 * Turns what the device classes report into usbmon events and hands them to the capture writer. An
 * opening or a transfer takes the mutex, does nothing unless the writer is open, draws URB ids,
 * adds its events through one shared encode buffer and ends with one commit, so the events of one
 * call form one batch. The private helpers rely on the caller holding the mutex. The recording
 * flag and the size are atomics beside it, so that they can be polled without waiting for a
 * transfer being written.
 */
#include "capture/SessionRecorder.h"

#include "capture/UrbStatus.h"

#include <QtEndian>
#include <algorithm>

namespace velmora::capture {
namespace {
constexpr std::int64_t kNsPerSecond = 1'000'000'000;
constexpr std::int64_t kNsPerMicrosecond = 1000;

// GET_DESCRIPTOR for the device descriptor, 18 bytes.
constexpr std::array<std::uint8_t, 8> kGetDeviceDescriptor{0x80, 0x06, 0x00, 0x01,
                                                           0x00, 0x00, 0x12, 0x00};
// Has to equal the length field of the request above: 0x12 is 18.
constexpr std::size_t kDeviceDescriptorSize = 18;
constexpr std::uint8_t kControlIn = 0x80;

// Splits a nanosecond time into the header's two fields and drops what is below a microsecond:
// 1,234,567,890 ns becomes 1 s and 234,567 µs. Fields not set here keep the struct's defaults,
// such as no setup packet, data present and status 0.
UsbmonHeader HeaderAt(std::uint64_t id, std::uint8_t type, std::uint8_t transferType,
                      std::uint8_t endpoint, std::uint8_t device, std::int64_t timeNs) {
    UsbmonHeader h;
    h.id = id;
    h.type = type;
    h.transferType = transferType;
    h.endpoint = endpoint;
    h.device = device;
    h.bus = kRecordedBus;
    h.seconds = timeNs / kNsPerSecond;
    h.microseconds = static_cast<std::int32_t>((timeNs % kNsPerSecond) / kNsPerMicrosecond);
    return h;
}

// Builds a minimal descriptor in which the ids are the sole variable part. Multi-byte fields are
// little-endian, so USB 2.0 (0x0200) is stored as 0x00, 0x02. Bytes left at zero include the
// string indexes, where zero means that there is no such string.
std::array<std::uint8_t, kDeviceDescriptorSize> DeviceDescriptor(link::UsbDeviceIds ids) {
    std::array<std::uint8_t, kDeviceDescriptorSize> d{};
    d[0] = kDeviceDescriptorSize;
    d[1] = 1;    // device descriptor
    d[2] = 0x00; // USB 2.0
    d[3] = 0x02;
    d[4] = 0xFF; // vendor-specific class
    d[7] = 64;   // endpoint 0's packet size
    qToLittleEndian<std::uint16_t>(ids.vendorId, d.data() + 8);
    qToLittleEndian<std::uint16_t>(ids.productId, d.data() + 10);
    d[12] = 0x00; // device release 1.0
    d[13] = 0x01;
    d[17] = 1; // one configuration
    return d;
}
} // namespace

SessionRecorder::~SessionRecorder() {
    Stop();
}

// The previous end reason is cleared before the file is opened, so it is gone even when this start
// fails. The flag is raised last, once the writer is open and its size is known.
bool SessionRecorder::Start(const QString& path, std::int64_t limitBytes, QString* error) {
    const std::lock_guard lock(mutex_);
    endReason_.clear();
    if (!writer_.Open(path, limitBytes, error)) {
        return false;
    }
    size_.store(writer_.Size());
    recording_.store(true);
    return true;
}

// Leaves the end reason alone, so a recording that ended on its own can still be asked why after
// this call.
void SessionRecorder::Stop() {
    const std::lock_guard lock(mutex_);
    writer_.Close();
    recording_.store(false);
}

QString SessionRecorder::EndReason() const {
    const std::lock_guard lock(mutex_);
    return endReason_;
}

void SessionRecorder::DeviceOpened(std::uint8_t deviceNumber, link::UsbDeviceIds ids,
                                   std::int64_t timeNs) {
    const std::lock_guard lock(mutex_);
    if (!writer_.IsOpen()) {
        return;
    }
    // Submission and completion share this id, which is how a reader of the capture pairs them.
    const std::uint64_t id = nextUrbId_++;
    UsbmonHeader submit = HeaderAt(id, kUrbSubmit, kUrbControl, kControlIn, deviceNumber, timeNs);
    // Zero marks the setup packet as present; the default would tell a reader to ignore the eight
    // bytes.
    submit.setupFlag = 0;
    submit.setup = kGetDeviceDescriptor;
    submit.dataFlag = kNoDataIn;
    submit.status = urb_status::kInProgress;
    submit.length = kDeviceDescriptorSize;
    Add(submit, {}, timeNs);
    const auto descriptor = DeviceDescriptor(ids);
    UsbmonHeader complete =
        HeaderAt(id, kUrbComplete, kUrbControl, kControlIn, deviceNumber, timeNs);
    // The defaults fit the rest of a completion: status 0 is success, data flag 0 says that the
    // descriptor follows, and no setup packet is repeated.
    complete.length = kDeviceDescriptorSize;
    Add(complete, descriptor, timeNs);
    Finish();
}

// Writes both submissions before either completion, because the IN half is queued while the OUT
// half is still under way. A half whose submission was refused gets its error event and no
// completion.
void SessionRecorder::TransferSeen(const link::ObservedTransfer& transfer) {
    const std::lock_guard lock(mutex_);
    if (!writer_.IsOpen()) {
        return;
    }
    // Both ids are drawn even if one half was not attempted. With the counter at 7 a full transfer
    // uses 7 and 8, while a drain uses 8 alone and leaves 7 out of the file.
    const std::uint64_t writeId = nextUrbId_++;
    const std::uint64_t readId = nextUrbId_++;
    if (transfer.write.attempted) {
        AddSubmission(writeId, transfer, false);
    }
    if (transfer.read.attempted) {
        AddSubmission(readId, transfer, true);
    }
    if (transfer.write.attempted && transfer.write.submitted == link::UsbStatus::Ok) {
        AddCompletion(writeId, transfer, false);
    }
    if (transfer.read.attempted && transfer.read.submitted == link::UsbStatus::Ok) {
        AddCompletion(readId, transfer, true);
    }
    Finish();
}

void SessionRecorder::AddSubmission(std::uint64_t id, const link::ObservedTransfer& transfer,
                                    bool in) {
    const link::ObservedUrb& urb = in ? transfer.read : transfer.write;
    const bool started = urb.submitted == link::UsbStatus::Ok;
    UsbmonHeader h = HeaderAt(id, started ? kUrbSubmit : kUrbError, kUrbBulk,
                              in ? transfer.inEndpoint : transfer.outEndpoint,
                              transfer.deviceNumber, urb.submitNs);
    // A refused half has no completion to carry its outcome, so the error event holds the reason
    // itself.
    h.status = started ? urb_status::kInProgress : UrbStatusOf(urb.submitted);
    if (in) {
        h.length = static_cast<std::uint32_t>(transfer.readLength);
        h.dataFlag = kNoDataIn;
        Add(h, {}, urb.submitNs);
    } else {
        h.length = static_cast<std::uint32_t>(transfer.request.size());
        // The length above still states the size of a refused request, but its bytes are left out,
        // and the flag has to say so.
        h.dataFlag = started ? std::uint8_t{0} : kNoDataOut;
        Add(h, started ? transfer.request : std::span<const std::uint8_t>{}, urb.submitNs);
    }
}

void SessionRecorder::AddCompletion(std::uint64_t id, const link::ObservedTransfer& transfer,
                                    bool in) {
    const link::ObservedUrb& urb = in ? transfer.read : transfer.write;
    UsbmonHeader h =
        HeaderAt(id, kUrbComplete, kUrbBulk, in ? transfer.inEndpoint : transfer.outEndpoint,
                 transfer.deviceNumber, urb.doneNs);
    h.status = UrbStatusOf(urb.completed);
    h.length = static_cast<std::uint32_t>(urb.transferred);
    const std::span<const std::uint8_t> data =
        in ? transfer.reply : std::span<const std::uint8_t>{};
    // Just an IN completion with a non-empty reply carries data; the request's bytes already went
    // out with the OUT submission.
    h.dataFlag = !data.empty() ? std::uint8_t{0} : (in ? kNoDataIn : kNoDataOut);
    Add(h, data, urb.doneNs);
}

void SessionRecorder::Add(const UsbmonHeader& header, std::span<const std::uint8_t> data,
                          std::int64_t timeNs) {
    // The buffer has room for one header and this many bytes. Longer data is cut, and captured
    // then falls below length, which shows the cut to a reader.
    const std::size_t n = std::min(data.size(), link::kMaxTransferBytes);
    UsbmonHeader h = header;
    h.captured = static_cast<std::uint32_t>(n);
    // Overwrites all 64 header bytes, so nothing of the previous event stays in the reused buffer.
    EncodeUsbmonHeader(
        h, std::span<std::uint8_t, kUsbmonHeaderSize>(record_.data(), kUsbmonHeaderSize));
    std::copy_n(data.begin(), n, record_.begin() + kUsbmonHeaderSize);
    writer_.Add(timeNs, std::span<const std::uint8_t>(record_.data(), kUsbmonHeaderSize + n));
}

void SessionRecorder::Finish() {
    // A failed commit ends the recording without telling the caller, so the transfer that was
    // being recorded is not disturbed; the reason is kept for EndReason.
    if (!writer_.Commit()) {
        endReason_ = writer_.EndReason();
        recording_.store(false);
    }
    size_.store(writer_.Size());
}

} // namespace velmora::capture
