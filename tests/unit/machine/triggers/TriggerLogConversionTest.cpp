// The conversion of a trigger recording to text: the header and line layout, the names of the
// routed inputs taken from the channel inputs given at conversion time, "None" for an empty
// mask, a trailing partial record skipped and reported, and a data file that cannot be read.

#include "machine/triggers/TriggerLogConversion.h"

#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

namespace velmora::machine {
namespace {

records::TriggerRecord Record(std::uint32_t mask, std::uint64_t time) {
    records::TriggerRecord r;
    r.time = time;
    r.sourceMask = mask;
    r.position = {1200, -34, 5};
    r.encoder = {7, 0, -8};
    r.reserved.fill(0xEE);
    return r;
}

QByteArray Bytes(const std::vector<records::TriggerRecord>& records) {
    QByteArray out;
    for (const auto& r : records) {
        std::array<std::uint8_t, records::TriggerRecord::kSize> b{};
        records::EncodeTriggerRecord(r, b);
        out.append(reinterpret_cast<const char*>(b.data()), b.size());
    }
    return out;
}

class Conversion : public ::testing::Test {
protected:
    QString Put(const QByteArray& bytes) {
        QFile file(dir_.File(QStringLiteral("TimeStamp_2026_03_14_15_09_26.dat")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    QString Text() {
        QFile file(dir_.File(QStringLiteral("TimeStamp_2026_03_14_15_09_26.txt")));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }
    velmora::test::TempDir dir_;
};

TEST_F(Conversion, WritesTheHeaderAndOneLinePerRecord) {
    const QString data = Put(
        Bytes({Record(0, 0), Record((1U << 4) | (1U << 9), 3'000'000'042), Record(1U << 25, 12)}));
    QString error;
    const auto done = ConvertTriggerLog(data, 0, 0, error);
    ASSERT_TRUE(done) << error.toStdString();
    EXPECT_EQ(done->textPath, dir_.File(QStringLiteral("TimeStamp_2026_03_14_15_09_26.txt")));
    EXPECT_EQ(done->records, 3U);
    EXPECT_EQ(done->trailingBytes, 0U);
    EXPECT_EQ(
        Text(),
        QStringLiteral("SOURCE\tX (counts)\tY (counts)\tZ (counts)\tE0\tE1\tE2\tt (s)\tt (ns)\r\n"
                       "None\t1200\t-34\t5\t7\t0\t-8\t0\t0\t\r\n"
                       "PROBE_SYNC XLINENC_IND \t1200\t-34\t5\t7\t0\t-8\t3\t42\t\r\n"
                       "ENC2 \t1200\t-34\t5\t7\t0\t-8\t0\t12\t\r\n"));
    EXPECT_EQ(ConversionDoneText(*done), QStringLiteral("File Conversion Is Done!"));
}

// Bits 0 and 1 name the lowest input of each channel's selection as given now; a channel with
// no input names nothing.
TEST(TriggerLogLineTest, RoutedInputsAreNamedAfterTheChannelInputsGiven) {
    struct Case {
        std::uint16_t channel1;
        std::uint16_t channel2;
        const char* sources;
    };
    const Case cases[] = {
        {1U << 0, 1U << 8, "CAM1_IN1 LASER_SYNC_IN "},
        {1U << 4, 1U << 7, "COAX_IN WL_SYNC_IN "},
        {0, 1U << 2, "CAM2_IN1 "},
        {0, 0, ""},
    };
    for (const Case& c : cases) {
        const QString line = TriggerLogLine(Record(0x3, 0), c.channel1, c.channel2);
        EXPECT_EQ(line.section(QLatin1Char('\t'), 0, 0), QString::fromLatin1(c.sources))
            << c.channel1 << "/" << c.channel2;
    }
}

TEST_F(Conversion, ATrailingPartialRecordIsSkippedAndReported) {
    QByteArray bytes = Bytes({Record(1U << 5, 1), Record(1U << 6, 2)});
    bytes.append(QByteArray(20, '\x7F'));
    QString error;
    const auto done = ConvertTriggerLog(Put(bytes), 0, 0, error);
    ASSERT_TRUE(done) << error.toStdString();
    EXPECT_EQ(done->records, 2U);
    EXPECT_EQ(done->trailingBytes, 20U);
    EXPECT_EQ(Text().count(QStringLiteral("\r\n")), 3);
    EXPECT_TRUE(
        Text().endsWith(QStringLiteral("EXP_SYN_OUT \t1200\t-34\t5\t7\t0\t-8\t0\t2\t\r\n")));
    EXPECT_EQ(ConversionDoneText(*done),
              QStringLiteral("File Conversion Is Done!\nThe last 20 bytes of the data file are "
                             "not a whole trigger record and were skipped."));
}

TEST_F(Conversion, AnEmptyRecordingGivesTheHeaderOnly) {
    QString error;
    const auto done = ConvertTriggerLog(Put({}), 0, 0, error);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->records, 0U);
    EXPECT_EQ(Text(), QString::fromLatin1(kTriggerLogHeader));
}

TEST_F(Conversion, AMissingDataFileWritesNothing) {
    QString error;
    EXPECT_FALSE(ConvertTriggerLog(dir_.File(QStringLiteral("TimeStamp_2026_03_14_15_09_26.dat")),
                                   0, 0, error));
    EXPECT_TRUE(error.contains(QStringLiteral("cannot be read"))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(dir_.File(QStringLiteral("TimeStamp_2026_03_14_15_09_26.txt"))));
}

} // namespace
} // namespace velmora::machine
