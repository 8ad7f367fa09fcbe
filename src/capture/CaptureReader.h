#pragma once

// A capture file read back record by record with libpcap: pcap or pcap-ng, micro- or
// nanosecond time stamps (all given in nanoseconds), usbmon's memory-mapped link type only. A
// record cut short at the end of the file (a recording stopped mid-write) ends the reading like
// the end of the file: only whole records are handed out.

#include <QString>
#include <cstdint>
#include <optional>
#include <span>

struct pcap;

namespace velmora::capture {

struct CaptureRecord {
    std::int64_t timeNs = 0;
    std::span<const std::uint8_t> bytes; // valid until the next Next() or Close()
};

class CaptureReader {
public:
    CaptureReader() = default;
    ~CaptureReader();
    CaptureReader(const CaptureReader&) = delete;
    CaptureReader& operator=(const CaptureReader&) = delete;

    // False with the reason in error when path is no regular file, no capture or not one of
    // USB traffic in usbmon's memory-mapped form.
    bool Open(const QString& path, QString* error);
    // The next whole record; nothing at the end of the file.
    std::optional<CaptureRecord> Next();
    // True when the reading ended on a record cut short rather than at a record's end.
    bool EndedInsideRecord() const { return endedInsideRecord_; }
    void Close();

private:
    pcap* pcap_ = nullptr;
    bool endedInsideRecord_ = false;
};

} // namespace velmora::capture
