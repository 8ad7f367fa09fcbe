#include "config/settings/SettingsText.h"
#include "config/settings/ToolSettings.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace velmora::config {
namespace {

class SettingsStoreFile : public ::testing::Test {
protected:
    QString path() const { return dir_.file("settings.cfg"); }

    void writeRaw(const QString& file, const QByteArray& bytes) const {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    void writeText(const QString& file, const QString& text) const {
        writeRaw(file, EncodeSettingsFile(text));
    }
    QByteArray readRaw(const QString& file) const {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
    std::optional<QString> readText(const QString& file) const {
        return DecodeSettingsFile(readRaw(file));
    }

    test::TempDir dir_;
};

TEST_F(SettingsStoreFile, UnboundStoreNeverOpens) {
    ToolSettings store;
    EXPECT_FALSE(store.openSection(kOpenSaveSection, true));
    EXPECT_FALSE(store.value(kTuneConfigPathKey));
    EXPECT_FALSE(store.setValue(kTuneConfigPathKey, "x"));
}

TEST_F(SettingsStoreFile, WritesOnlyOnDestructionAndReadsBack) {
    {
        SettingsStore store(path());
        ASSERT_TRUE(store.openSection("Open/Save", true));
        ASSERT_TRUE(store.setValue("TuneConfigPath", "/home/eng/m.configxml"));
        EXPECT_FALSE(QFile::exists(path()));
    }
    EXPECT_EQ(readText(path()),
              QStringLiteral("\r\n[Open/Save]\r\nTuneConfigPath=/home/eng/m.configxml\r\n"));
    EXPECT_FALSE(QFile::exists(path() + ".lock")) << "the lock ends with the store";
    SettingsStore again(path());
    ASSERT_TRUE(again.openSection("Open/Save", false));
    EXPECT_EQ(again.value("TuneConfigPath"), QStringLiteral("/home/eng/m.configxml"));
}

TEST_F(SettingsStoreFile, MissingFileWithoutCreateStaysMissing) {
    {
        SettingsStore store(path());
        EXPECT_FALSE(store.openSection("A", false));
    }
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(SettingsStoreFile, AbsentSectionWithoutCreateFails) {
    writeText(path(), "[A]\r\nk=1\r\n");
    SettingsStore store(path());
    EXPECT_FALSE(store.openSection("B", false));
    EXPECT_FALSE(store.setValue("k", "2"));
    EXPECT_TRUE(store.openSection("A", false));
}

TEST_F(SettingsStoreFile, UnchangedValueWritesNothing) {
    const QString text = QStringLiteral("[A]\r\nk=1\r\n");
    writeText(path(), text);
    {
        ToolSettings store(path());
        ASSERT_TRUE(store.openSection("A", true));
        ASSERT_TRUE(store.setValue("k", "1"));
    }
    EXPECT_EQ(readText(path()), text);
    EXPECT_FALSE(QFile::exists(path() + ".backup")) << "a save would have kept a backup";
}

TEST_F(SettingsStoreFile, SaveKeepsThePreviousFileAsBackup) {
    const QString before = QStringLiteral("[A]\r\nk=1\r\n");
    writeText(path(), before);
    {
        ToolSettings store(path());
        ASSERT_TRUE(store.openSection("A", false));
        ASSERT_TRUE(store.setValue("k", "2"));
    }
    EXPECT_EQ(readText(path()), QStringLiteral("[A]\r\nk=2\r\n"));
    EXPECT_EQ(readText(path() + ".backup"), before);
}

TEST_F(SettingsStoreFile, RefusedValueLeavesTheFileIntact) {
    const QString text = QStringLiteral("[A]\r\nk=1\r\n");
    writeText(path(), text);
    {
        SettingsStore store(path());
        ASSERT_TRUE(store.openSection("A", false));
        EXPECT_FALSE(store.setValue("k", "x\r\n[B]\r\nk=2"));
        EXPECT_EQ(store.value("k"), QStringLiteral("1"));
    }
    EXPECT_EQ(readText(path()), text);
}

TEST_F(SettingsStoreFile, FileWithoutMarkFailsWithoutBackupOption) {
    const QByteArray noMark("[\0A\0]\0", 6);
    writeRaw(path(), noMark);
    {
        SettingsStore store(path());
        EXPECT_FALSE(store.openSection("A", true));
        EXPECT_TRUE(store.isCorrupt());
        EXPECT_FALSE(store.openSection("A", true)) << "stays unusable for the store's life";
    }
    EXPECT_EQ(readRaw(path()), noMark);
}

TEST_F(SettingsStoreFile, UnusableFileFallsBackToItsBackup) {
    const QByteArray corrupt("\xFF\xFE\0\0garbage", 11);
    writeRaw(path(), corrupt);
    writeText(path() + ".backup", "[A]\r\nk=7\r\n");
    {
        ToolSettings store(path());
        ASSERT_TRUE(store.openSection("A", false));
        EXPECT_EQ(store.value("k"), QStringLiteral("7"));
        EXPECT_TRUE(store.isCorrupt());
    }
    // Even unmodified, the recovered text replaces the unusable file, which is kept aside.
    EXPECT_EQ(readText(path()), QStringLiteral("[A]\r\nk=7\r\n"));
    EXPECT_EQ(readRaw(path() + ".corrupt"), corrupt);
}

// Each of these files is unusable: the good backup is read instead, survives the next save, and
// the unusable file is kept aside rather than becoming the backup.
TEST_F(SettingsStoreFile, UnusableFilesNeverReplaceAGoodBackup) {
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"mark only", QByteArray("\xFF\xFE", 2)},
        {"NUL first", QByteArray("\xFF\xFE\0\0[\0", 6)},
        {"no mark", QByteArray("[A]\r\nk=1\r\n")},
        {"a single byte", QByteArray("\xFF")},
    };
    const QString good = QStringLiteral("[A]\r\nk=7\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeRaw(path(), c.bytes);
        writeText(path() + ".backup", good);
        {
            ToolSettings store(path());
            ASSERT_TRUE(store.openSection("A", false));
            EXPECT_EQ(store.value("k"), QStringLiteral("7"));
            EXPECT_TRUE(store.isCorrupt());
            ASSERT_TRUE(store.setValue("k", "8"));
        }
        EXPECT_EQ(readText(path()), QStringLiteral("[A]\r\nk=8\r\n"));
        EXPECT_EQ(readText(path() + ".backup"), good);
        EXPECT_EQ(readRaw(path() + ".corrupt"), c.bytes);
        {
            ToolSettings next(path()); // the next save keeps the now good file as the backup
            ASSERT_TRUE(next.openSection("A", false));
            ASSERT_TRUE(next.setValue("k", "9"));
        }
        EXPECT_EQ(readText(path() + ".backup"), QStringLiteral("[A]\r\nk=8\r\n"));
        QFile::remove(path() + ".corrupt");
    }
}

TEST_F(SettingsStoreFile, SaveReportsAFileThatCannotBeWritten) {
    SettingsStore store(path());
    ASSERT_TRUE(store.openSection("A", true));
    ASSERT_TRUE(store.setValue("k", "1"));
    QFile::remove(path());
    ASSERT_TRUE(QDir().mkdir(path())); // a folder where the file should be
    QString error;
    EXPECT_FALSE(store.Save(&error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(SettingsStoreFile, BackupWithoutMarkIsDeletedAndGivesEmptyText) {
    writeRaw(path(), QByteArray("junk"));
    writeRaw(path() + ".backup", QByteArray("more junk"));
    {
        ToolSettings store(path());
        EXPECT_FALSE(store.openSection("A", false));
        EXPECT_FALSE(QFile::exists(path() + ".backup"));
        ASSERT_TRUE(store.openSection("A", true));
        ASSERT_TRUE(store.setValue("k", "1"));
    }
    EXPECT_EQ(readText(path()), QStringLiteral("\r\n[A]\r\nk=1\r\n"));
    EXPECT_EQ(readRaw(path() + ".corrupt"), QByteArray("junk"));
}

TEST_F(SettingsStoreFile, UnwritableFolderFailsQuietly) {
    SettingsStore store(dir_.file("missing/folder/settings.cfg"));
    EXPECT_FALSE(store.openSection("A", true));
}

TEST_F(SettingsStoreFile, SecondUserWaitsForTheFirstToFinish) {
    std::atomic<bool> secondOpened{false};
    std::optional<QString> seen;
    std::thread second;
    {
        SettingsStore first(path());
        ASSERT_TRUE(first.openSection("A", true));
        ASSERT_TRUE(first.setValue("k", "from-first"));
        second = std::thread([&] {
            SettingsStore store(path());
            if (store.openSection("A", false)) {
                seen = store.value("k");
            }
            secondOpened = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(secondOpened.load()) << "the second store must wait for the lock";
    }
    second.join();
    EXPECT_TRUE(secondOpened.load());
    EXPECT_EQ(seen, QStringLiteral("from-first"));
}

TEST(RememberedConfigurationPath, RoundTripsThroughTheStore) {
    test::TempDir dir;
    const QString settings = dir.file("settings.cfg");
    EXPECT_FALSE(RememberedConfigurationPath(settings));
    ASSERT_TRUE(RememberConfigurationPath(settings, "/data/TR-11 line 2.configxml"));
    EXPECT_EQ(RememberedConfigurationPath(settings),
              QStringLiteral("/data/TR-11 line 2.configxml"));
    EXPECT_FALSE(RememberConfigurationPath(QString(), "/x"));
}

} // namespace
} // namespace velmora::config
