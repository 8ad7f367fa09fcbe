/*
 * Walks a capture through libpcap, one record per Next(), with the two time fields merged into a
 * single nanosecond count. A null pcap_ stands for both "not opened" and "finished": Next() closes
 * the handle itself as soon as it gets no record, so further calls keep returning nothing.
 * EndedInsideRecord() has its answer only after that last call, and the next Open resets it.
 */
#include "capture/CaptureReader.h"

#include "capture/UsbmonHeader.h"
#include "fileio/WholeFile.h"

#include <QFile>
#include <array>
#include <pcap/pcap.h>

namespace velmora::capture {

CaptureReader::~CaptureReader() {
    Close();
}

bool CaptureReader::Open(const QString& path, QString* error) {
    Close();
    endedInsideRecord_ = false;
    // A pipe or a device would make libpcap wait or read without end.
    QFile check;
    if (QString why; !fileio::OpenRegularFile(check, path, &why)) {
        if (error != nullptr) {
            *error = QStringLiteral("cannot read %1: %2").arg(path, why);
        }
        return false;
    }
    check.close();
    std::array<char, PCAP_ERRBUF_SIZE> message{};
    // Asking for nanoseconds makes libpcap scale microsecond files up, so Next() can treat both
    // kinds alike.
    pcap_ = pcap_open_offline_with_tstamp_precision(QFile::encodeName(path).constData(),
                                                    PCAP_TSTAMP_PRECISION_NANO, message.data());
    if (pcap_ == nullptr) {
        if (error != nullptr) {
            *error = QStringLiteral("%1 is no capture file: %2")
                         .arg(path, QString::fromLocal8Bit(message.data()));
        }
        return false;
    }
    if (pcap_datalink(pcap_) != kUsbLinuxMmappedLinkType) {
        if (error != nullptr) {
            *error = QStringLiteral("%1 holds no USB traffic in usbmon's memory-mapped form "
                                    "(link type %2, not %3)")
                         .arg(path)
                         .arg(pcap_datalink(pcap_))
                         .arg(kUsbLinuxMmappedLinkType);
        }
        // Closed only after the message is built, which still asks the handle for its link type.
        Close();
        return false;
    }
    return true;
}

std::optional<CaptureRecord> CaptureReader::Next() {
    if (pcap_ == nullptr) {
        return std::nullopt;
    }
    pcap_pkthdr* header = nullptr;
    const u_char* data = nullptr;
    const int result = pcap_next_ex(pcap_, &header, &data);
    if (result != 1) {
        // -2 is the end of the file; -1 a record the file ends inside of (or a broken one).
        endedInsideRecord_ = result == PCAP_ERROR;
        Close();
        return std::nullopt;
    }
    constexpr std::int64_t kNsPerSecond = 1'000'000'000;
    CaptureRecord record;
    // tv_usec holds nanoseconds here: 2 s and 5 give 2'000'000'005.
    record.timeNs = static_cast<std::int64_t>(header->ts.tv_sec) * kNsPerSecond +
                    static_cast<std::int64_t>(header->ts.tv_usec);
    // The span points into libpcap's own buffer, without a copy; caplen counts the bytes present
    // in the file.
    record.bytes = {data, header->caplen};
    return record;
}

void CaptureReader::Close() {
    if (pcap_ != nullptr) {
        pcap_close(pcap_);
        pcap_ = nullptr;
    }
}

} // namespace velmora::capture
