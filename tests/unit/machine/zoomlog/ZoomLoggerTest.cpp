// The zoom logger on its own timer thread against the simulated zoom device (its own USB device,
// reached as the tool reaches it): the phases, a log holding exactly the frames the device sent
// while logging was wanted, transfers that fail losing only their frames, two logs of the same
// second kept apart, and a disk that stops taking writes.

#include "machine/zoomlog/ZoomLogger.h"

#include "../polling/PollingTestSupport.h"
#include "link/CPH2DeviceFileInfo.h"
#include "link/records/ZoomParams.h"
#include "sim/SimBackend.h"
#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/resource.h>
#include <thread>

namespace velmora::machine {
namespace {

using namespace std::chrono_literals;

using test::WaitUntil;

// A file that cannot be opened reads as empty, the same as an empty file, so a caller that needs
// content must check for it.
QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A fixed start time makes the file name predictable and lets two logs fall in the same second.
const QDateTime kStarted(QDate(2026, 12, 16), QTime(3, 14, 15));

// The simulated machine on real time with its zoom lens moving, and the zoom device open. Every
// reply the logger's reads got is kept, with the phase the logger was in when it read.
class ZoomLogging : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(OpenZoomDevice(zoom_));
        // The move keeps the lens position changing while frames are read; with a still lens, a
        // doubled frame could look like its neighbour.
        machine_->WithController([](sim::Controller& c) {
            const auto& p = c.Zoom().Params();
            c.Zoom().Move(p.values[records::ZoomParams::SoftPosLimit], 40.0F);
            return 0;
        });
    }

    // Wraps the device read so that the test keeps its own copy of what was sent, to compare with
    // the file. It runs on the logger's timer thread, while the test thread reads the copies
    // through Sent and Phases.
    ZoomLogger::ReadFrame Tapped() {
        return [this](ZoomLogger::Frame& frame, std::size_t& received) {
            // The transfer is done before the lock is taken, so a slow device does not hold up the
            // test thread.
            const bool ok = device_(frame, received);
            const std::lock_guard lock(mutex_);
            // Tests that leave logger_ null record Idle here, so Phases means something only where
            // logger_ is set.
            phases_.push_back(logger_ ? logger_->Phase() : ZoomLogPhase::Idle);
            // Failed and short replies are left out, because the logger does not write them
            // either; the copy can then equal the file byte for byte.
            if (ok && received == frame.size()) {
                sent_.append(reinterpret_cast<const char*>(frame.data()),
                             static_cast<qsizetype>(received));
                // Logging ends after stopAfter_ frames, from the timer thread itself.
                if (stopAfter_ > 0 && sent_.size() / 96 == stopAfter_ && logger_) {
                    // This runs inside the read of the last wanted frame, which is still returned
                    // and written: a limit of 500 gives 500 frames in the file, not 499.
                    logger_->SetLoggingWanted(false);
                }
            }
            return ok;
        };
    }
    // Returns a copy made under the lock, since the timer thread may append at the same moment.
    QByteArray Sent() {
        const std::lock_guard lock(mutex_);
        return sent_;
    }
    std::vector<ZoomLogPhase> Phases() {
        const std::lock_guard lock(mutex_);
        return phases_;
    }

    // The order of these members matters: the device is built on the machine, and the read
    // function on the device.
    std::shared_ptr<sim::SimulatedMachine> machine_ = sim::MakeRealTimeMachine();
    link::CPH2DeviceFileInfo zoom_{sim::MakeSimBackend(machine_)};
    ZoomLogger::ReadFrame device_ = ReadZoomTelemetryFrom(zoom_);
    velmora::test::TempDir dir_;
    std::mutex mutex_;
    QByteArray sent_;
    std::vector<ZoomLogPhase> phases_;
    // Zero means no limit; a test that wants one sets it before starting the logger.
    qsizetype stopAfter_ = 0;
    // Points to the test's local logger and does not own it. It is set before Start, so that the
    // timer thread finds it from its first read.
    ZoomLogger* logger_ = nullptr;
};

