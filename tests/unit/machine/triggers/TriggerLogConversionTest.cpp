// The conversion of a trigger recording to text: the header and line layout, the names of the
// routed inputs taken from the channel inputs given at conversion time, "None" for an empty
// mask, a trailing partial record skipped and reported (also after many pieces), a data file
// that cannot be read or is no regular file, a text file that would be the recording itself or
// exists already, and a conversion stopped half-way.

#include "machine/triggers/TriggerLogConversion.h"

#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::machine {
namespace {

// Mixes positive, zero and negative values to show that signs survive. The reserved bytes are
// filled with 0xEE so that they would be noticed if they found their way into a line.
records::TriggerRecord Record(std::uint32_t mask, std::uint64_t time) {
    records::TriggerRecord r;
    r.time = time;
    r.sourceMask = mask;
    r.position = {1200, -34, 5};
    r.encoder = {7, 0, -8};
    r.reserved.fill(0xEE);
    return r;
}

// Packs the records back to back with no header, 48 bytes each, which is the layout of a data
// file.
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
    // Writing replaces what the file held before. The local file object closes on return, so the
    // bytes are on disk before a conversion opens the path.
    QString Put(const QByteArray& bytes) {
        QFile file(dir_.File(QStringLiteral("TimeStamp_2026_03_14_15_09_26.dat")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    // Reads the text beside the data file, with the same base name and the other suffix. A file
    // that cannot be opened gives an empty string.
    QString Text() {
        QFile file(dir_.File(QStringLiteral("TimeStamp_2026_03_14_15_09_26.txt")));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }
    velmora::test::TempDir dir_;
};

TEST_F(Conversion, WritesTheHeaderAndOneLinePerRecord) {
    // The second record has bits 4 and 9, named PROBE_SYNC and XLINENC_IND. Its time of
    // 3'000'000'042 ns splits into 3 s and 42 ns, and the nanosecond column has no leading zeros.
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
    // The mask is 0x3 in each case, so the last one gives an empty source field and not "None",
    // which is kept for a mask of 0.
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
    // Two whole records are followed by 20 of the 48 bytes a third would need. The text must hold
    // three line ends, the header's and two records', and the 20 bytes are counted without failing
    // the conversion.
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

// More records than one piece holds, cut inside the last one: every line is there once, in order.
TEST_F(Conversion, ALongRecordingIsConvertedPieceByPiece) {
    std::vector<records::TriggerRecord> many;
    // The index doubles as the time in nanoseconds, so each line can be told apart by its last
    // value.
    for (std::uint64_t i = 0; i < 9000; ++i) {
        many.push_back(Record(0, i));
    }
    QString error;
    qint64 asked = 0;
    ConversionControl control;
    // Progress must grow with each call. The total is the file size, 9000 * 48 + 7 = 432007 bytes,
    // whereas the last reported position is 432000, because the 7 stray bytes are never converted.
    control.keepGoing = [&](qint64 done, qint64 total) {
        EXPECT_GT(done, asked);
        EXPECT_EQ(total, 9000 * 48 + 7);
        asked = done;
        return true;
    };
    const auto done =
        ConvertTriggerLog(Put(Bytes(many) + QByteArray(7, '\1')), 0, 0, error, &control);
    ASSERT_TRUE(done) << error.toStdString();
    EXPECT_EQ(done->records, 9000U);
    EXPECT_EQ(done->trailingBytes, 7U);
    EXPECT_EQ(asked, 9000 * 48);
    // The text ends with a line break, so the empty part after it is skipped; that leaves the
    // header and 9000 lines.
    const QStringList lines = Text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 9001);
    // Starts at 1 to pass over the header. Column 8, counted from 0, holds the nanoseconds, so
    // line i must show i - 1; a lost, repeated or swapped line at a piece boundary breaks this.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        ASSERT_EQ(lines[i].section(QLatin1Char('\t'), 8, 8), QString::number(i - 1)) << i;
    }
}

TEST_F(Conversion, AnEmptyRecordingGivesTheHeaderOnly) {
    QString error;
    // No bytes at all is a valid recording: the conversion succeeds with zero records.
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

// What is refused, and what stays of the text path then: nothing new, an old file as it was.
TEST_F(Conversion, RefusedConversionsLeaveTheTextPathAsItWas) {
    const QByteArray recording = Bytes({Record(1U << 5, 1)});
    const QString data = Put(recording);
    const QString text = dir_.File(QStringLiteral("TimeStamp_2026_03_14_15_09_26.txt"));
    const QString fifo = dir_.File(QStringLiteral("fifo.dat"));
    // Opening a pipe for reading normally waits for a writer, and /dev/zero never ends, so both
    // must be refused by their file type before any reading starts. The device is reached through
    // a link, so the type that counts is the target's.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), dir_.File(QStringLiteral("zero.dat"))));
    ASSERT_TRUE(QDir(dir_.Path()).mkdir(QStringLiteral("folder.dat")));
    // Holds a valid recording, but its name already ends in .txt, so the text path worked out from
    // it is the recording itself.
    const QString named = dir_.File(QStringLiteral("named.txt"));
    {
        QFile file(named);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(recording);
    }
    // Returns a function that writes the old text later. The case table is built before the loop
    // runs, so writing at once would put the file in the way of earlier cases. The path and bytes
    // are captured by value because the function outlives this call.
    const auto old = [&](const QByteArray& bytes) {
        return [text, bytes] {
            QFile file(text);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
    };
    // An empty prepare leaves the text path bare. Where replaceExisting is true, the refusal has
    // to come from another rule than the existing text.
    const struct {
        const char* name;
        QString input;
        std::function<void()> prepare;
        bool replaceExisting;
        std::function<bool(qint64, qint64)> keepGoing;
        ConversionFailure failure;
        const char* says;
    } cases[] = {
        {"a pipe without a writer",
         fifo,
         {},
         true,
         {},
         ConversionFailure::Unreadable,
         "not a regular file"},
        {"a device behind a link",
         dir_.File(QStringLiteral("zero.dat")),
         {},
         true,
         {},
         ConversionFailure::Unreadable,
         "not a regular file"},
        {"a folder",
         dir_.File(QStringLiteral("folder.dat")),
         {},
         true,
         {},
         ConversionFailure::Unreadable,
         "not a regular file"},
        {"a recording named .txt",
         named,
         {},
         true,
         {},
         ConversionFailure::SameFile,
         "would replace the trigger data file"},
        {"a text path linked to the recording",
         data,
         [&] { ASSERT_TRUE(QFile::link(data, text)); },
         true,
         {},
         ConversionFailure::SameFile,
         "would replace the trigger data file"},
        {"a text path hard-linked to the recording",
         data,
         [&] {
             // A hard link has a path of its own and is no symbolic link, so comparing resolved
             // paths would not reveal that both names are the same file.
             ASSERT_EQ(
                 ::link(QFile::encodeName(data).constData(), QFile::encodeName(text).constData()),
                 0);
         },
         true,
         {},
         ConversionFailure::SameFile,
         "would replace the trigger data file"},
        {"an existing text file",
         data,
         old("old text"),
         false,
         {},
         ConversionFailure::TextExists,
         "exists already"},
        {"a broken link at the text path",
         data,
         [&] { ASSERT_TRUE(QFile::link(dir_.File(QStringLiteral("nowhere")), text)); },
         false,
         {},
         ConversionFailure::TextExists,
         "exists already"},
        {"stopped half-way", data, old("old text"), true, [](qint64, qint64) { return false; },
         ConversionFailure::Stopped, "was not written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.prepare) {
            c.prepare();
        }
        const QFileInfo before(text);
        // Reads the content at once, before the conversion can touch it. A missing file or a
        // broken link gives empty bytes, which is also what the check afterwards expects.
        const QByteArray textBefore = [&] {
            QFile file(text);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        // Carries the options in and the kind of failure out; the error string holds the wording
        // for the user.
        ConversionControl control;
        control.replaceExisting = c.replaceExisting;
        control.keepGoing = c.keepGoing;
        QString error;
        EXPECT_FALSE(ConvertTriggerLog(c.input, 0, 0, error, &control));
        EXPECT_EQ(control.failure, c.failure);
        EXPECT_TRUE(error.contains(QLatin1String(c.says))) << error.toStdString();
        const QFileInfo after(text);
        EXPECT_EQ(after.exists(), before.exists());
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        QFile file(text);
        EXPECT_EQ(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray(), textBefore);
        QFile dataFile(c.input);
        // Here the text path leads to the recording, so writing would have destroyed the source.
        // The input is opened in these cases alone, since opening the pipe would hang the test.
        if (c.failure == ConversionFailure::SameFile) {
            ASSERT_TRUE(dataFile.open(QIODevice::ReadOnly));
            EXPECT_EQ(dataFile.readAll(), recording);
        }
        // Clears the text path for the next case. Removing a link, symbolic or hard, takes away
        // that name and leaves the recording in place.
        QFile::remove(text);
        // The System filter is needed to list the pipe and the link to the device; folder.dat is
        // left out as a folder. A fifth name would mean that a refused or stopped conversion left
        // a file behind.
        QStringList left = QDir(dir_.Path()).entryList(QDir::Files | QDir::System);
        EXPECT_EQ(left.size(), 4) << left.join(' ').toStdString(); // data, fifo, zero, named
    }
}

// An existing text file is replaced when asked; a link at the text path keeps pointing where
// it did and its target gets the text.
TEST_F(Conversion, ReplacingKeepsALinkAndWritesItsTarget) {
    const QString data = Put(Bytes({Record(0, 5)}));
    const QString text = dir_.File(QStringLiteral("TimeStamp_2026_03_14_15_09_26.txt"));
    const QString target = dir_.File(QStringLiteral("elsewhere.txt"));
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old text");
    }
    ASSERT_TRUE(QFile::link(target, text));
    QString error;
    // No control is passed, and the existing text is replaced in that case. Replacing the link
    // itself would leave "old text" in the target, so the checks look at both the link and the
    // target's content.
    ASSERT_TRUE(ConvertTriggerLog(data, 0, 0, error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(text).isSymLink());
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith(kTriggerLogHeader));
}

} // namespace
} // namespace velmora::machine
