/*
 * Collects records in a stdio buffer and moves them to the file batch by batch. Add hands a record
 * to libpcap and counts it in pending_; Commit flushes and shifts that count to size_, which is
 * therefore the length the file can be cut back to. A limit reached or a failed flush goes through
 * End, which restores that length and closes. Records added but not committed are dropped by
 * Close, so the last batch needs its Commit first.
 */
#include "capture/CaptureWriter.h"

#include "capture/UsbmonHeader.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <pcap/pcap.h>
#include <stdio_ext.h>
#include <unistd.h>

namespace velmora::capture {
namespace {
constexpr std::int64_t kRecordHeaderBytes = 16; // pcap's per-record header
constexpr std::int64_t kNsPerSecond = 1'000'000'000;
constexpr std::int64_t kBytesPerMegabyte = 1024 * 1024;
} // namespace

CaptureWriter::~CaptureWriter() {
    Close();
}

bool CaptureWriter::Open(const QString& path, std::int64_t limitBytes, QString* error) {
    Close();
    endReason_.clear();
    const auto fail = [&](const QString& why) {
        if (error != nullptr) {
            *error = QStringLiteral("cannot record into %1: %2").arg(path, why);
        }
        Close();
        return false;
    };
    file_ = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (file_ == nullptr) {
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    }
    // One buffer as large as the largest batch: a batch leaves it in one write.
    if (std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size()) != 0) {
        return fail(QStringLiteral("no buffer"));
    }
    pcap_ = pcap_open_dead_with_tstamp_precision(
        kUsbLinuxMmappedLinkType, static_cast<int>(kSnapLength), PCAP_TSTAMP_PRECISION_NANO);
    if (pcap_ == nullptr) {
        return fail(QStringLiteral("libpcap refused the link type"));
    }
    dumper_ = pcap_dump_fopen(pcap_, file_);
    if (dumper_ == nullptr) {
        return fail(QString::fromLocal8Bit(pcap_geterr(pcap_)));
    }
    path_ = path;
    limit_ = limitBytes;
    size_ = 0;
    // libpcap has just put the file header (24 bytes) into the buffer; counting it as pending lets
    // the first Commit write it and check it against the limit.
    pending_ = static_cast<std::int64_t>(sizeof(pcap_file_header));
    if (!Commit()) {
        // No recording came about, so the reason goes to the caller alone and EndReason() stays
        // empty.
        const QString why = endReason_;
        endReason_.clear();
        if (error != nullptr) {
            *error = why;
        }
        return false;
    }
    return true;
}

bool CaptureWriter::Add(std::int64_t timeNs, std::span<const std::uint8_t> record) {
    const auto bytes = kRecordHeaderBytes + static_cast<std::int64_t>(record.size());
    // The record header counts too: with 16000 bytes pending, a record of 368 bytes just fits
    // (16000 + 16 + 368 = 16384) and one of 369 is refused. Staying within the buffer's size keeps
    // stdio from writing part of a batch early.
    if (dumper_ == nullptr || record.size() > kSnapLength ||
        pending_ + bytes > static_cast<std::int64_t>(kBatchBytes)) {
        return false;
    }
    pcap_pkthdr header{};
    header.ts.tv_sec = static_cast<time_t>(timeNs / kNsPerSecond);
    // A nanosecond file keeps the nanoseconds where a microsecond file keeps microseconds.
    header.ts.tv_usec = static_cast<suseconds_t>(timeNs % kNsPerSecond);
    header.caplen = static_cast<bpf_u_int32>(record.size());
    header.len = header.caplen;
    pcap_dump(reinterpret_cast<u_char*>(dumper_), &header, record.data());
    pending_ += bytes;
    return true;
}

bool CaptureWriter::Commit() {
    if (dumper_ == nullptr) {
        return false;
    }
    // Tested before the flush, so the file does not outgrow the limit: with a limit of 1000, 900
    // on disk and 120 pending, it ends at 900. Landing exactly on the limit is still allowed.
    if (size_ + pending_ > limit_) {
        End(QStringLiteral("the recording reached its limit of %1 MB and ended: %2 holds what "
                           "was recorded until then")
                .arg(limit_ / kBytesPerMegabyte)
                .arg(path_));
        return false;
    }
    // Cleared so that a stale code is not reported; if the flush fails without setting one, EIO
    // stands in.
    errno = 0;
    if (pcap_dump_flush(dumper_) != 0) {
        const int code = errno;
        End(QStringLiteral("writing %1 failed (%2): the recording ended, the file holds what was "
                           "recorded until then")
                .arg(path_, QString::fromLocal8Bit(std::strerror(code != 0 ? code : EIO))));
        return false;
    }
    size_ += pending_;
    pending_ = 0;
    return true;
}

void CaptureWriter::End(const QString& reason) {
    endReason_ = reason;
    // The unwritten batch is dropped, and a part of it that did reach the file is cut away.
    __fpurge(file_);
    // The purge has to come first, or closing the file would write the buffered rest after the
    // cut.
    if (::ftruncate(fileno(file_), static_cast<off_t>(size_)) != 0) {
        endReason_ += QStringLiteral(" (its last record may be cut short)");
    }
    Close();
}

void CaptureWriter::Close() {
    if (file_ != nullptr && pending_ != 0) {
        __fpurge(file_); // a batch never committed stays out of the file
    }
    // The dumper owns the stream once it exists, so file_ is cleared with it; the fclose below
    // serves an Open that failed before there was a dumper.
    if (dumper_ != nullptr) {
        pcap_dump_close(dumper_); // closes file_ too
        dumper_ = nullptr;
        file_ = nullptr;
    }
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (pcap_ != nullptr) {
        pcap_close(pcap_);
        pcap_ = nullptr;
    }
    pending_ = 0;
}

} // namespace velmora::capture
