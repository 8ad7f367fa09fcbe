// The trigger recorder on real threads against the simulated controller: seconds of periodic
// triggers reach the file each exactly once, a stop while records arrive loses none (the rest
// stay queued in the controller), two recordings of the same second keep both files, and a
// file that stops taking writes keeps its whole records and is reported once.

#include "machine/triggers/TriggerRecorder.h"

#include "../polling/PollingTestSupport.h"
#include "SimController.h"
#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <sys/resource.h>
#include <thread>

namespace velmora::machine {
namespace {

using namespace std::chrono_literals;
using test::RecordsIn;
using test::SimController;

// The one source the settings enable. ExpectConsecutive compares the whole sourceMask with it, so
// a record carrying a further source bit fails as well.
constexpr std::uint32_t kExpSyncIn = 1U << 5;
constexpr std::uint64_t kPeriodNs = 1'000'000; // 1 kHz

using test::WaitUntil;

// Settings shared by the tests that use the simulated controller. The same values go with the
// Disable action, where only the action differs.
records::SyncSettings PeriodicKilohertz() {
    records::SyncSettings s;
    s.enableMask = kExpSyncIn;
    s.triggerMode = static_cast<std::uint16_t>(records::TriggerMode::Periodic);
    // 100'000 units of 10 ns are 1'000'000 ns, which is kPeriodNs. The two must change together,
    // as the expected record times are computed from kPeriodNs.
    s.triggerPeriod = 100'000; // 10 ns units
    // Not a limit on the run: the test over three seconds expects at least 3000 records with this
    // setting.
    s.triggerCount = 1000;
    s.field1A = 300;
    return s;
}

QByteArray Contents(const QString& path) {
    // A file that cannot be opened gives the same empty array as an empty file, so a caller that
    // relies on the contents has to check for emptiness or size itself.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Records one after the other, one period apart, from the given first time.
void ExpectConsecutive(const std::vector<records::TriggerRecord>& records,
                       std::uint64_t firstTime) {
    // The expected time comes from the index, so one lost, doubled or swapped record shows at its
    // position: record 2 must lie 2'000'000 ns after firstTime. An empty list passes, which is why
    // the callers also compare the number of records. The first mismatch ends the loop, so one gap
    // does not report every later record.
    for (std::size_t i = 0; i < records.size(); ++i) {
        ASSERT_EQ(records[i].time, firstTime + i * kPeriodNs) << "record " << i;
        ASSERT_EQ(records[i].sourceMask, kExpSyncIn) << "record " << i;
    }
}

// A fixed start time makes the file name predictable and lets several recordings fall into the
// same second.
const QDateTime kStarted(QDate(2026, 3, 14), QTime(15, 9, 26));

// Machine time stands still until a test advances it, while the recorder polls in real time. The
// number and the times of the records are therefore exact, and only the wait for the recorder
// depends on the real clock.
class SteppedRecording : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(controller_.Connect());
        // The controller has to be past its initialization before the sync settings are written to
        // it.
        clock_->Advance(sim::Controller::kInitializationTime + 10ms);
        // Taken before the write with the clock at rest, so it is the time of the first record:
        // the first lies at applied_, the second 1'000'000 ns later.
        applied_ = static_cast<std::uint64_t>(clock_->Now().count());
        ASSERT_TRUE(controller_.WriteSync(PeriodicKilohertz(), records::SyncAction::Apply));
    }

    // Machine time moves on in steps; after each the recording has taken every record made
    // since it started (the records made before went to earlier recordings).
    void Run(TriggerRecorder& recorder, std::chrono::milliseconds span) {
        // TriggerCount goes on over all recordings of a test, so the count at the start is
        // subtracted to get what this run has made.
        const std::uint64_t before = controller_.TriggerCount();
        // Three seconds take 30 steps of about 100 records each. A span that is no multiple of 100
        // ms is rounded up to the next step.
        for (auto done = 0ms; done < span; done += 100ms) {
            clock_->Advance(100ms);
            const std::uint64_t made = controller_.TriggerCount() - before;
            ASSERT_TRUE(WaitUntil([&] { return recorder.RecordsWritten() >= made; }));
        }
    }

