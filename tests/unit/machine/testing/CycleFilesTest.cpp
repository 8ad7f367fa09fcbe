// The cycle counter file and the daily cycle log, as real files in a fresh log folder.
#include "machine/testing/CycleFiles.h"

#include "machine/LogFolder.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace velmora::machine {
namespace {

class CycleFilesTest : public ::testing::Test {
protected:
    CycleFilesTest() { folder_.SetPath(dir_.File(QStringLiteral("logs"))); }

    QString InFolder(const QString& name) const { return QDir(folder_.Path()).filePath(name); }
    QByteArray Bytes(const QString& name) const {
        QFile file(InFolder(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    void Put(const QString& name, const QByteArray& bytes) const {
        QDir().mkpath(folder_.Path());
        QFile file(InFolder(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    test::TempDir dir_;
    LogFolder folder_;
    QDateTime now_{QDate(2026, 12, 31), QTime(23, 59, 58)};
    CycleFiles files_{folder_, [this] { return now_; }};
};

// Each entry is the local time, the counts, both targets, velocities, accelerations and jerks,
// each part ended by a tab, the entry by a line break; a new day starts a new file.
TEST_F(CycleFilesTest, LogEntriesAreAppendedToTheDaysFile) {
    MoveSettings s;
    s.position[0] = {-1.5, 0.123456789, 1000};
    s.position[1] = {2.25, -0.00000004, -3};
    s.velocity = {100, 12.345F, 0};
    s.acceleration = {1000, 2000.5F, 3000};
    s.jerk = {1e6F, 0.004F, -5};
    ASSERT_TRUE(files_.AppendLog({1, 22, 4294967295U}, s));
    ASSERT_TRUE(files_.AppendLog({1234567, 0, 3}, s));
    now_ = QDateTime(QDate(2027, 1, 1), QTime(0, 0, 1));
    ASSERT_TRUE(files_.AppendLog({0, 0, 0}, MoveSettings{}));

    const QByteArray tail = "\t(-1.5000000, 0.1234568, 1000.0000000)\t(2.2500000, -0.0000000, "
                            "-3.0000000)\t100.00 12.35 0.00\t1000.00 2000.50 3000.00\t"
                            "1000000.00 0.00 -5.00\t\n";
    EXPECT_EQ(Bytes(QStringLiteral("alternating_log_2026_12_31.txt")),
              "23:59:58\t     1,     22, 4294967295" + tail + "23:59:58\t1234567,      0,      3" +
                  tail);
    EXPECT_EQ(Bytes(QStringLiteral("alternating_log_2027_01_01.txt")),
              QByteArray("00:00:01\t     0,      0,      0\t(0.0000000, 0.0000000, 0.0000000)\t"
                         "(0.0000000, 0.0000000, 0.0000000)\t0.00 0.00 0.00\t0.00 0.00 0.00\t"
                         "0.00 0.00 0.00\t\n"));
    EXPECT_EQ(files_.TakeFailure(), QString());
}

// The counter file holds three "%d" lines; reading takes three numbers whatever blanks lie
// between them, and stops at the first text that is not one.
TEST_F(CycleFilesTest, CounterFileReadsAndWritesThreeCounts) {
    ASSERT_TRUE(files_.WriteCounters({7, 2147483648U, 0}));
    EXPECT_EQ(Bytes(kCycleCountFileName), QByteArray("7\n-2147483648\n0\n"));
    EXPECT_EQ(files_.ReadCounters(), (CycleCounters{7, 2147483648U, 0}));

    // A file without three counts is told (once: reading it again says nothing more).
    struct Case {
        QByteArray text;
        CycleCounters counts;
        int countsRead; // -1: all three, nothing told
    };
    const Case cases[] = {
        {"1\n2\n3\n", {1, 2, 3}, -1},
        {"  4 5\r\n\n6", {4, 5, 6}, -1},
        {"9\n8\n7\n6\n", {9, 8, 7}, -1},
        {"1\n2\n", {1, 2, 0}, 2},
        {"1\nx\n3\n", {1, 0, 0}, 1},
        {"", {0, 0, 0}, 0},
        {QByteArray("\x7f"
                    "ELF\x02\x01\x00\xff\xfe 12",
                    12),
         {0, 0, 0},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toHex().toStdString());
        Put(kCycleCountFileName, c.text);
        EXPECT_EQ(files_.ReadCounters(), c.counts);
        EXPECT_EQ(Bytes(kCycleCountFileName), c.text) << "a read leaves the file as it was";
        const QString told = files_.TakeFailure();
        if (c.countsRead < 0) {
            EXPECT_EQ(told, QString());
            continue;
        }
        EXPECT_EQ(told, QStringLiteral("The cycle counter file %1 does not hold three counts (%2 "
                                       "read); the others count from 0.")
                            .arg(QDir::toNativeSeparators(InFolder(kCycleCountFileName)))
                            .arg(c.countsRead));
        EXPECT_EQ(files_.ReadCounters(), c.counts);
        EXPECT_EQ(files_.TakeFailure(), QString()) << "told once";
        // Once the counts are written again, a damaged file is news again.
        ASSERT_TRUE(files_.WriteCounters(c.counts));
    }
}

// A counter file that cannot be read is created with zero counts, its folder with it.
TEST_F(CycleFilesTest, AMissingCounterFileIsCreatedWithZeros) {
    ASSERT_FALSE(QDir(folder_.Path()).exists());
    EXPECT_EQ(files_.ReadCounters(), (CycleCounters{0, 0, 0}));
    EXPECT_EQ(Bytes(kCycleCountFileName), QByteArray("0\n0\n0\n"));

    QFile::remove(InFolder(kCycleCountFileName));
    QDir().mkpath(InFolder(kCycleCountFileName)); // a folder where the file should be
    EXPECT_EQ(files_.ReadCounters(), (CycleCounters{0, 0, 0}));
    EXPECT_TRUE(files_.TakeFailure().contains(kCycleCountFileName));
}

// A file that cannot be written is told once, until it is written again; the other file's
// failure is told on its own.
TEST_F(CycleFilesTest, WriteFailuresAreToldOnce) {
    const QString counterPath = InFolder(kCycleCountFileName);
    QDir().mkpath(counterPath);
    EXPECT_FALSE(files_.WriteCounters({1, 2, 3}));
    const QString failure = files_.TakeFailure();
    EXPECT_TRUE(failure.contains(QDir::toNativeSeparators(counterPath))) << failure.toStdString();
    EXPECT_FALSE(files_.WriteCounters({1, 2, 3}));
    EXPECT_EQ(files_.TakeFailure(), QString()) << "told once";

    const QString logPath = InFolder(QStringLiteral("alternating_log_2026_12_31.txt"));
    QDir().mkpath(logPath);
    EXPECT_FALSE(files_.AppendLog({}, MoveSettings{}));
    EXPECT_TRUE(files_.TakeFailure().contains(QDir::toNativeSeparators(logPath)));
    EXPECT_FALSE(files_.AppendLog({}, MoveSettings{}));
    EXPECT_EQ(files_.TakeFailure(), QString());

    QDir().rmdir(counterPath);
    EXPECT_TRUE(files_.WriteCounters({1, 2, 3}));
    QFile::remove(counterPath);
    QDir().mkpath(counterPath);
    EXPECT_FALSE(files_.WriteCounters({1, 2, 3}));
    EXPECT_FALSE(files_.TakeFailure().isEmpty()) << "failing again after a success is told";
}

// A log folder that cannot be created is one failure, however many files wanted it.
TEST_F(CycleFilesTest, AFolderThatCannotBeCreatedIsToldOnce) {
    Put(QStringLiteral("file"), "not a folder");
    ASSERT_TRUE(folder_.SetPath(InFolder(QStringLiteral("file/logs"))));
    EXPECT_FALSE(files_.WriteCounters({}));
    EXPECT_FALSE(files_.AppendLog({}, MoveSettings{}));
    EXPECT_EQ(files_.ReadCounters(), (CycleCounters{0, 0, 0}));
    EXPECT_EQ(files_.TakeFailure(), QStringLiteral("The log folder %1 cannot be created.")
                                        .arg(QDir::toNativeSeparators(folder_.Path())));
    EXPECT_EQ(files_.TakeFailure(), QString());
}

} // namespace
} // namespace velmora::machine
