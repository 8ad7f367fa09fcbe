#pragma once

// The recording of a session: the device classes show it every opening and transfer attempt
// (link/TransferObserver.h) and it writes them as the URBs usbmon would have seen, so that a
// recording made on the simulator, on a socket or on USB looks like a capture of the USB bus:
//
//   opening    GET_DESCRIPTOR (device) on endpoint 0: submission, then completion with the
//              18-byte device descriptor carrying the vendor and product ids
//   transfer   bulk OUT submission with the request, bulk IN submission (length asked for),
//              bulk OUT completion, bulk IN completion with the reply, on the endpoints of the
//              pipe pair used; a half the stack refused is an error event ('E') instead; a
//              drain is the IN half alone
//   loss       the statuses of the failing transfer (no device, cancelled after a time-out ...)
//
// Every transfer is one batch of the capture file (whole records only on disk). A recording
// that reaches its size limit or a full disk ends with a reason and leaves the session running.
// Calls come from the transfer threads; the buffer they encode into is made once.

#include "capture/CaptureWriter.h"
#include "capture/UsbmonHeader.h"
#include "link/TransferObserver.h"
#include "link/UsbBackend.h"

#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace velmora::capture {

// The bus and device numbers a recording gives the controller and the zoom device.
inline constexpr std::uint16_t kRecordedBus = 1;
inline constexpr std::uint8_t kControllerDeviceNumber = 2;
inline constexpr std::uint8_t kZoomDeviceNumber = 3;
inline constexpr std::int64_t kDefaultRecordLimitMegabytes = 200;

class SessionRecorder final : public link::TransferObserver {
public:
    SessionRecorder() = default;
    ~SessionRecorder() override;
    SessionRecorder(const SessionRecorder&) = delete;
    SessionRecorder& operator=(const SessionRecorder&) = delete;

    // Starts writing into a new file at path; false with the reason in error when it cannot.
    bool Start(const QString& path, std::int64_t limitBytes, QString* error);
    // Ends the recording; the file holds every transfer recorded. Safe when none runs.
    void Stop();

    bool IsRecording() const { return recording_.load(); }
    // Bytes on disk so far.
    std::int64_t Size() const { return size_.load(); }
    // Why the recording ended on its own (limit, full disk); empty otherwise.
    QString EndReason() const;

    void DeviceOpened(std::uint8_t deviceNumber, link::UsbDeviceIds ids,
                      std::int64_t timeNs) override;
    void TransferSeen(const link::ObservedTransfer& transfer) override;

private:
    // Adds one URB event with its data to the batch under way (mutex_ held).
    void Add(const UsbmonHeader& header, std::span<const std::uint8_t> data, std::int64_t timeNs);
    void AddSubmission(std::uint64_t id, const link::ObservedTransfer& transfer, bool in);
    void AddCompletion(std::uint64_t id, const link::ObservedTransfer& transfer, bool in);
    // Commits the batch (mutex_ held).
    void Finish();

    mutable std::mutex mutex_;
    CaptureWriter writer_;        // guarded by mutex_
    std::uint64_t nextUrbId_ = 1; // guarded by mutex_
    QString endReason_;           // guarded by mutex_
    std::array<std::uint8_t, kUsbmonHeaderSize + link::kMaxTransferBytes> record_{}; // mutex_
    std::atomic<bool> recording_{false};
    std::atomic<std::int64_t> size_{0};
};

} // namespace velmora::capture
