// The run's zoom logging against the simulated zoom device: a log outlives the dialog that
// started it and ends, whole, with its move, only then letting the device go; a lost link ends a
// log; a new log stops the one before it; without the zoom device or a log folder nothing starts;
// every end is reported.

#include "machine/zoomlog/ZoomLogSession.h"

#include "../polling/PollingTestSupport.h"
#include "link/CPH2DeviceFileInfo.h"
#include "machine/LogFolder.h"
#include "sim/SimBackend.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace velmora::machine {
namespace {

using namespace std::chrono_literals;

using test::WaitUntil;

const QDateTime kStarted(QDate(2026, 12, 16), QTime(7, 0, 0));

struct Reported {
    QString text;
    bool failed = false;
};

class ZoomLogSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.SetPath(dir_.File(QStringLiteral("logs"))));
        session_.SetBackendMaker([this] { return sim::MakeSimBackend(machine_); });
    }

    std::vector<Reported> Reports() {
        const std::lock_guard lock(mutex_);
        return reports_;
    }

    // Starts a log and brings it to recording a few frames.
    QString Recording() {
        QString error;
        const std::optional<QString> path = session_.StartLog(error);
        EXPECT_TRUE(path) << error.toStdString();
        session_.OnZoomState(2);
        EXPECT_TRUE(WaitUntil([this] { return session_.Logger().FramesWritten() >= 20; }));
        return path.value_or(QString());
    }

    static qint64 SizeOf(const QString& path) { return QFileInfo(path).size(); }

    std::shared_ptr<sim::SimulatedMachine> machine_ = sim::MakeRealTimeMachine();
    velmora::test::TempDir dir_;
    LogFolder folder_;
    std::mutex mutex_;
    std::vector<Reported> reports_;
    ZoomLogSession session_{folder_,
                            [this](const QString& text, bool failed) {
                                const std::lock_guard lock(mutex_);
                                reports_.push_back({text, failed});
                            },
                            [] { return kStarted; }};
};

TEST_F(ZoomLogSessionTest, ALogOutlivesItsDialogAndEndsWholeWithItsMove) {
    ASSERT_TRUE(session_.Hold());
    const QString path = Recording();
    EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(dir_.File(QStringLiteral("logs"))).path());
    EXPECT_TRUE(session_.StateText().startsWith(QStringLiteral("Logging: ")));

    // The dialog closes while the move runs: the log goes on reading the device.
    session_.Release();
    EXPECT_TRUE(session_.DeviceOpen());
    const std::uint64_t before = session_.Logger().FramesWritten();
    ASSERT_TRUE(WaitUntil([&] { return session_.Logger().FramesWritten() > before + 20; }));

    // The move ends (state 1): the log closes at its next tick, then the device goes.
    session_.OnZoomState(1);
    ASSERT_TRUE(WaitUntil([this] { return session_.Logger().Phase() == ZoomLogPhase::Idle; }));
    session_.OnZoomState(1);
    EXPECT_FALSE(session_.DeviceOpen());

    const std::uint64_t frames = session_.Logger().FramesWritten();
    EXPECT_EQ(SizeOf(path), static_cast<qint64>(frames * 96)) << "whole frames, all of them";
    const std::vector<Reported> reports = Reports();
    ASSERT_EQ(reports.size(), 1U);
    EXPECT_FALSE(reports[0].failed);
    EXPECT_EQ(reports[0].text, QStringLiteral("Zoom log saved: %1 frames in %2")
                                   .arg(frames)
                                   .arg(QDir::toNativeSeparators(path)));
    EXPECT_EQ(session_.StateText(), reports[0].text);
}

TEST_F(ZoomLogSessionTest, ALostLinkEndsTheLogAndTheDialogKeepsTheDevice) {
    ASSERT_TRUE(session_.Hold());
    const QString path = Recording();
    session_.LinkLost();
    // The timer thread closes the file, goes idle, then reports: wait for the report itself.
    ASSERT_TRUE(WaitUntil([this] { return !Reports().empty(); }));
    EXPECT_EQ(session_.Logger().Phase(), ZoomLogPhase::Idle);
    session_.OnZoomState(1);
    EXPECT_TRUE(session_.DeviceOpen()) << "the dialog still holds it";
    EXPECT_EQ(SizeOf(path), static_cast<qint64>(session_.Logger().FramesWritten() * 96));
    ASSERT_EQ(Reports().size(), 1U);
    EXPECT_TRUE(Reports()[0].text.startsWith(QStringLiteral("Zoom log saved: ")));
}

TEST_F(ZoomLogSessionTest, ANewLogStopsTheOneBeforeItWithEveryFrameKept) {
    ASSERT_TRUE(session_.Hold());
    const QString first = Recording();
    const QString second = Recording();
    // Both started in the same second: the second is a file of its own.
    EXPECT_NE(first, second);
    EXPECT_TRUE(second.endsWith(QStringLiteral("_2.dat"))) << second.toStdString();
    const std::vector<Reported> reports = Reports();
    ASSERT_EQ(reports.size(), 1U) << "the first log's end";
    const qint64 firstSize = SizeOf(first);
    EXPECT_GT(firstSize, 0);
    EXPECT_EQ(firstSize % 96, 0);
    EXPECT_TRUE(reports[0].text.contains(QDir::toNativeSeparators(first)));
    EXPECT_TRUE(reports[0].text.contains(QString::number(firstSize / 96)));
}

TEST_F(ZoomLogSessionTest, NothingStartsWithoutTheZoomDeviceOrALogFolder) {
    struct Case {
        const char* name;
        bool maker;
        bool unplugged;
        bool folderIsAFile;
        bool deviceOpen;
    };
    const Case cases[] = {
        {"no zoom device in this build", false, false, false, false},
        {"zoom device unplugged", true, true, false, false},
        {"log folder cannot be made", true, false, true, true},
    };
    for (const Case& c : cases) {
        ZoomLogSession session(folder_, {}, [] { return kStarted; });
        if (c.maker) {
            session.SetBackendMaker([this] { return sim::MakeSimBackend(machine_); });
        }
        if (c.unplugged) {
            machine_->Unplug(link::ExchangeDevice::Zoom);
        }
        const QString blocked = dir_.File(QStringLiteral("file"));
        if (c.folderIsAFile) {
            QFile file(blocked);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_TRUE(folder_.SetPath(blocked + QStringLiteral("/logs")));
        }
        EXPECT_EQ(session.Hold(), c.deviceOpen) << c.name;
        QString error;
        EXPECT_FALSE(session.StartLog(error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        EXPECT_EQ(session.Logger().Phase(), ZoomLogPhase::Idle) << c.name;
        EXPECT_FALSE(session.Logger().TimerRunning()) << c.name;
        if (c.unplugged) {
            // Plugged in again, the next Hold (Start && Log asks again) finds it.
            machine_->Replug(link::ExchangeDevice::Zoom);
            EXPECT_TRUE(session.Hold()) << c.name;
        }
    }
}

} // namespace
} // namespace velmora::machine
