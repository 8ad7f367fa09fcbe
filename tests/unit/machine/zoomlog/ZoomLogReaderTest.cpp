// Reading a zoom log back: files of whole and cut frames give exactly the samples of their whole
// frames, the errors are computed per sample, missing and empty files give their texts, a reading
// can be cancelled, the loader hands a reading over from its worker thread, the cursor readout
// and the text form.

#include "machine/zoomlog/ZoomLogReader.h"

#include "link/records/VuvTelemetryFrame.h"
#include "machine/tuningplot/TuningRange.h"
#include "machine/zoomlog/ZoomLogLoader.h"
#include "machine/zoomlog/ZoomLogText.h"
#include "support/TempDir.h"

#include <QFile>
#include <cmath>
#include <future>
#include <gtest/gtest.h>

namespace velmora::machine {
namespace {

using records::VuvTelemetryFrame;

// Frame f, sample i: every signal holds a value that names its frame, sample and signal.
VuvTelemetryFrame MakeFrame(int f) {
    // The frame is filled by formula and not from a table, so a check can build frame f again and
    // compare it with what was read back.
    VuvTelemetryFrame frame;
    for (std::size_t i = 0; i < 4; ++i) {
        // The base is the sample's number within the whole log: frame 1, sample 3 gives 1 * 4 + 3
        // = 7. A frame read out of order or a sample shifted by one therefore changes the values.
        const float base = static_cast<float>(f * 4 + static_cast<int>(i));
        frame.positionReference[i] = base + 0.5F;
        // Quarters and halves of whole numbers this small are exact in a float, so the checks can
        // compare with equality and need no tolerance.
        frame.positionFeedback[i] = base * 0.25F;
        frame.velocityReference[i] = -base;
        frame.velocityFeedback[i] = base * 3.0F;
        frame.positionIntegral[i] = base + 1000.0F;
        frame.velocityIntegral[i] = base - 1000.0F;
    }
    return frame;
}

QByteArray Frames(int count) {
    QByteArray bytes;
    for (int f = 0; f < count; ++f) {
        std::array<std::uint8_t, 96> b{};
        records::EncodeVuvTelemetryFrame(MakeFrame(f), b);
        // The length is given because the encoded floats contain zero bytes; without it the append
        // would treat the buffer as text and end at the first zero.
        bytes.append(reinterpret_cast<const char*>(b.data()), 96);
    }
    return bytes;
}

// Puts the bytes in a file of fixed name, replacing what an earlier call left in the same folder.
// The file object closes on return, which flushes the bytes before a reader opens the path.
QString Write(const velmora::test::TempDir& dir, const QByteArray& bytes) {
    const QString path = dir.File(QStringLiteral("vuv_data_log.dat"));
    QFile file(path);
    // An ASSERT cannot stand here, since it returns without a value and this function returns a
    // path.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    return path;
}

// Rebuilds each expected frame with MakeFrame and compares the eight series sample by sample. A
// failing ASSERT leaves just this helper, so the calling test goes on after it.
void ExpectSamplesOfFrames(const ZoomLogData& data, int frames) {
    // The sizes are checked before anything is indexed; a short series would otherwise be read
    // past its end below. With 0 frames these checks are the whole test.
    ASSERT_EQ(data.Count(), static_cast<std::size_t>(frames) * 4);
    for (const auto& signal : data.series) {
        ASSERT_EQ(signal.size(), data.Count());
    }
    for (int f = 0; f < frames; ++f) {
        const VuvTelemetryFrame frame = MakeFrame(f);
        for (std::size_t i = 0; i < 4; ++i) {
            const std::size_t k = static_cast<std::size_t>(f) * 4 + i;
            const auto& s = data.series;
            ASSERT_EQ(s[0][k], frame.positionReference[i]) << k;
            ASSERT_EQ(s[1][k], frame.positionFeedback[i]) << k;
            // The two error series are not fields of the frame but reference minus feedback. For
            // sample 7 the position error is 7.5 - 1.75 = 5.75.
            ASSERT_EQ(s[2][k], frame.positionReference[i] - frame.positionFeedback[i]) << k;
            ASSERT_EQ(s[3][k], frame.velocityReference[i]) << k;
            ASSERT_EQ(s[4][k], frame.velocityFeedback[i]) << k;
            ASSERT_EQ(s[5][k], frame.velocityReference[i] - frame.velocityFeedback[i]) << k;
            ASSERT_EQ(s[6][k], frame.positionIntegral[i]) << k;
            ASSERT_EQ(s[7][k], frame.velocityIntegral[i]) << k;
        }
    }
}

TEST(ZoomLogReaderTest, OnlyWholeFramesCount) {
    struct Case {
        int frames;
        int extraBytes;
        int samples;
    };
    // 100 bytes: one frame and 4 bytes that are ignored; 20 bytes: no frame at all. A length
    // that is not a multiple of 96 never yields samples beyond its whole frames.
    const Case cases[] = {{1, 0, 4},   {1, 4, 4},      {0, 20, 0},
                          {3, 95, 12}, {700, 0, 2800}, {683, 50, 2732}};
    for (const Case& c : cases) {
        // The file length names the failing case, for example 383 for three frames and 95 bytes.
        SCOPED_TRACE(c.frames * 96 + c.extraBytes);
        velmora::test::TempDir dir;
        // The tail is filled with a byte that is not zero, and it must leave no trace in the
        // samples.
        const QString path = Write(dir, Frames(c.frames) + QByteArray(c.extraBytes, '\x7f'));
        QString error;
        // The length is the raw file size with the tail included; ZoomLogSamples does the rounding
        // down. 383 bytes hold 3 whole frames, and 3 * 4 = 12 samples.
        EXPECT_EQ(ZoomLogLength(path, error), c.frames * 96 + c.extraBytes);
        EXPECT_EQ(ZoomLogSamples(c.frames * 96 + c.extraBytes),
                  static_cast<std::size_t>(c.samples));
        ZoomLogProgress progress;
        const ZoomLogReading reading = ReadZoomLog(path, &progress);
        // A file too short for one frame is still a finished reading with no samples, not a
        // failure.
        ASSERT_EQ(reading.outcome, ZoomLogReading::Outcome::Done);
        EXPECT_EQ(reading.data.Count(), static_cast<std::size_t>(c.samples));
        ExpectSamplesOfFrames(reading.data, c.frames);
        // Progress counts the bytes of whole frames: 288 of the 383 bytes in the case of three
        // frames.
        EXPECT_EQ(progress.bytesRead.load(), c.frames * 96);
    }
}

// A log still being written: the reading takes the whole frames of the length it was given, so
// the samples never outnumber the room made from that length.
TEST(ZoomLogReaderTest, AReadingStopsAtTheLengthItWasGiven) {
    velmora::test::TempDir dir;
    const QString path = Write(dir, Frames(10));
    struct Case {
        std::int64_t upTo;
        int frames;
    };
    // 490 bytes reach into the sixth frame and give five. A length of 0 means read nothing, not
    // read without a limit. 4800 bytes is more than the file has, so the reading ends with its ten
    // frames.
    for (const Case c : {Case{5 * 96 + 10, 5}, Case{0, 0}, Case{95, 0}, Case{50 * 96, 10}}) {
        const ZoomLogReading reading = ReadZoomLog(path, nullptr, c.upTo);
        ASSERT_EQ(reading.outcome, ZoomLogReading::Outcome::Done) << c.upTo;
        ExpectSamplesOfFrames(reading.data, c.frames);
    }
}

TEST(ZoomLogReaderTest, MissingAndEmptyFilesGiveTheirTexts) {
    velmora::test::TempDir dir;
    QString error;
    EXPECT_FALSE(ZoomLogLength(dir.File(QStringLiteral("none.dat")), error));
    EXPECT_EQ(error, QStringLiteral("Cannot open logging data!\n"));
    // Without a progress object or a length the reading finds the missing file itself, and carries
    // the same text in its own error field.
    const ZoomLogReading missing = ReadZoomLog(dir.File(QStringLiteral("none.dat")));
    EXPECT_EQ(missing.outcome, ZoomLogReading::Outcome::Failed);
    EXPECT_EQ(missing.error, QStringLiteral("Cannot open logging data!\n"));

    // The file exists here but holds nothing, which has its own text. The error string still holds
    // the earlier message, so the call has to replace it.
    EXPECT_FALSE(ZoomLogLength(Write(dir, {}), error));
    EXPECT_EQ(error, QStringLiteral("Cannot open 0 length logging data!\n"));
}

TEST(ZoomLogReaderTest, ACancelledReadingGivesNoData) {
    velmora::test::TempDir dir;
    const QString path = Write(dir, Frames(2000));
    ZoomLogProgress progress;
    // Cancel is set before the reading begins, so the outcome does not depend on how fast the file
    // is read.
    progress.cancel.store(true);
    const ZoomLogReading reading = ReadZoomLog(path, &progress);
    EXPECT_EQ(reading.outcome, ZoomLogReading::Outcome::Cancelled);
    EXPECT_EQ(reading.data.Count(), 0U);
}

TEST(ZoomLogReaderTest, TheLoaderHandsTheReadingOverFromItsThread) {
    velmora::test::TempDir dir;
    const QByteArray bytes = Frames(3000);
    const QString path = Write(dir, bytes);
    // The promise carries the reading from the worker to the test thread. It can be set once; a
    // second handover would throw.
    std::promise<std::shared_ptr<ZoomLogReading>> handed;
    std::thread::id workerId;
    // The loader is declared after the promise and the thread id that its callback refers to, so
    // it is destroyed before them.
    ZoomLogLoader loader;
    loader.Start(path, bytes.size(), [&](std::shared_ptr<ZoomLogReading> reading) {
        // Written before the promise is set and read after the future returns, so the two threads
        // do not race on it.
        workerId = std::this_thread::get_id();
        handed.set_value(std::move(reading));
    });
    const auto reading = handed.get_future().get();
    ASSERT_EQ(reading->outcome, ZoomLogReading::Outcome::Done);
    ExpectSamplesOfFrames(reading->data, 3000);
    EXPECT_NE(workerId, std::this_thread::get_id());
    // The length given is exactly 3000 frames, so no tail is left to hold progress below 1.
    EXPECT_DOUBLE_EQ(loader.Progress(), 1.0);
}

TEST(ZoomLogReaderTest, DestroyingTheLoaderEndsAReadingInProgress) {
    velmora::test::TempDir dir;
    const QByteArray bytes = Frames(20000);
    const QString path = Write(dir, bytes);
    // The counter lives outside the inner scope because the callback may still run while the
    // loader is being destroyed.
    std::atomic<int> handedOver{0};
    {
        ZoomLogLoader loader;
        // The scope ends right after the start, so the destructor usually meets a reading of
        // 1920000 bytes still under way.
        loader.Start(path, bytes.size(),
                     [&](const std::shared_ptr<ZoomLogReading>&) { handedOver.fetch_add(1); });
    }
    // Whether it ended by the cancel or had finished first, it handed over exactly once.
    EXPECT_EQ(handedOver.load(), 1);
}

TEST(ZoomLogReaderTest, CursorReadoutOnlyInsideTheSamples) {
    struct Case {
        double x;
        std::optional<std::size_t> sample;
    };
    // Eight samples: the first (0) and anything past the last give no readout.
    const Case cases[] = {{-3.0, {}}, {0.49, {}}, {0.5, 1},  {1.0, 1},   {6.49, 6},
                          {6.5, 7},   {7.49, 7},  {7.5, {}}, {1e300, {}}};
    for (const Case& c : cases) {
        EXPECT_EQ(ZoomCursorSample(c.x, 8), c.sample) << c.x;
    }
    // 0.7 rounds to 1, but a log of one sample has index 0 alone.
    EXPECT_EQ(ZoomCursorSample(0.7, 1), std::nullopt);
    // A NaN compares false with every bound, so a range check written as two rejections would let
    // it through.
    EXPECT_EQ(ZoomCursorSample(std::nan(""), 8), std::nullopt);

    velmora::test::TempDir dir;
    const ZoomLogData data = ReadZoomLog(Write(dir, Frames(2))).data;
    // Sample 7 is the last of frame 1, with base 7: the velocity error is -7 - 21 = -28 and the
    // integrals are 1007 and -993.
    EXPECT_EQ(ZoomCursorText(ZoomValuesAt(data, 7)),
              QStringLiteral("Pos Ref: 7.500    Pos Fdbk: 1.750    Pos Err: 5.750    "
                             "Vel Ref: -7.000    Vel Fdbk: 21.000    Vel Err: -28.000    "
                             "Pos Integral: 1007.000    Vel Integral: -993.000    "));
}

TEST(ZoomLogReaderTest, RangeValuesShowWholeNumbersBare) {
    // A value within rounding of a whole number drops its decimals, and a tiny negative one shows
    // as 0 without a minus sign. 1e20 is too large for a 64-bit integer, yet its digits must come
    // out in full.
    const std::pair<double, const char*> shown[] = {{0.0, "0"},
                                                    {12.0, "12"},
                                                    {-4.0000001, "-4"},
                                                    {-0.0000001, "0"},
                                                    {2.5, "2.500"},
                                                    {-0.1234, "-0.123"},
                                                    {1e20, "100000000000000000000"}};
    for (const auto& [value, text] : shown) {
        EXPECT_EQ(RangeValueText(value), QLatin1String(text)) << value;
    }
    // Text that is not a number from end to end reads as 0, so 12abc does not give 12. A leading
    // blank is accepted.
    const std::pair<const char*, double> read[] = {{"3.25", 3.25}, {" -7", -7.0}, {"1e3", 1000.0},
                                                   {"abc", 0.0},   {"", 0.0},     {"12abc", 0.0}};
    for (const auto& [text, value] : read) {
        EXPECT_EQ(ParseRangeValue(QLatin1String(text)), value) << text;
    }
}

TEST(ZoomLogReaderTest, TextFormsNameTheSignalsAndReadBackExactly) {
    ZoomLogData data;
    const std::array<float, 8> row = {0.1F, -2.5F, 3e-8F, 1e20F, 0.0F, -0.0F, 123456.79F, 7.0F};
    for (std::size_t i = 0; i < 8; ++i) {
        // Each signal gets two samples: its value from the row, then its own index. The first text
        // line thus carries the row and the second the numbers 0 to 7.
        data.series[i] = {row[i], static_cast<float>(i)};
    }
    struct Case {
        ZoomTextFormat format;
        char separator;
    };
    for (const Case c : {Case{ZoomTextFormat::Tsv, '\t'}, Case{ZoomTextFormat::Csv, ','}}) {
        QString text;
        QTextStream out(&text);
        WriteZoomLogText(data, c.format, out);
        // The stream buffers its output, so the string may be incomplete until the flush.
        out.flush();
        const QStringList lines = text.split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 4); // header, two samples, the empty rest after the last LF
        const QLatin1Char sep(c.separator);
        EXPECT_EQ(lines[0], QStringList({"index", "Pos Ref", "Pos Fdbk", "Pos Err", "Vel Ref",
                                         "Vel Fdbk", "Vel Err", "Pos Integral", "Vel Integral"})
                                .join(sep));
        const QStringList fields = lines[1].split(sep);
        ASSERT_EQ(fields.size(), 9);
        EXPECT_EQ(fields[0], "0");
        // The comparison is exact, so the text needs enough digits to restore the float: three
        // decimals would turn 3e-8 into 0. Negative zero equals zero here, so its sign is not
        // checked.
        for (qsizetype i = 0; i < 8; ++i) {
            EXPECT_EQ(fields[i + 1].toFloat(), row[static_cast<std::size_t>(i)])
                << fields[i + 1].toStdString();
        }
        // The second line is index 1, then signal 0 with value 0 and signal 1 with value 1,
        // written without decimals.
        EXPECT_TRUE(lines[2].startsWith(QStringLiteral("1") + sep + "0" + sep + "1" + sep));
        EXPECT_TRUE(lines[3].isEmpty());
    }
}

} // namespace
} // namespace velmora::machine
