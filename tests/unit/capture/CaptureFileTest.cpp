// Capture files as the recorder writes them and as every reader of the tools reads them back:
// time stamps to the nanosecond, whole records only (also from a file cut anywhere in its last
// record), the size limit, and the 64-byte usbmon header at the offsets Wireshark reads.
#include "capture/CaptureReader.h"
#include "capture/CaptureWriter.h"
#include "capture/UsbmonHeader.h"
#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>
#include <vector>

namespace velmora::capture {
namespace {

struct Written {
    std::int64_t timeNs;
    std::vector<std::uint8_t> bytes;
};

// Uses EXPECT because ASSERT needs a function that returns void; after a failed Open the test goes
// on with whatever Next gives.
std::vector<Written> ReadAll(const QString& path, bool* cut = nullptr) {
    CaptureReader reader;
    QString error;
    EXPECT_TRUE(reader.Open(path, &error)) << error.toStdString();
    std::vector<Written> records;
    while (const auto r = reader.Next()) {
        records.push_back({r->timeNs, {r->bytes.begin(), r->bytes.end()}});
    }
    // Asked only after Next has returned nothing, since the end of the file is not reached before
    // that.
    if (cut != nullptr) {
        *cut = reader.EndedInsideRecord();
    }
    return records;
}

std::vector<std::uint8_t> Bytes(std::size_t n, std::uint8_t first) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The cast wraps at 256: with first 3, index 252 holds 255 and index 253 holds 0.
        v[i] = static_cast<std::uint8_t>(first + i);
    }
    return v;
}

// Three batches: one record, two records, one long record.
const std::vector<std::vector<Written>> kBatches{
    {{1'700'000'000'123'456'789, Bytes(64, 1)}},
    {{1'700'000'001'000'000'001, Bytes(96, 7)}, {1'700'000'001'999'999'999, Bytes(64, 9)}},
    {{1'700'000'002'500'000'000, Bytes(64 + 3072, 3)}},
};

std::int64_t WriteBatches(const QString& path, std::int64_t limit = 1 << 20) {
    CaptureWriter writer;
    QString error;
    EXPECT_TRUE(writer.Open(path, limit, &error)) << error.toStdString();
    for (const auto& batch : kBatches) {
        for (const Written& r : batch) {
            EXPECT_TRUE(writer.Add(r.timeNs, r.bytes));
        }
        // A refused Commit ends the writing without failing here; the caller sees it in the size
        // or the records.
        if (!writer.Commit()) {
            break;
        }
    }
    return writer.Size();
}

TEST(CaptureFile, RecordsComeBackWithTheirNanosecondTimes) {
    test::TempDir dir;
    const QString path = dir.File(QStringLiteral("s.pcap"));
    const std::int64_t size = WriteBatches(path);
    // The writer is gone once WriteBatches returns, so this compares its own count with the
    // finished file: 24 + 80 + 112 + 80 + 3152 = 3448 bytes.
    EXPECT_EQ(size, QFile(path).size());
    const auto records = ReadAll(path);
    // Flattened because readers see one run of records, with no trace of the batches.
    std::vector<Written> expected;
    for (const auto& batch : kBatches) {
        expected.insert(expected.end(), batch.begin(), batch.end());
    }
    ASSERT_EQ(records.size(), expected.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].timeNs, expected[i].timeNs) << i;
        EXPECT_EQ(records[i].bytes, expected[i].bytes) << i;
    }
}

