#pragma once

// A capture file being written: pcap with nanosecond time stamps and usbmon's memory-mapped
// link type, written by libpcap. Records are added in batches (an exchange is four of them)
// and each batch reaches the disk in one write, so a reader finds whole records only, whatever
// moment the program is stopped at; a write that fails (a full disk) is cut back to the last
// whole batch. Past its size limit or after a failed write the file is closed and the recording
// is over; the writer then says why and takes nothing more. Nothing here allocates after Open.

#include <QString>
#include <array>
#include <cstdint>
#include <cstdio>
#include <span>

struct pcap;
struct pcap_dumper;

namespace velmora::capture {

class CaptureWriter {
public:
    // The largest batch: two requests or replies of the largest transfer with their headers.
    static constexpr std::size_t kBatchBytes = 16384;
    static constexpr std::uint32_t kSnapLength = 65535;

    CaptureWriter() = default;
    ~CaptureWriter();
    CaptureWriter(const CaptureWriter&) = delete;
    CaptureWriter& operator=(const CaptureWriter&) = delete;

    // Creates (or empties) the file at path and writes its header. False with the reason in
    // error when it cannot.
    bool Open(const QString& path, std::int64_t limitBytes, QString* error);

    // Adds one record to the batch under way; false (nothing added) when the recording is over
    // or the batch has no room left for it.
    bool Add(std::int64_t timeNs, std::span<const std::uint8_t> record);
    // Puts the batch on disk whole; false when the limit or the disk ended the recording (the
    // batch is then dropped and the file ends with the previous one).
    bool Commit();

    bool IsOpen() const { return dumper_ != nullptr; }
    // Bytes on disk: the file header and every committed batch.
    std::int64_t Size() const { return size_; }
    // Why the recording ended before Close; empty while it runs or after an ordinary Close.
    const QString& EndReason() const { return endReason_; }
    void Close();

private:
    void End(const QString& reason);

    pcap* pcap_ = nullptr;
    pcap_dumper* dumper_ = nullptr;
    std::FILE* file_ = nullptr;
    QString path_;
    std::int64_t limit_ = 0;
    std::int64_t size_ = 0;
    std::int64_t pending_ = 0;
    QString endReason_;
    std::array<char, kBatchBytes> buffer_{};
};

} // namespace velmora::capture