    // The order of the members matters: the controller is built on the clock, and the recorder,
    // which reads over the controller's link, comes last and so is destroyed first.
    std::shared_ptr<sim::SteppedClock> clock_ = std::make_shared<sim::SteppedClock>();
    SimController controller_{std::make_shared<sim::SimulatedMachine>(clock_)};
    std::uint64_t applied_ = 0;
    velmora::test::TempDir dir_;
    TriggerRecorder recorder_{ReadTriggerRecordsFrom(controller_.Link())};
};

TEST_F(SteppedRecording, SecondsOfTriggersAreOnDiskEachOnce) {
    QString error;
    const auto path = recorder_.Start(dir_.Path(), kStarted, error);
    ASSERT_TRUE(path) << error.toStdString();
    EXPECT_EQ(QFileInfo(*path).fileName(), "TimeStamp_2026_03_14_15_09_26.dat");
    EXPECT_TRUE(recorder_.Recording());
    Run(recorder_, 3s);
    recorder_.Stop();
    EXPECT_FALSE(recorder_.Recording());

    const QByteArray bytes = Contents(*path);
    // The file is bare records of 48 bytes without a header, so a remainder means a torn record.
    // This is checked before the bytes are split into records.
    ASSERT_EQ(bytes.size() % 48, 0);
    const auto records = RecordsIn(bytes);
    EXPECT_EQ(records.size(), controller_.TriggerCount());
    EXPECT_GE(records.size(), 3000U);
    EXPECT_EQ(records.size(), recorder_.RecordsWritten());
    ExpectConsecutive(records, applied_);
    // Since the clock rests after Run, nothing new can be made here, and a record still queued
    // would be one the recording missed.
    EXPECT_TRUE(controller_.Drain().empty());
}

TEST_F(SteppedRecording, TwoRecordingsInTheSameSecondKeepBoth) {
    QString error;
    const auto first = recorder_.Start(dir_.Path(), kStarted, error);
    ASSERT_TRUE(first);
    Run(recorder_, 200ms);
    recorder_.Stop();
    const QByteArray firstBytes = Contents(*first);
    // Without this check a missing first file would pass the later comparison, because both reads
    // would be empty.
    ASSERT_FALSE(firstBytes.isEmpty());

    const auto second = recorder_.Start(dir_.Path(), kStarted, error);
    ASSERT_TRUE(second);
    EXPECT_EQ(QFileInfo(*second).fileName(), "TimeStamp_2026_03_14_15_09_26_2.dat");
    Run(recorder_, 300ms);
    // A third start stops the second recording itself.
    const auto third = recorder_.Start(dir_.Path(), kStarted, error);
    ASSERT_TRUE(third);
    EXPECT_EQ(QFileInfo(*third).fileName(), "TimeStamp_2026_03_14_15_09_26_3.dat");
    recorder_.Stop();

    EXPECT_EQ(Contents(*first), firstBytes) << "the earlier file is untouched";
    // The files are joined in the order of their starts and must form one unbroken sequence from
    // applied_. The clock does not move after the third start, so that file may well be empty; the
    // joined check holds either way.
    auto all = RecordsIn(firstBytes);
    const auto later = RecordsIn(Contents(*second));
    all.insert(all.end(), later.begin(), later.end());
    const auto last = RecordsIn(Contents(*third));
    all.insert(all.end(), last.begin(), last.end());
    EXPECT_EQ(all.size(), controller_.TriggerCount());
    ExpectConsecutive(all, applied_);
}

TEST(TriggerRecorderTest, AStopWhileRecordsArriveLosesNone) {
    SimController controller(sim::MakeRealTimeMachine());
    ASSERT_TRUE(controller.Connect());
    ASSERT_TRUE(controller.WriteSync(PeriodicKilohertz(), records::SyncAction::Apply));
    velmora::test::TempDir dir;
    TriggerRecorder recorder(ReadTriggerRecordsFrom(controller.Link()));
    QString error;
    const auto path = recorder.Start(dir.Path(), kStarted, error);
    ASSERT_TRUE(path);
    // At 1 kHz this is about 200 ms of recording, so the stop falls into a running stream.
    ASSERT_TRUE(WaitUntil([&] { return recorder.RecordsWritten() >= 200; }));
    recorder.Stop(); // the controller goes on making records
    // Triggers are turned off before anything is counted. Otherwise new records could appear
    // between Drain and TriggerCount, and the sums would not match.
    ASSERT_TRUE(controller.WriteSync(PeriodicKilohertz(), records::SyncAction::Disable));

    auto all = RecordsIn(Contents(*path));
    EXPECT_EQ(all.size(), recorder.RecordsWritten());
    const auto rest = controller.Drain();
    all.insert(all.end(), rest.begin(), rest.end());
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.size(), controller.TriggerCount());
    // On the real clock the time of the first trigger is not known beforehand, so the first record
    // serves as the base. Records missing at the front are caught by the comparison with
    // TriggerCount.
    ExpectConsecutive(all, all.front().time);
}