TEST_F(ZoomLogging, ArmedWaitsRecordsWhileWantedAndClosesAfterTheLastTick) {
    ZoomLogger logger(Tapped());
    logger_ = &logger;
    QString error;
    const auto path = logger.Start(dir_.Path(), kStarted, error);
    ASSERT_TRUE(path) << error.toStdString();
    EXPECT_EQ(QFileInfo(*path).fileName(), "vuv_data_log_2026_12_16_03_14_15.dat");
    EXPECT_EQ(logger.Phase(), ZoomLogPhase::Armed);

    // Armed and not wanted: ticks pass, nothing is read, the phase holds.
    ASSERT_TRUE(WaitUntil([&] { return logger.Ticks() >= 20; }));
    EXPECT_EQ(logger.Phase(), ZoomLogPhase::Armed);
    EXPECT_TRUE(Phases().empty());

    logger.SetLoggingWanted(true);
    ASSERT_TRUE(WaitUntil([&] { return logger.FramesWritten() >= 50; }));
    EXPECT_EQ(logger.Phase(), ZoomLogPhase::Recording);

    // Clearing the wish does not close the file at once; the timer thread does that at a later
    // tick. The test waits for the timer to end before it looks at the file.
    logger.SetLoggingWanted(false);
    ASSERT_TRUE(WaitUntil([&] { return !logger.TimerRunning(); })) << "the tick ends the timer";
    EXPECT_EQ(logger.Phase(), ZoomLogPhase::Idle);
    // Every read happened while recording: the tick that left armed read nothing.
    for (const ZoomLogPhase phase : Phases()) {
        ASSERT_EQ(phase, ZoomLogPhase::Recording);
    }
    const QByteArray bytes = Contents(*path);
    EXPECT_EQ(bytes, Sent()) << "the file is closed with every frame in it";
    // The byte count ties the counter to the file: 50 frames would be 4800 bytes.
    EXPECT_EQ(static_cast<std::uint64_t>(bytes.size()), logger.FramesWritten() * 96);
    logger_ = nullptr;
}

TEST_F(ZoomLogging, ALogOfNFramesHoldsTheFramesTheDeviceSentEachOnce) {
    stopAfter_ = 500;
    ZoomLogger logger(Tapped());
    logger_ = &logger;
    // Wanted before the start, so the logger leaves Armed by itself without a further call.
    logger.SetLoggingWanted(true);
    QString error;
    const auto path = logger.Start(dir_.Path(), kStarted, error);
    ASSERT_TRUE(path) << error.toStdString();
    // The end comes from the tap at frame 500, not from this thread. The Stop that follows must
    // therefore cope with a log that has already ended.
    ASSERT_TRUE(WaitUntil([&] { return logger.Phase() == ZoomLogPhase::Idle; }));
    logger.Stop();

    const QByteArray sent = Sent();
    ASSERT_EQ(sent.size(), 500 * 96);
    EXPECT_EQ(Contents(*path), sent);
    EXPECT_EQ(logger.FramesWritten(), 500U);
    EXPECT_EQ(logger.FailedTransfers(), 0U);
    // The lens moved while logging: the frames differ, so a doubled or dropped frame would show.
    EXPECT_NE(sent.first(96), sent.last(96));
    logger_ = nullptr;
}

TEST_F(ZoomLogging, AnUnpluggedDeviceLosesItsFramesAndTheFileKeepsWholeOnes) {
    ZoomLogger logger(Tapped());
    logger.SetLoggingWanted(true);
    QString error;
    const auto path = logger.Start(dir_.Path(), kStarted, error);
    ASSERT_TRUE(path);
    ASSERT_TRUE(WaitUntil([&] { return logger.FramesWritten() >= 20; }));
    machine_->Unplug(link::ExchangeDevice::Zoom);
    // Twenty failures in a row show that the logger keeps trying and does not give up at the first
    // one.
    ASSERT_TRUE(WaitUntil([&] { return logger.FailedTransfers() >= 20; }));
    EXPECT_EQ(logger.Phase(), ZoomLogPhase::Recording) << "a failed transfer is not an end";
    logger.Stop();
    EXPECT_EQ(logger.Phase(), ZoomLogPhase::Idle);
    // Compared after Stop, when neither side grows any more. The failed transfers are in neither
    // the copy nor the file.
    EXPECT_EQ(Contents(*path), Sent());
}

TEST_F(ZoomLogging, TwoLogsInTheSameSecondKeepTheFirst) {
    ZoomLogger logger(Tapped());
    logger.SetLoggingWanted(true);
    QString error;
    const auto first = logger.Start(dir_.Path(), kStarted, error);
    ASSERT_TRUE(first);
    ASSERT_TRUE(WaitUntil([&] { return logger.FramesWritten() >= 30; }));
    // Starting again stops the first log itself.
    const auto second = logger.Start(dir_.Path(), kStarted, error);
    ASSERT_TRUE(second);
    // Read right after the second start: the first file must already be complete by then, because
    // the same call ended it.
    const QByteArray firstBytes = Contents(*first);
    ASSERT_FALSE(firstBytes.isEmpty());
    ASSERT_EQ(firstBytes.size() % 96, 0);
    EXPECT_EQ(QFileInfo(*second).fileName(), "vuv_data_log_2026_12_16_03_14_15_2.dat");
    ASSERT_TRUE(WaitUntil([&] { return logger.FramesWritten() >= 30; }));
    logger.Stop();

    EXPECT_EQ(Contents(*first), firstBytes) << "the first log is untouched";
    // The tap ran through both logs, so the two files joined must equal everything sent. A frame
    // lost or doubled at the changeover would break this.
    EXPECT_EQ(Contents(*first) + Contents(*second), Sent());
}