TEST(CaptureFile, AFileCutInsideItsLastRecordReadsBackTheWholeRecordsBeforeIt) {
    test::TempDir dir;
    const QString path = dir.File(QStringLiteral("s.pcap"));
    WriteBatches(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    // Where the last record starts: 3448 less its 16-byte record header and 3136 bytes of data is
    // 296.
    const qsizetype lastRecord = whole.size() - 16 - (64 + 3072);
    const QString cutPath = dir.File(QStringLiteral("cut.pcap"));
    // Tries each length from 296 to 3448. At 296 the file ends cleanly after three records, from
    // 297 to 3447 it ends inside the fourth, and at 3448 all four are there.
    for (qsizetype end = lastRecord; end <= whole.size(); ++end) {
        QFile cut(cutPath);
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(cut.write(whole.left(end)), end);
        // Closing flushes Qt's buffer; without it the reader could find a shorter file than the
        // one meant.
        cut.close();
        bool endedInside = false;
        const auto records = ReadAll(cutPath, &endedInside);
        const bool complete = end == whole.size();
        // Must be an ASSERT, as records.back() below needs at least one record.
        ASSERT_EQ(records.size(), complete ? 4U : 3U) << "cut at " << end;
        EXPECT_EQ(endedInside, end != lastRecord && !complete) << "cut at " << end;
        EXPECT_EQ(records.back().bytes, complete ? kBatches[2][0].bytes : kBatches[1][1].bytes);
    }
}

// The limit is 396 bytes: the file header and three records take 296, and the 100 left cannot hold
// the third batch of 3152.
TEST(CaptureFile, TheSizeLimitEndsTheRecordingAfterTheLastBatchThatFits) {
    test::TempDir dir;
    const QString path = dir.File(QStringLiteral("s.pcap"));
    // Room for the file header and the first two batches, not the third.
    const std::int64_t limit = 24 + (16 + 64) + (16 + 96) + (16 + 64) + 100;
    CaptureWriter writer;
    QString error;
    ASSERT_TRUE(writer.Open(path, limit, &error));
    bool ended = false;
    for (const auto& batch : kBatches) {
        for (const Written& r : batch) {
            writer.Add(r.timeNs, r.bytes);
        }
        // Overwritten for each batch, so it ends up with the answer for the third; the three
        // records read back below show that the first two were kept.
        ended = !writer.Commit();
    }
    EXPECT_TRUE(ended);
    EXPECT_FALSE(writer.IsOpen());
    // The limit is given in whole megabytes, so 396 bytes read as 0.
    EXPECT_TRUE(writer.EndReason().contains(QStringLiteral("limit of 0 MB")))
        << writer.EndReason().toStdString();
    EXPECT_FALSE(writer.Add(1, Bytes(64, 0))) << "an ended recording takes nothing more";
    EXPECT_EQ(ReadAll(path).size(), 3U);
    // The file stops at 296 bytes, so nothing of the refused batch is left in it.
    EXPECT_EQ(QFile(path).size(), limit - 100);
}

TEST(CaptureFile, AFileThatCannotBeWrittenIsRefusedWithTheReason) {
    struct Case {
        const char* label;
        QString path;
        const char* reason;
    };
    test::TempDir dir;
    // On Linux /dev/full opens normally but fails each write, so Open can give this reason only if
    // it already writes to the file. The reasons are the system's English error texts.
    const Case cases[] = {
        {"missing folder", dir.File(QStringLiteral("no/such/s.pcap")), "No such file"},
        {"full device", QStringLiteral("/dev/full"), "No space left on device"},
    };
    for (const Case& c : cases) {
        CaptureWriter writer;
        QString error;
        EXPECT_FALSE(writer.Open(c.path, 1 << 20, &error)) << c.label;
        EXPECT_TRUE(error.contains(QLatin1String(c.reason)))
            << c.label << ": " << error.toStdString();
        EXPECT_FALSE(writer.IsOpen()) << c.label;
    }
}

TEST(CaptureFile, ReadersRefuseWhatIsNoUsbCapture) {
    test::TempDir dir;
    const QString text = dir.File(QStringLiteral("notes.txt"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // These 33 bytes are more than a 24-byte pcap file header, so the file is refused for its
    // content, not its length.
    file.write("not a capture at all, just words\n");
    file.close();
    for (const QString& path : {text, dir.Path(), dir.File(QStringLiteral("missing.pcap"))}) {
        CaptureReader reader;
        QString error;
        EXPECT_FALSE(reader.Open(path, &error)) << path.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

// Checks single bytes at fixed offsets, low byte first: the id has 0x88 at 0 and 0x11 at 7, and
// the length 3072, which is 0x0C00, has 0x00 at 32 and 0x0C at 33. Length and captured differ so
// that swapping them would show.
TEST(UsbmonHeaderLayout, FieldsSitWhereUsbmonPutsThem) {
    UsbmonHeader h;
    h.id = 0x1122334455667788;
    h.type = kUrbComplete;
    h.transferType = kUrbBulk;
    h.endpoint = 0x81;
    h.device = 2;
    h.bus = 1;
    h.setupFlag = kNoSetup;
    h.dataFlag = 0;
    h.seconds = 1'700'000'000;
    h.microseconds = 654'321;
    h.status = urb_status::kNoDevice;
    h.length = 3072;
    h.captured = 200;
    h.setup = {1, 2, 3, 4, 5, 6, 7, 8};
    h.transferFlags = 0x200;
    std::array<std::uint8_t, kUsbmonHeaderSize> bytes{};
    EncodeUsbmonHeader(h, bytes);
    const std::vector<std::pair<std::size_t, std::uint8_t>> expected{
        {0, 0x88},  {7, 0x11},  {8, 'C'},   {9, 3},     {10, 0x81}, {11, 2},    {12, 1},
        {14, '-'},  {15, 0},    {16, 0x00}, {19, 0x65}, {24, 0xF1}, {28, 0xED}, {31, 0xFF},
        {32, 0x00}, {33, 0x0C}, {36, 200},  {40, 1},    {47, 8},    {57, 0x02}};
    for (const auto& [at, value] : expected) {
        EXPECT_EQ(bytes[at], value) << "offset " << at;
    }
    EXPECT_EQ(DecodeUsbmonHeader(bytes), h);
    // One byte less than the 64-byte header must give no header at all.
    EXPECT_FALSE(DecodeUsbmonHeader(std::span(bytes).first(63)));
}

} // namespace
} // namespace velmora::capture
