// The log folder setting, kept in a real settings file in a fresh folder.
#include "machine/LogFolder.h"

#include "config/settings/ToolSettings.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace velmora::machine {
namespace {

class LogFolderTest : public ::testing::Test {
protected:
    void SetUp() override { QStandardPaths::setTestModeEnabled(true); }
    void TearDown() override { QStandardPaths::setTestModeEnabled(false); }

    test::TempDir dir_;
    QString settings_ = dir_.File(QStringLiteral("settings.cfg"));
};

TEST_F(LogFolderTest, DefaultIsTheUsersDataFolder) {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    ASSERT_FALSE(data.isEmpty());
    EXPECT_EQ(DefaultLogFolder(), data + QStringLiteral("/Velmora/logs"));
    EXPECT_EQ(LogFolder().Path(), DefaultLogFolder());
    EXPECT_EQ(LogFolder(settings_).Path(), DefaultLogFolder()) << "no settings file yet";
    EXPECT_FALSE(QFile::exists(settings_)) << "reading creates nothing";
}

// A chosen folder is kept in section "Logs", key "LogFolder", and found by the next run; an
// empty choice returns to the default.
TEST_F(LogFolderTest, AChosenFolderIsKeptInTheSettings) {
    const QString chosen = dir_.File(QStringLiteral("my logs"));
    {
        LogFolder folder(settings_);
        ASSERT_TRUE(folder.SetPath(chosen + QStringLiteral("/./")));
        EXPECT_EQ(folder.Path(), chosen);
    }
    EXPECT_EQ(config::StoredLogFolder(settings_), chosen);
    EXPECT_EQ(LogFolder(settings_).Path(), chosen);
    EXPECT_FALSE(QDir(chosen).exists()) << "made only when a file is written";

    LogFolder folder(settings_);
    ASSERT_TRUE(folder.SetPath(QString()));
    EXPECT_EQ(folder.Path(), DefaultLogFolder());
    EXPECT_EQ(LogFolder(settings_).Path(), DefaultLogFolder());
}

// Logs never land wherever the tool happened to start: a folder that is not a full path is
// refused, and one found in the settings file is passed over for the default.
TEST_F(LogFolderTest, OnlyFullPathsAreTaken) {
    LogFolder folder(settings_);
    const QString chosen = dir_.File(QStringLiteral("logs"));
    ASSERT_TRUE(folder.SetPath(chosen));
    for (const char* relative : {"logs", "./logs", "../logs", "  "}) {
        QString error;
        const bool empty = QString::fromLatin1(relative).trimmed().isEmpty();
        EXPECT_EQ(folder.SetPath(QLatin1String(relative), &error), empty) << relative;
        if (!empty) {
            EXPECT_TRUE(error.contains(QLatin1String(relative))) << error.toStdString();
            EXPECT_EQ(folder.Path(), chosen);
        }
    }
    ASSERT_TRUE(config::StoreLogFolder(settings_, QStringLiteral("relative/logs")));
    EXPECT_EQ(LogFolder(settings_).Path(), DefaultLogFolder());
}

// The folder is made with its parents when a file is about to be written; one that cannot be
// made is named in the error.
TEST_F(LogFolderTest, PrepareMakesTheFolder) {
    LogFolder folder;
    const QString nested = dir_.File(QStringLiteral("a/b/logs"));
    ASSERT_TRUE(folder.SetPath(nested));
    QString error;
    EXPECT_EQ(folder.Prepare(error), nested);
    EXPECT_TRUE(QDir(nested).exists());
    EXPECT_EQ(folder.Prepare(error), nested) << "an existing folder is fine";
    EXPECT_TRUE(error.isEmpty());

    QFile blocker(dir_.File(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ASSERT_TRUE(folder.SetPath(dir_.File(QStringLiteral("file/logs"))));
    EXPECT_FALSE(folder.Prepare(error));
    EXPECT_EQ(error, QStringLiteral("The log folder %1 cannot be created.")
                         .arg(QDir::toNativeSeparators(dir_.File(QStringLiteral("file/logs")))));
}

// A settings file that cannot be written leaves the folder in use as it was.
TEST_F(LogFolderTest, AnUnwritableSettingsFileKeepsTheFolder) {
    QDir().mkpath(settings_); // a folder where the settings file should be
    LogFolder folder(settings_);
    QString error;
    EXPECT_FALSE(folder.SetPath(dir_.File(QStringLiteral("logs")), &error));
    EXPECT_TRUE(error.contains(settings_)) << error.toStdString();
    EXPECT_EQ(folder.Path(), DefaultLogFolder());
}

} // namespace
} // namespace velmora::machine
