// The firmware upgrade worker against the simulated controller: what it sends, what it posts,
// and how each way of failing ends.

#include "firmware/UpgradeWorker.h"

#include "UpgradeRig.h"
#include "config/ParameterCommands.h"
#include "firmware/InstalledVersionsReader.h"

#include <QDateTime>

namespace velmora::firmware::test {
namespace {

using namespace std::chrono_literals;

// Has to differ from the version the simulated light starts with, or the tests that expect a
// failed upgrade to leave the old one in place could not tell the two apart.
constexpr ComponentVersion kNewLight{1, 9, 4};
constexpr ComponentVersion kNewApplication{4, 0, 2};

// Short enough that the controller is still installing when the polling starts.
constexpr UpgradeTiming kQuickSettle{100ms, 10ms, 9000};

// The failure line, for the message of a check that expected none.
std::string FailureOf(const UpgradeWorker& worker) {
    return worker.Failure() ? UpgradeFailureLine(*worker.Failure()).toStdString() : std::string();
}

// The kind of the worker's failure, when it failed.
std::optional<UpgradeFailureKind> FailureKind(const UpgradeWorker& worker) {
    return worker.Failure() ? std::optional(worker.Failure()->kind) : std::nullopt;
}

// The percent the last "failed" progress event left the bar at.
int FailedAt(const EventLog& log) {
    // Searches from the end, so the latest failure counts. Without one the result is -1, which
    // cannot be mistaken for a bar left at 0.
    for (auto e = log.entries.rbegin(); e != log.entries.rend(); ++e) {
        if (e->type == WM_UPGRADE_PROGRESS && e->state == UpgradeState::Failed) {
            return e->value;
        }
    }
    return -1;
}

// Asks the controller itself over the link instead of trusting the worker's outcome. Entry 1 is
// the light on SPI channel 1, where kSimCoax sits. A failed read fails the test and yields a
// default version.
ComponentVersion InstalledLight(link::LinkContext& link) {
    QString error;
    const auto installed = ReadInstalledVersions(link, error);
    EXPECT_TRUE(installed) << error.toStdString();
    return installed ? installed->lights[1].version : ComponentVersion{};
}

class UpgradeWorkerTest : public UpgradeRig {};

TEST_F(UpgradeWorkerTest, LightOnlyDownloadsWaitsForInstallationAndIsDone) {
    PackageBuilder builder;
    builder.Add(Leaf(tags::kLITE, kNewLight, 5000, kSimCoax));
    // The timing means a settle of 100 ms, then polls 10 ms apart, 9000 at most.
    UpgradeWorker worker(*link_, Prepared(builder), &log_, sleeper_, kQuickSettle);

    ASSERT_TRUE(worker.Start());
    // Outcome and Failure are read only after the join, when the worker's thread has ended. Its
    // posted events may still be queued then, which is why the log needs the wait below.
    worker.Join();

    EXPECT_EQ(worker.Outcome(), UpgradeOutcome::Done) << FailureOf(worker);
    ASSERT_TRUE(WaitFor(
        [this] { return !log_.States().empty() && log_.States().back() == UpgradeState::Done; }));
    EXPECT_EQ(log_.States(), (std::vector{UpgradeState::Installing, UpgradeState::Done}));
    // 5020 bytes pad to 20 + 10 chunks: the controller confirms the last with 240, the others
    // move the bar up to the last percentage below 100.
    EXPECT_EQ(tap_->Chunks(), 10);
    const std::vector<int> percents = log_.Percents();
    ASSERT_EQ(percents.size(), 9U);
    EXPECT_TRUE(std::ranges::is_sorted(percents));
    // The total is the 20-byte head plus 10 chunks of 512, or 5140 bytes. After the first chunk
    // (20 + 512) * 100 / 5140 gives 10 percent.
    EXPECT_EQ(percents.front(), (2000 + 51200) / 5140);
    // After nine chunks 462800 / 5140 gives 90, rounded down.
    EXPECT_EQ(percents.back(), (2000 + 51200 * 9) / 5140);
    ASSERT_EQ(log_.Count(WM_UPGRADE_COMPONENT), 1);
    const auto component = std::ranges::find_if(
        log_.entries, [](const EventLog::Entry& e) { return e.type == WM_UPGRADE_COMPONENT; });
    EXPECT_EQ(component->text,
              QStringLiteral("Light (Coax): 0x%1").arg(kSimCoax, 8, 16, QLatin1Char('0')));
    // The installation takes longer than the settle, so the worker had to poll.
    EXPECT_GT(sleeper_.calls.load(), 2);
    EXPECT_TRUE(log_.Notices().empty()); // the shown view is resumed by whoever started it
    EXPECT_EQ(InstalledLight(*link_), kNewLight);
    // The package holds no CONF, so there is no parameter set version to stamp.
    EXPECT_FALSE(worker.StampedSnModel());
}

TEST_F(UpgradeWorkerTest, LightThenLbPackageRestartsTheControllerAndTheLinkComesBack) {
    PackageBuilder builder;
    builder.Add(
        LbPackage({Leaf(tags::kBOOT, {4, 0, 0}, 700), Leaf(tags::kAPPL, kNewApplication, 3000)}));
    // Added after the LB package but expected to be sent before it: the sending order comes from
    // the preparation, not from the order of the Add calls.
    builder.Add(Leaf(tags::kLITE, kNewLight, 600, kSimCoax));
    UpgradeWorker worker(*link_, Prepared(builder), &log_, sleeper_);

    EXPECT_EQ(worker.Run(), UpgradeOutcome::Restarting) << FailureOf(worker);
    ASSERT_TRUE(WaitFor([this] { return log_.Notices().size() == 1; }));
    // The light is confirmed installed before the LB package goes.
    EXPECT_EQ(log_.States(), (std::vector{UpgradeState::Installing, UpgradeState::Restarting}));
    EXPECT_EQ(log_.Notices(), std::vector{static_cast<int>(UpgradeNotice::Resume)});
    const auto heads = tap_->Heads();
    // One head for the whole LB package: BOOT and APPL travel inside its stream and get no 10/92
    // of their own.
    ASSERT_EQ(heads.size(), 2U);
    EXPECT_EQ(heads[0].tag, tags::kLITE);
    EXPECT_EQ(heads[1].tag, tags::kP2LB);

    // The controller leaves the bus; the next request finds it gone and the link thread
    // reconnects once it is back.
    clock_->Advance(100ms);
    std::array<std::uint8_t, link::kMachineStatusSize> record{};
    // This request is meant to fail; it is what makes the link notice that the controller has
    // gone.
    EXPECT_FALSE(link::CMD_READ_STATUS(*link_, record));
    ASSERT_TRUE(WaitFor([this] { return log_.Count(link::WM_CTRL_DISCONNECTED) == 1; }));
    clock_->Advance(sim::SimulatedMachine::kRestartDowntime + 100ms);
    // Two, because the first connected message was the one SetUp waited for.
    ASSERT_TRUE(WaitFor([this] { return log_.Count(link::WM_CTRL_CONNECTED) == 2; }));

    QString error;
    const auto installed = ReadInstalledVersions(*link_, error);
    ASSERT_TRUE(installed) << error.toStdString();
    EXPECT_EQ(installed->lbApplication, kNewApplication);
    EXPECT_EQ(installed->lights[1].version, kNewLight);
}

TEST_F(UpgradeWorkerTest, ARefusedChunkFailsAtOnceAndTheLinkStaysUp) {
    PackageBuilder builder;
    builder.Add(Leaf(tags::kLITE, kNewLight, 4000, kSimCoax));
    // 10/93 is the command the tap counts as a data chunk. The fault is in place before the run,
    // so it hits the first chunk: one chunk is sent and no percentage is posted.
    machine_->WithFaults([](sim::FaultInjector& faults) {
        faults.Add(sim::InjectedFault::Refuse, sim::CommandId{10, 93}, 1);
    });
    UpgradeWorker worker(*link_, Prepared(builder), &log_, sleeper_);

    EXPECT_EQ(worker.Run(), UpgradeOutcome::Failed);
    ASSERT_TRUE(WaitFor([this] { return log_.Notices().size() == 1; }));
    EXPECT_EQ(tap_->Chunks(), 1);
    EXPECT_TRUE(log_.Percents().empty());
    EXPECT_EQ(log_.States(), std::vector{UpgradeState::Failed});
    EXPECT_EQ(log_.Notices(), std::vector{static_cast<int>(UpgradeNotice::ResumeAfterFailure)});
    ASSERT_EQ(FailureKind(worker), UpgradeFailureKind::ChunkRefused);
    EXPECT_EQ(worker.Failure()->status, 1);
    // Chunks are numbered from 1 in a failure.
    EXPECT_EQ(worker.Failure()->chunk, 1);
    // 4000 bytes fill seven chunks of 512 and part of an eighth.
    EXPECT_EQ(worker.Failure()->chunks, 8);
    EXPECT_EQ(worker.Failure()->component,
              QStringLiteral("Light (Coax) 0x%1").arg(kSimCoax, 8, 16, QLatin1Char('0')));
    EXPECT_EQ(FailedAt(log_), 0); // nothing was taken: the bar stays empty
    EXPECT_NE(InstalledLight(*link_), kNewLight);
    // A refusal is still an answer, so the link has no reason to drop the connection.
    EXPECT_EQ(log_.Count(link::WM_CTRL_DISCONNECTED), 0);
}

TEST_F(UpgradeWorkerTest, ADataPartOfWholeChunksGainsAZeroChunkThatCompletesIt) {
    PackageBuilder builder;
    builder.Add(Leaf(tags::kLITE, kNewLight, 1024, kSimCoax));
    UpgradeWorker worker(*link_, Prepared(builder), &log_, sleeper_);

    EXPECT_EQ(worker.Run(), UpgradeOutcome::Done) << FailureOf(worker);
    // 1024 bytes are exactly two chunks, and one of zeros follows. The count is thus the payload
    // size / 512, rounded down, plus one: 1024 gives 3, 4000 gives 8 and 5000 gives 10.
    EXPECT_EQ(tap_->Chunks(), 3);
    EXPECT_EQ(InstalledLight(*link_), kNewLight);
}

TEST_F(UpgradeWorkerTest, TheControllerReportingAFailedInstallationFailsTheUpgrade) {
    PackageBuilder builder;
    builder.Add(Leaf(tags::kLITE, kNewLight, 800, kSimCoax));
    builder.Add(Leaf(tags::kPDSP, {9, 0, 0}, 800));
    // The next upgrade is the light's, as the light is sent ahead of the DSP.
    machine_->WithController([](sim::Controller& controller) { controller.FailNextUpgrade(); });
    UpgradeWorker worker(*link_, Prepared(builder), &log_, sleeper_);

    EXPECT_EQ(worker.Run(), UpgradeOutcome::Failed);
    ASSERT_TRUE(WaitFor([this] { return log_.Notices().size() == 1; }));
    EXPECT_EQ(log_.States(), (std::vector{UpgradeState::Installing, UpgradeState::Failed}));
    EXPECT_EQ(tap_->Heads().size(), 1U); // the DSP behind the failed light is not sent
    EXPECT_EQ(FailureKind(worker), UpgradeFailureKind::InstallationFailed);
    EXPECT_EQ(FailedAt(log_), 100); // the download itself was whole
}

TEST_F(UpgradeWorkerTest, AnInstallationThatNeverSettlesFailsAfterTheLastPoll) {
    PackageBuilder builder;
    builder.Add(Leaf(tags::kLITE, kNewLight, 800, kSimCoax));
    // Fewer polls than the controller's installation takes.
    UpgradeWorker worker(*link_, Prepared(builder), &log_, sleeper_, {0ms, 10ms, 5});

    EXPECT_EQ(worker.Run(), UpgradeOutcome::Failed);
    // The 0 ms settle goes through the sleeper as well and so counts. The polls move the
    // controller's clock by 5 * 10 = 50 ms in all, too little for the installation to finish.
    EXPECT_EQ(sleeper_.calls.load(), 6); // the settle and five polls
    ASSERT_EQ(FailureKind(worker), UpgradeFailureKind::InstallationTimedOut);
    EXPECT_EQ(worker.Failure()->upgradeState, 1);
}

TEST_F(UpgradeWorkerTest, AnUnplugDuringTheDownloadFailsCleanlyAndTheLinkReconnects) {
    PackageBuilder builder;
    // Twenty whole chunks become 21 with the closing one of zeros, so the fifth falls well inside
    // the download.
    builder.Add(Leaf(tags::kLITE, kNewLight, 20 * 512, kSimCoax));
    // Has to be armed before the worker starts. No chunk has passed the tap yet, so its count
    // matches the chunk's number in this download.
    tap_->ArmAt(5);
    UpgradeWorker worker(*link_, Prepared(builder), &log_, sleeper_);

    ASSERT_TRUE(worker.Start());
    worker.Join();

    EXPECT_EQ(worker.Outcome(), UpgradeOutcome::Failed);
    // The tap counts a chunk before passing it on, so the one that failed is included.
    EXPECT_EQ(tap_->Chunks(), 5);
    // The fifth chunk found the controller gone: the failure and the bar stop at the fourth.
    ASSERT_EQ(FailureKind(worker), UpgradeFailureKind::LinkLost);
    // (2000 + 204800) / 10772 gives 19 percent: the head and four chunks out of the head and 21
    // chunks.
    const int fourth = (2000 + 51200 * 4) / (20 + 21 * 512);
    EXPECT_EQ(worker.Failure()->percent, fourth);
    ASSERT_TRUE(WaitFor([this] { return log_.Count(link::WM_CTRL_DISCONNECTED) == 1; }));
    EXPECT_EQ(log_.States(), std::vector{UpgradeState::Failed});
    EXPECT_EQ(FailedAt(log_), fourth);
    EXPECT_EQ(log_.Notices(), std::vector{static_cast<int>(UpgradeNotice::ResumeAfterFailure)});

    // Plugging the controller back in is enough; the link thread reconnects without a new
    // StartLink.
    machine_->Replug();
    ASSERT_TRUE(WaitFor([this] { return log_.Count(link::WM_CTRL_CONNECTED) == 2; }));
    // A download that broke off must leave the installed light as it was.
    EXPECT_NE(InstalledLight(*link_), kNewLight);
}

TEST_F(UpgradeWorkerTest, ACONFForAnotherModelIsLeftOutOfTheLbStream) {
    PackageBuilder builder;
    builder.Add(LbPackage({Leaf(tags::kAPPL, kNewApplication, 100),
                           Leaf(tags::kCONF, {5, 1, 0}, 40, kSimModelType),
                           Leaf(tags::kCONF, {5, 1, 0}, 60, kSimModelType + 1)}));
    UpgradeWorker worker(*link_, Prepared(builder), &log_, sleeper_);

    EXPECT_EQ(worker.Run(), UpgradeOutcome::Restarting) << FailureOf(worker);
    const auto heads = tap_->Heads();
    ASSERT_EQ(heads.size(), 1U);
    // Each child counts with its own 20-byte head: 120 for APPL and 60 for the matching CONF make
    // 180. The CONF for the other model would have raised it to 260.
    EXPECT_EQ(heads[0].length, (20U + 100U) + (20U + 40U));
}

// One row of the stamp test: whether the LB package may be sent, the model its CONF is made for,
// and whether a stamp is expected.
struct StampCase {
    const char* name;
    bool lbAllowed;
    std::uint32_t confModel;
    bool stamped;
};

// gtest finds this by argument-dependent lookup, so it must stay in StampCase's namespace. Without
// it a failing case would be printed as raw bytes.
void PrintTo(const StampCase& c, std::ostream* os) {
    *os << c.name;
}

// Uses WithParamInterface and not TestWithParam, because UpgradeRig already derives from
// ::testing::Test and a second such base would make the fixture ambiguous.
class VersionStampTest : public UpgradeRig, public ::testing::WithParamInterface<StampCase> {};

TEST_P(VersionStampTest, TheParameterSetVersionFollowsOnlyAnAllowedPresentCONF) {
    const StampCase& c = GetParam();
    PackageBuilder builder;
    builder.Add(LbPackage(
        {Leaf(tags::kAPPL, kNewApplication, 100), Leaf(tags::kCONF, {7, 3, 0}, 40, c.confModel)}));
    // Leaves something to send when the LB package is not allowed, so that case also runs a real
    // upgrade.
    builder.Add(Leaf(tags::kLITE, kNewLight, 100, kSimCoax));
    Package package = Prepared(builder);
    package.components.back().allow = c.lbAllowed; // the LB package comes last
    config::SnModelParams before;
    ASSERT_TRUE(config::ReadSnModel(*link_, before));
    // Taken before the run and in whole seconds, so a stamp made within the same second still
    // passes the check for greater or equal.
    const auto startedAt = static_cast<std::uint32_t>(QDateTime::currentSecsSinceEpoch());
    UpgradeWorker worker(*link_, std::move(package), &log_, sleeper_);

    // The good outcome differs by case: Restarting when the LB package is sent, Done when only the
    // light is.
    EXPECT_NE(worker.Run(), UpgradeOutcome::Failed) << FailureOf(worker);

    config::SnModelParams after;
    // The clock is not stepped between the run and this read, so a controller about to restart is
    // still on the bus and can answer.
    ASSERT_TRUE(config::ReadSnModel(*link_, after));
    EXPECT_EQ(worker.StampedSnModel().has_value(), c.stamped);
    if (c.stamped) {
        // Only the first two numbers of the CONF's version {7, 3, 0} go into the record.
        EXPECT_EQ(after.parameterSetVersion, (std::array<std::uint16_t, 2>{7, 3}));
        EXPECT_GE(after.setDate, startedAt);
        // The stamp rewrites the record, so the serial number has to come through unchanged.
        EXPECT_EQ(config::NameText(after.serialNumber), config::NameText(before.serialNumber));
        EXPECT_EQ(*worker.StampedSnModel(), after);
    } else {
        // Compares the whole record, so a changed date alone would fail the case too.
        EXPECT_EQ(after, before);
    }
}

// The last argument names each case. gtest requires these names to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, VersionStampTest,
    ::testing::Values(StampCase{"AllowedAndPresent", true, kSimModelType, true},
                      StampCase{"LbNotAllowed", false, kSimModelType, false},
                      StampCase{"OtherModelOnly", true, kSimModelType + 1, false}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace velmora::firmware::test
