/*
 * Runs the settings stores against real files in a temporary folder. A test opens a section, reads
 * or sets values, and lets the store go out of scope, since changes are held in memory and written
 * on destruction; the inner braces therefore decide when the file may be checked. The tests then
 * look at the file itself and at its neighbours ending in .lock, .backup and .corrupt.
 * ToolSettings is used where the previous file must be kept or a backup must stand in for an
 * unusable file.
 */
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

// Each test gets a fresh fixture and so its own folder, which means no settings file exists until
// the test writes one or a store saves it.
class SettingsStoreFile : public ::testing::Test {
protected:
    QString Path() const { return dir_.File("settings.cfg"); }

    // Writes bytes exactly as given, which lets tests create files the encoder would not produce.
    // A failed assertion here leaves only this helper: the failure is recorded, but the calling
    // test goes on.
    void WriteRaw(const QString& file, const QByteArray& bytes) const {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    void WriteText(const QString& file, const QString& text) const {
        WriteRaw(file, EncodeSettingsFile(text));
    }
    // A file that is missing or cannot be opened reads as empty bytes. ReadText then gives no
    // value, since empty bytes do not decode.
    QByteArray ReadRaw(const QString& file) const {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
    std::optional<QString> ReadText(const QString& file) const {
        return DecodeSettingsFile(ReadRaw(file));
    }

    test::TempDir dir_;
};

TEST_F(SettingsStoreFile, UnboundStoreNeverOpens) {
    // A store without a path refuses to open a section even when asked to create it, and with no
    // open section neither reading nor setting a value works.
    ToolSettings store;
    EXPECT_FALSE(store.OpenSection(kOpenSaveSection, true));
    EXPECT_FALSE(store.Value(kTuneConfigPathKey));
    EXPECT_FALSE(store.SetValue(kTuneConfigPathKey, "x"));
}

TEST_F(SettingsStoreFile, WritesOnlyOnDestructionAndReadsBack) {
    {
        SettingsStore store(Path());
        ASSERT_TRUE(store.OpenSection("Open/Save", true));
        ASSERT_TRUE(store.SetValue("TuneConfigPath", "/home/eng/m.configxml"));
        EXPECT_FALSE(QFile::exists(Path()));
    }
    // The new section is appended with a line end in front of its header, so a file that started
    // out empty begins with a blank line.
    EXPECT_EQ(ReadText(Path()),
              QStringLiteral("\r\n[Open/Save]\r\nTuneConfigPath=/home/eng/m.configxml\r\n"));
    EXPECT_FALSE(QFile::exists(Path() + ".lock")) << "the lock ends with the store";
    SettingsStore again(Path());
    ASSERT_TRUE(again.OpenSection("Open/Save", false));
    EXPECT_EQ(again.Value("TuneConfigPath"), QStringLiteral("/home/eng/m.configxml"));
}

TEST_F(SettingsStoreFile, MissingFileWithoutCreateStaysMissing) {
    {
        SettingsStore store(Path());
        EXPECT_FALSE(store.OpenSection("A", false));
    }
    EXPECT_FALSE(QFile::exists(Path()));
}

TEST_F(SettingsStoreFile, AbsentSectionWithoutCreateFails) {
    WriteText(Path(), "[A]\r\nk=1\r\n");
    SettingsStore store(Path());
    EXPECT_FALSE(store.OpenSection("B", false));
    // A failed open leaves no section selected, so the value has nowhere to go. The store remains
    // usable, as the next open shows.
    EXPECT_FALSE(store.SetValue("k", "2"));
    EXPECT_TRUE(store.OpenSection("A", false));
}

TEST_F(SettingsStoreFile, UnchangedValueWritesNothing) {
    const QString text = QStringLiteral("[A]\r\nk=1\r\n");
    WriteText(Path(), text);
    {
        ToolSettings store(Path());
        ASSERT_TRUE(store.OpenSection("A", true));
        ASSERT_TRUE(store.SetValue("k", "1"));
    }
    EXPECT_EQ(ReadText(Path()), text);
    EXPECT_FALSE(QFile::exists(Path() + ".backup")) << "a save would have kept a backup";
}

TEST_F(SettingsStoreFile, SaveKeepsThePreviousFileAsBackup) {
    const QString before = QStringLiteral("[A]\r\nk=1\r\n");
    WriteText(Path(), before);
    {
        ToolSettings store(Path());
        ASSERT_TRUE(store.OpenSection("A", false));
        ASSERT_TRUE(store.SetValue("k", "2"));
    }
    EXPECT_EQ(ReadText(Path()), QStringLiteral("[A]\r\nk=2\r\n"));
    EXPECT_EQ(ReadText(Path() + ".backup"), before);
}

TEST_F(SettingsStoreFile, RefusedValueLeavesTheFileIntact) {
    const QString text = QStringLiteral("[A]\r\nk=1\r\n");
    WriteText(Path(), text);
    {
        SettingsStore store(Path());
        ASSERT_TRUE(store.OpenSection("A", false));
        // Written as it is, this value would end its line and start a section B. The refusal must
        // also leave the old value readable.
        EXPECT_FALSE(store.SetValue("k", "x\r\n[B]\r\nk=2"));
        EXPECT_EQ(store.Value("k"), QStringLiteral("1"));
    }
    EXPECT_EQ(ReadText(Path()), text);
}

TEST_F(SettingsStoreFile, FileWithoutMarkFailsWithoutBackupOption) {
    // The length is given because the literal contains NUL bytes, where a plain C string would
    // end. These six bytes are valid UTF-16 text that lacks only the byte order mark.
    const QByteArray noMark("[\0A\0]\0", 6);
    WriteRaw(Path(), noMark);
    {
        SettingsStore store(Path());
        EXPECT_FALSE(store.OpenSection("A", true));
        EXPECT_TRUE(store.IsCorrupt());
        EXPECT_FALSE(store.OpenSection("A", true)) << "stays unusable for the store's life";
    }
    // An unusable file must survive unchanged, although the section was opened with the option to
    // create it.
    EXPECT_EQ(ReadRaw(Path()), noMark);
}

TEST_F(SettingsStoreFile, UnusableFileFallsBackToItsBackup) {
    // The byte order mark is right, but the first code unit behind it is zero, which makes the
    // file unusable.
    const QByteArray corrupt("\xFF\xFE\0\0garbage", 11);
    WriteRaw(Path(), corrupt);
    WriteText(Path() + ".backup", "[A]\r\nk=7\r\n");
    {
        ToolSettings store(Path());
        ASSERT_TRUE(store.OpenSection("A", false));
        EXPECT_EQ(store.Value("k"), QStringLiteral("7"));
        // The flag describes the settings file and not the outcome: it stays set although the
        // section was opened from the backup.
        EXPECT_TRUE(store.IsCorrupt());
    }
    // Even unmodified, the recovered text replaces the unusable file, which is kept aside.
    EXPECT_EQ(ReadText(Path()), QStringLiteral("[A]\r\nk=7\r\n"));
    EXPECT_EQ(ReadRaw(Path() + ".corrupt"), corrupt);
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
        WriteRaw(Path(), c.bytes);
        WriteText(Path() + ".backup", good);
        {
            ToolSettings store(Path());
            ASSERT_TRUE(store.OpenSection("A", false));
            EXPECT_EQ(store.Value("k"), QStringLiteral("7"));
            EXPECT_TRUE(store.IsCorrupt());
            ASSERT_TRUE(store.SetValue("k", "8"));
        }
        EXPECT_EQ(ReadText(Path()), QStringLiteral("[A]\r\nk=8\r\n"));
        // The usual save would move the old file over the backup. Here that would replace the one
        // good copy with the unusable file.
        EXPECT_EQ(ReadText(Path() + ".backup"), good);
        EXPECT_EQ(ReadRaw(Path() + ".corrupt"), c.bytes);
        {
            ToolSettings next(Path()); // the next save keeps the now good file as the backup
            ASSERT_TRUE(next.OpenSection("A", false));
            ASSERT_TRUE(next.SetValue("k", "9"));
        }
        EXPECT_EQ(ReadText(Path() + ".backup"), QStringLiteral("[A]\r\nk=8\r\n"));
        // The kept file must go before the next round, or that round's check could find this
        // round's copy.
        QFile::remove(Path() + ".corrupt");
    }
}

TEST_F(SettingsStoreFile, SaveReportsAFileThatCannotBeWritten) {
    SettingsStore store(Path());
    ASSERT_TRUE(store.OpenSection("A", true));
    ASSERT_TRUE(store.SetValue("k", "1"));
    // The store has already read its text, so changing what is at the path now affects the save
    // alone. Save is called directly because destruction has no way to return the error.
    QFile::remove(Path());
    ASSERT_TRUE(QDir().mkdir(Path())); // a folder where the file should be
    QString error;
    EXPECT_FALSE(store.Save(&error));
    EXPECT_FALSE(error.isEmpty());
}

// When neither file is usable the store goes on with empty text: the section is absent at first
// and can then be created. The unusable settings file is still kept aside, but the backup is
// removed.
TEST_F(SettingsStoreFile, BackupWithoutMarkIsDeletedAndGivesEmptyText) {
    WriteRaw(Path(), QByteArray("junk"));
    WriteRaw(Path() + ".backup", QByteArray("more junk"));
    {
        ToolSettings store(Path());
        EXPECT_FALSE(store.OpenSection("A", false));
        EXPECT_FALSE(QFile::exists(Path() + ".backup"));
        ASSERT_TRUE(store.OpenSection("A", true));
        ASSERT_TRUE(store.SetValue("k", "1"));
    }
    EXPECT_EQ(ReadText(Path()), QStringLiteral("\r\n[A]\r\nk=1\r\n"));
    EXPECT_EQ(ReadRaw(Path() + ".corrupt"), QByteArray("junk"));
}

TEST_F(SettingsStoreFile, UnwritableFolderFailsQuietly) {
    SettingsStore store(dir_.File("missing/folder/settings.cfg"));
    // The create flag covers the section and the file, but not the folders above it.
    EXPECT_FALSE(store.OpenSection("A", true));
}

TEST_F(SettingsStoreFile, SecondUserWaitsForTheFirstToFinish) {
    // This flag is read while the second thread is running, so it must be atomic. The other result
    // is read only after the join, which makes a plain object enough.
    std::atomic<bool> secondOpened{false};
    std::optional<QString> seen;
    std::thread second;
    {
        SettingsStore first(Path());
        ASSERT_TRUE(first.OpenSection("A", true));
        ASSERT_TRUE(first.SetValue("k", "from-first"));
        second = std::thread([&] {
            SettingsStore store(Path());
            if (store.OpenSection("A", false)) {
                seen = store.Value("k");
            }
            // Set even when the open fails, so it shows only that the thread got past the lock;
            // the value read is what proves success.
            secondOpened = true;
        });
        // Gives the second thread time to reach the lock. If it starts late, the check below still
        // passes, so a slow machine cannot make this test fail.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(secondOpened.load()) << "the second store must wait for the lock";
    }
    // The join must come after the block: the first store gives up the lock on destruction, and
    // the second thread waits for that.
    second.join();
    EXPECT_TRUE(secondOpened.load());
    EXPECT_EQ(seen, QStringLiteral("from-first"));
}

TEST(RememberedConfigurationPath, RoundTripsThroughTheStore) {
    test::TempDir dir;
    const QString settings = dir.File("settings.cfg");
    EXPECT_FALSE(RememberedConfigurationPath(settings));
    ASSERT_TRUE(RememberConfigurationPath(settings, "/data/TR-11 line 2.configxml"));
    // The path comes back at once because remembering it has already saved the file and released
    // the lock. The blanks in it must survive.
    EXPECT_EQ(RememberedConfigurationPath(settings),
              QStringLiteral("/data/TR-11 line 2.configxml"));
    EXPECT_FALSE(RememberConfigurationPath(QString(), "/x"));
}

} // namespace
} // namespace velmora::config