TEST(ZoomLoggerTest, StartFileRefusesAnExistingFileAndAFolderThatCannotHoldOne) {
    velmora::test::TempDir dir;
    QFile existing(dir.File(QStringLiteral("taken.dat")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep");
    existing.close();
    std::atomic<int> reads{0};
    // The reader just counts its calls, to show whether a refused start still set the timer
    // reading.
    ZoomLogger logger([&](ZoomLogger::Frame&, std::size_t&) {
        ++reads;
        return false;
    });
    // Logging is wanted from the outset, so a log that started by mistake would soon read and
    // raise the count.
    logger.SetLoggingWanted(true);
    QString error;
    EXPECT_FALSE(logger.StartFile(existing.fileName(), error));
    EXPECT_TRUE(error.contains(QStringLiteral("exists already"))) << error.toStdString();
    // The path of a file is passed where a folder is expected, so no log can be made beneath it.
    EXPECT_FALSE(logger.Start(existing.fileName(), kStarted, error)) << "a file is no folder";
    EXPECT_TRUE(error.contains(QStringLiteral("cannot be created"))) << error.toStdString();
    EXPECT_EQ(logger.Phase(), ZoomLogPhase::Idle);
    // The refusal must come without truncating the file that was there.
    EXPECT_EQ(Contents(existing.fileName()), "keep");
    EXPECT_EQ(reads.load(), 0);
}

TEST(ZoomLoggerTest, ShortRepliesAreDroppedSoTheFileHoldsOnlyWholeFrames) {
    velmora::test::TempDir dir;
    std::atomic<int> reads{0};
    ZoomLogger logger([&](ZoomLogger::Frame& frame, std::size_t& received) {
        // The reply's number fills the frame, so each frame in the file tells which read it came
        // from.
        const int n = reads.fetch_add(1);
        frame.fill(static_cast<std::uint8_t>(n));
        received = n % 2 == 0 ? frame.size() : 40; // every other reply is cut short
        return true;
    });
    logger.SetLoggingWanted(true);
    QString error;
    const auto path = logger.Start(dir.Path(), kStarted, error);
    ASSERT_TRUE(path);
    ASSERT_TRUE(WaitUntil([&] { return logger.ShortReplies() >= 5; }));
    logger.Stop();
    const QByteArray bytes = Contents(*path);
    ASSERT_EQ(static_cast<std::uint64_t>(bytes.size()), logger.FramesWritten() * 96);
    for (qsizetype at = 0; at < bytes.size(); at += 96) {
        // The even reads are whole, so frame j in the file comes from read 2j: at offset 192,
        // frame 2 holds the value 4. The cast to a byte wraps just as the fill does.
        EXPECT_EQ(bytes.mid(at, 96), QByteArray(96, static_cast<char>(at / 96 * 2)));
    }
}

// The file size limit of the process makes the file refuse writes past 200 bytes: two frames
// fit, the third is cut back.
TEST(ZoomLoggerTest, AWriteFailureKeepsTheWholeFramesAndIsReportedOnce) {
    velmora::test::TempDir dir;
    std::atomic<int> reads{0};
    std::mutex reportsMutex;
    std::vector<QString> reports;
    ZoomLogger logger(
        [&](ZoomLogger::Frame& frame, std::size_t& received) {
            // Numbered from 1, so the first two frames are filled with 1 and 2, and neither looks
            // like a zeroed buffer.
            frame.fill(static_cast<std::uint8_t>(reads.fetch_add(1) + 1));
            received = frame.size();
            return true;
        },
        [&](const QString& message) {
            // The report can come from the timer thread, so the list is locked here and again
            // where it is checked.
            const std::lock_guard lock(reportsMutex);
            reports.push_back(message);
        });
    logger.SetLoggingWanted(true);
    // A write past the limit raises this signal, which by default ends the process. Ignored, the
    // write fails with an error that the logger can handle.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Two frames take 192 bytes, which leaves room for 8 bytes of the third. The hard limit stays
    // as it was, so the soft one can be raised again afterwards.
    small.rlim_cur = 200;
    // The limit holds for the whole process, not just for the logger's file, so it is put back
    // before the results are checked.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const auto path = logger.Start(dir.Path(), kStarted, error);
    ASSERT_TRUE(path);
    const bool failed = WaitUntil([&] { return logger.WriteFailed(); });
    // Taken once the failure shows, to compare with the count after more ticks.
    const int readsAtFailure = reads.load();
    // The timer goes on ticking after the failure, which gives a wrong further read time to
    // happen.
    ASSERT_TRUE(WaitUntil([&] { return logger.Ticks() >= 20; }));
    logger.Stop();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);

    ASSERT_TRUE(failed);
    EXPECT_EQ(reads.load(), readsAtFailure) << "nothing is read once the file failed";
    EXPECT_EQ(logger.FramesWritten(), 2U);
    // The file ends at 192 bytes: the part of the third frame that did get written is gone again.
    EXPECT_EQ(Contents(*path), QByteArray(96, '\x01') + QByteArray(96, '\x02'));
    const std::lock_guard lock(reportsMutex);
    ASSERT_EQ(reports.size(), 1U);
    EXPECT_TRUE(reports.front().contains(QStringLiteral("cannot be written")));
}

} // namespace
} // namespace velmora::machine