TEST(TriggerRecorderTest, AFolderThatCannotBeWrittenStartsNothing) {
    velmora::test::TempDir dir;
    // A plain file stands where the folder should be, so creating the folder fails whatever rights
    // the test runs with.
    QFile blocker(dir.File(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    std::atomic<int> reads{0};
    TriggerRecorder recorder([&](std::uint32_t& count, TriggerRecorder::RecordBlock&) {
        ++reads;
        count = 0;
        return true;
    });
    QString error;
    EXPECT_FALSE(recorder.Start(blocker.fileName(), kStarted, error));
    EXPECT_TRUE(error.contains(QStringLiteral("cannot be created"))) << error.toStdString();
    EXPECT_FALSE(recorder.Recording());
    recorder.Stop();
    // The reader counts its calls, so zero shows that the failed start polled nothing, and neither
    // did the Stop after it.
    EXPECT_EQ(reads.load(), 0);
}

// The file size limit of the process makes the file refuse writes past 100 bytes: the first
// tick's record fits, the second tick's three do not.
TEST(TriggerRecorderTest, AWriteFailureKeepsTheWholeRecordsAndIsReportedOnce) {
    velmora::test::TempDir dir;
    // Atomic because the reader raises it on the recorder's thread while the test loads it.
    std::atomic<int> reads{0};
    std::mutex reportsMutex;
    std::vector<QString> reports;
    TriggerRecorder recorder(
        [&](std::uint32_t& count, TriggerRecorder::RecordBlock& block) {
            // The fill byte equals the record count, so the file shows which tick its bytes came
            // from: 0x01 for the first, 0x03 for later ones. The two ticks together need 48 + 144
            // = 192 bytes, more than the limit of 100.
            count = reads.fetch_add(1) == 0 ? 1 : 3;
            block.fill(static_cast<std::uint8_t>(count));
            return true;
        },
        [&](const QString& message) {
            const std::lock_guard lock(reportsMutex);
            reports.push_back(message);
        });
    // By default this signal ends the process when a write passes the limit. Ignored, the write
    // returns an error that the recorder can handle.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const auto path = recorder.Start(dir.Path(), kStarted, error);
    ASSERT_TRUE(path);
    // Kept and asserted only after the limit is restored, because an assertion here would leave
    // the test with the whole process still limited.
    const bool failed = WaitUntil([&] { return recorder.WriteFailed(); });
    const int readsAtFailure = reads.load();
    std::this_thread::sleep_for(20ms); // ticks that must neither read nor report again
    recorder.Stop();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);

    ASSERT_TRUE(failed);
    EXPECT_EQ(reads.load(), readsAtFailure);
    EXPECT_EQ(recorder.RecordsWritten(), 1U);
    // After the first record 52 bytes are still free, enough for one record of the second tick and
    // 4 bytes of the next. None of them may remain: the failed tick is dropped as a whole, and
    // RecordsWritten stays at 1.
    EXPECT_EQ(Contents(*path), QByteArray(48, '\x01'));
    const std::lock_guard lock(reportsMutex);
    ASSERT_EQ(reports.size(), 1U);
    EXPECT_TRUE(reports.front().contains(QStringLiteral("cannot be written")));
}

} // namespace
} // namespace velmora::machine
