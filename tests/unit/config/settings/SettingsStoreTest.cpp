#include "config/settings/QuorinConfig.h"
#include "config/settings/SettingsText.h"
#include "support/TempDir.h"

#include <QFile>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace velmora::config {
namespace {

class ConfigurationFile : public ::testing::Test {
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

TEST_F(ConfigurationFile, UnboundStoreNeverOpens) {
    QuorinConfig store;
    EXPECT_FALSE(store.openSection(kOpenSaveSection, true));
    EXPECT_FALSE(store.value(kTuneConfigPathKey));
    EXPECT_FALSE(store.setValue(kTuneConfigPathKey, "x"));
}

TEST_F(ConfigurationFile, WritesOnlyOnDestructionAndReadsBack) {
    {
        Configuration store(path());
        ASSERT_TRUE(store.openSection("Open/Save", true));
        ASSERT_TRUE(store.setValue("TuneConfigPath", "/home/eng/m.configxml"));
        EXPECT_FALSE(QFile::exists(path()));
    }
    EXPECT_EQ(readText(path()),
              QStringLiteral("\r\n[Open/Save]\r\nTuneConfigPath=/home/eng/m.configxml\r\n"));
    EXPECT_FALSE(QFile::exists(path() + ".lock")) << "the lock ends with the store";
    Configuration again(path());
    ASSERT_TRUE(again.openSection("Open/Save", false));
    EXPECT_EQ(again.value("TuneConfigPath"), QStringLiteral("/home/eng/m.configxml"));
}

TEST_F(ConfigurationFile, MissingFileWithoutCreateStaysMissing) {
    {
        Configuration store(path());
        EXPECT_FALSE(store.openSection("A", false));
    }
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(ConfigurationFile, AbsentSectionWithoutCreateFails) {
    writeText(path(), "[A]\r\nk=1\r\n");
    Configuration store(path());
    EXPECT_FALSE(store.openSection("B", false));
    EXPECT_FALSE(store.setValue("k", "2"));
    EXPECT_TRUE(store.openSection("A", false));
}

TEST_F(ConfigurationFile, UnchangedValueWritesNothing) {
    const QString text = QStringLiteral("[A]\r\nk=1\r\n");
    writeText(path(), text);
    {
        QuorinConfig store(path());
        ASSERT_TRUE(store.openSection("A", true));
        ASSERT_TRUE(store.setValue("k", "1"));
    }
    EXPECT_EQ(readText(path()), text);
    EXPECT_FALSE(QFile::exists(path() + ".backup")) << "a save would have kept a backup";
}

TEST_F(ConfigurationFile, SaveKeepsThePreviousFileAsBackup) {
    const QString before = QStringLiteral("[A]\r\nk=1\r\n");
    writeText(path(), before);
    {
        QuorinConfig store(path());
        ASSERT_TRUE(store.openSection("A", false));
        ASSERT_TRUE(store.setValue("k", "2"));
    }
    EXPECT_EQ(readText(path()), QStringLiteral("[A]\r\nk=2\r\n"));
    EXPECT_EQ(readText(path() + ".backup"), before);
}

TEST_F(ConfigurationFile, RefusedValueLeavesTheFileIntact) {
    const QString text = QStringLiteral("[A]\r\nk=1\r\n");
    writeText(path(), text);
    {
        Configuration store(path());
        ASSERT_TRUE(store.openSection("A", false));
        EXPECT_FALSE(store.setValue("k", "x\r\n[B]\r\nk=2"));
        EXPECT_EQ(store.value("k"), QStringLiteral("1"));
    }
    EXPECT_EQ(readText(path()), text);
}

TEST_F(ConfigurationFile, FileWithoutMarkFailsWithoutBackupOption) {
    const QByteArray noMark("[\0A\0]\0", 6);
    writeRaw(path(), noMark);
    {
        Configuration store(path());
        EXPECT_FALSE(store.openSection("A", true));
        EXPECT_TRUE(store.isCorrupt());
        EXPECT_FALSE(store.openSection("A", true)) << "stays unusable for the store's life";
    }
    EXPECT_EQ(readRaw(path()), noMark);
}

TEST_F(ConfigurationFile, UnusableFileFallsBackToItsBackup) {
    const QByteArray corrupt("\xFF\xFE\0\0garbage", 11);
    writeRaw(path(), corrupt);
    writeText(path() + ".backup", "[A]\r\nk=7\r\n");
    {
        QuorinConfig store(path());
        ASSERT_TRUE(store.openSection("A", false));
        EXPECT_EQ(store.value("k"), QStringLiteral("7"));
        EXPECT_TRUE(store.isCorrupt());
    }
    // Even unmodified, the recovered text replaces the unusable file, which is kept aside.
    EXPECT_EQ(readText(path()), QStringLiteral("[A]\r\nk=7\r\n"));
    EXPECT_EQ(readRaw(path() + ".corrupt"), corrupt);
}

TEST_F(ConfigurationFile, BackupWithoutMarkIsDeletedAndGivesEmptyText) {
    writeRaw(path(), QByteArray("junk"));
    writeRaw(path() + ".backup", QByteArray("more junk"));
    {
        QuorinConfig store(path());
        EXPECT_FALSE(store.openSection("A", false));
        EXPECT_FALSE(QFile::exists(path() + ".backup"));
        ASSERT_TRUE(store.openSection("A", true));
        ASSERT_TRUE(store.setValue("k", "1"));
    }
    EXPECT_EQ(readText(path()), QStringLiteral("\r\n[A]\r\nk=1\r\n"));
    EXPECT_EQ(readRaw(path() + ".corrupt"), QByteArray("junk"));
}

TEST_F(ConfigurationFile, UnwritableFolderFailsQuietly) {
    Configuration store(dir_.file("missing/folder/settings.cfg"));
    EXPECT_FALSE(store.openSection("A", true));
}

TEST_F(ConfigurationFile, SecondUserWaitsForTheFirstToFinish) {
    std::atomic<bool> secondOpened{false};
    std::optional<QString> seen;
    std::thread second;
    {
        Configuration first(path());
        ASSERT_TRUE(first.openSection("A", true));
        ASSERT_TRUE(first.setValue("k", "from-first"));
        second = std::thread([&] {
            Configuration store(path());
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
