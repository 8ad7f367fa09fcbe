// velmora-cli upgrade against the simulated controller: confirmation, selection, outcome and
// exit codes, and the versions read back afterwards.

#include "cli/UpgradeCommand.h"

#include "UpgradeRig.h"
#include "cli/UpgradeProgressPrinter.h"
#include "support/TempDir.h"

#include <QFile>
#include <QRegularExpression>

namespace velmora::firmware::test {
namespace {

using namespace std::chrono_literals;

struct CliRun {
    int exit = -1;
    QString out;
    QString err;
};

class UpgradeCommandTest : public UpgradeRig {
protected:
    // The file name is fixed, so a second call in the same test replaces the first package. The
    // file is closed, and so written out, when the function returns.
    QString Write(const PackageBuilder& builder) {
        const QString path = dir_.File(QStringLiteral("firmware.pkg"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(builder.Build());
        return path;
    }

    CliRun Run(const QStringList& args, QString answer = {}) { return Run(args, answer, sleeper_); }

    // Runs the command in this process with strings in place of the console. The answer is taken
    // by value because QTextStream reads through a pointer to a QString that is not const; an
    // empty answer is the end of input.
    CliRun Run(const QStringList& args, QString answer, UpgradeSleeper& sleeper,
               std::chrono::milliseconds restartLimit = kRestartLimit) {
        CliRun run;
        QTextStream in(&answer);
        QTextStream out(&run.out);
        QTextStream err(&run.err);
        // The command is handed the rig's link and does not open one of its own. The sleeper and
        // the restart limit are passed in too, so a test decides how waiting goes and when it
        // ends.
        const cli::UpgradeCommandEnv env{
            [this](QString&) { return link_.get(); }, sleeper, {}, restartLimit};
        run.exit = cli::RunUpgradeCommand(args, {in, out, err, false}, env);
        // A QTextStream buffers what it is given, so both have to be flushed before the strings
        // are returned and compared.
        out.flush();
        err.flush();
        return run;
    }

    // The tags are in the order the component heads were recorded, so comparing with this list
    // checks the order of sending as well as the selection.
    std::vector<std::uint32_t> SentTags() const {
        std::vector<std::uint32_t> sent;
        for (const ComponentHeader& head : tap_->Heads()) {
            sent.push_back(head.tag);
        }
        return sent;
    }

    // The DSP is added first, yet the tests expect the light to be sent first: the order in the
    // package is not the order of sending. Each payload is 900 bytes, which goes out as two
    // chunks.
    static PackageBuilder LightAndDsp() {
        PackageBuilder builder;
        builder.Add(Leaf(tags::kPDSP, {9, 0, 0}, 900));
        builder.Add(Leaf(tags::kLITE, {1, 9, 4}, 900, kSimCoax));
        return builder;
    }

    static constexpr std::chrono::milliseconds kRestartLimit{10000};

    velmora::test::TempDir dir_;
};

// The upgrade's waits on the stepped clock, and at the first of them the controller is pulled
// for good: after an LB package, which has no installation to wait for, that is the restart
// wait's first step, so the controller restarts and never comes back.
class UnplugOnFirstWait final : public UpgradeSleeper {
public:
    // Both are only referred to and have to outlive this object, as the fixture's members do.
    UnplugOnFirstWait(SteppedSleeper& steps, sim::SimulatedMachine& machine)
        : steps_(steps), machine_(machine) {}
    void SleepFor(std::chrono::milliseconds duration) override {
        // exchange() returns the old value, so just the first call unplugs, even if calls came
        // from several threads. It happens before the step, so the controller is already gone
        // while that time passes.
        if (!unplugged_.exchange(true)) {
            machine_.Unplug();
        }
        steps_.SleepFor(duration);
    }

private:
    SteppedSleeper& steps_;
    sim::SimulatedMachine& machine_;
    std::atomic<bool> unplugged_{false};
};

// "sent" is the expected list of tags in order, empty when nothing may go out. "says" may turn up
// on either output, as the test looks in both.
struct SelectionCase {
    const char* name;
    QStringList options;
    const char* answer;
    int exit;
    std::vector<std::uint32_t> sent;
    const char* says;
};

void PrintTo(const SelectionCase& c, std::ostream* os) {
    *os << c.name;
}

class UpgradeSelectionTest : public UpgradeCommandTest,
                             public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(UpgradeSelectionTest, SendsExactlyWhatWasConfirmedAndSelected) {
    const SelectionCase& c = GetParam();
    const CliRun run = Run(QStringList{Write(LightAndDsp())} + c.options, c.answer);

    EXPECT_EQ(run.exit, c.exit) << run.err.toStdString();
    EXPECT_EQ(SentTags(), c.sent);
    EXPECT_TRUE(run.out.contains(QLatin1String(c.says)) || run.err.contains(QLatin1String(c.says)))
        << run.out.toStdString() << run.err.toStdString();
}

// "PLAT" is accepted as a tag but the package has no such component, so the run is refused with
// nothing to do. "APPL" is a component inside an LB package and not a top-level one, so naming it
// is a usage error. An empty answer counts as a no.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpgradeSelectionTest,
    ::testing::Values(
        SelectionCase{"Declined", {}, "n\n", cli::kExitRefused, {}, "nothing was sent"},
        SelectionCase{"NoAnswer", {}, "", cli::kExitRefused, {}, "nothing was sent"},
        SelectionCase{"Accepted", {}, "y\n", cli::kExitOk, {tags::kLITE, tags::kPDSP}, "DONE!"},
        SelectionCase{
            "OnlyDsp", {"--yes", "--only", "PDSP"}, "", cli::kExitOk, {tags::kPDSP}, "DONE!"},
        SelectionCase{"OnlyAbsentTag",
                      {"--yes", "--only", "PLAT"},
                      "",
                      cli::kExitRefused,
                      {},
                      "Nothing to upgrade"},
        SelectionCase{"OnlyUnknownTag",
                      {"--yes", "--only", "APPL"},
                      "",
                      cli::kExitUsage,
                      {},
                      "not a top-level component tag"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(UpgradeCommandTest, AnUnreadablePackageSendsNothing) {
    QByteArray bytes = PackageBuilder(LightAndDsp()).Build();
    bytes[60] = static_cast<char>(bytes[60] ^ 0x40); // breaks the digest
    const QString path = dir_.File(QStringLiteral("broken.pkg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closed before the command opens the same path, as the bytes may still be in QFile's buffer
    // until then.
    file.close();

    const CliRun run = Run({path, QStringLiteral("--yes")});

    EXPECT_EQ(run.exit, cli::kExitUsage);
    EXPECT_TRUE(run.err.startsWith(kPackageOpenFailedMessage));
    EXPECT_EQ(tap_->Heads().size(), 0U);
}

TEST_F(UpgradeCommandTest, AFailedChunkEndsInUpgradeFailedWithItsReason) {
    // The fault has to be in place before the command runs. The message expected below shows where
    // it strikes: the first chunk of the light, the component sent first.
    machine_->WithFaults([](sim::FaultInjector& faults) {
        faults.Add(sim::InjectedFault::Refuse, sim::CommandId{10, 93}, 1);
    });

    const CliRun run = Run({Write(LightAndDsp()), QStringLiteral("--yes")});

    EXPECT_EQ(run.exit, cli::kExitFailed);
    EXPECT_TRUE(run.out.contains(QLatin1String("Upgrade Failed")));
    // 900 bytes make two chunks; the first is refused, so the output never reaches 100 %.
    EXPECT_EQ(run.err, QStringLiteral("velmora-cli upgrade: Light (Coax) 0x%1: chunk 1 of 2 was "
                                      "refused with status 1.\n")
                           .arg(kSimCoax, 8, 16, QLatin1Char('0')));
    EXPECT_FALSE(run.out.contains(QLatin1String("100%")));
    // Only the light was begun: after its failure the upgrade does not go on to the DSP.
    EXPECT_EQ(SentTags(), std::vector{tags::kLITE});
}

TEST_F(UpgradeCommandTest, EachDownloadEndsAtOneHundredPercentBeforeTheWait) {
    const CliRun run = Run({Write(LightAndDsp()), QStringLiteral("--yes")});

    ASSERT_EQ(run.exit, cli::kExitOk) << run.err.toStdString();
    // The controller confirms the last chunk without a percentage of its own.
    const QStringList lines = run.out.split(u'\n');
    int waits = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i] == QLatin1String("Waiting for upgrade...")) {
            ++waits;
            // Guards the look at the line before, which does not exist for the first line.
            ASSERT_GT(i, 0);
            EXPECT_EQ(lines[i - 1], QStringLiteral("100%")) << run.out.toStdString();
        }
    }
    // One wait for each of the two components. Without this count the test would also pass on an
    // output with no waits at all, since the loop would then check nothing.
    EXPECT_EQ(waits, 2) << run.out.toStdString();
}

TEST_F(UpgradeCommandTest, AnLbPackageWaitsForTheRestartAndShowsTheNewVersions) {
    PackageBuilder builder;
    builder.Add(LbPackage({Leaf(tags::kAPPL, {4, 0, 2}, 2000)}));

    const CliRun run = Run({Write(builder), QStringLiteral("--yes")});

    EXPECT_EQ(run.exit, cli::kExitOk) << run.err.toStdString();
    const qsizetype restart = run.out.indexOf(QLatin1String("The controller restarts"));
    const qsizetype done = run.out.indexOf(QLatin1String("DONE!"));
    const qsizetype after = run.out.indexOf(QLatin1String("Installed now"));
    // indexOf() gives -1 for a text that is missing, so a restart at 0 or later and growing
    // positions prove that all three are there and in order. The test has to stop otherwise,
    // because sliced() below needs a valid position.
    ASSERT_TRUE(restart >= 0 && done > restart && after > done)
        << run.out.toStdString() << run.err.toStdString();
    // The application read back after the restart is the packaged one.
    EXPECT_TRUE(run.out.sliced(after).contains(
        QRegularExpression(QStringLiteral(R"(--P2-LB-App\s+4\.0\.2\s+>>>\s+4\.0\.2\s+Equal)"))))
        << run.out.toStdString();
    EXPECT_FALSE(run.out.contains(QLatin1String("Warning")));
    // One connection from the start and one after the restart. The second message may arrive a
    // little later than the command returns, so it is waited for.
    EXPECT_TRUE(WaitFor([this] { return log_.Count(link::WM_CTRL_CONNECTED) == 2; }));
    // The wait moves the controller's clock no faster than real time passes for the link
    // thread: a clock that ran ahead would leave the simulator hours to catch up.
    EXPECT_LT(clock_->Now(), kRestartLimit);
}

TEST_F(UpgradeCommandTest, AControllerThatDoesNotComeBackFailsTheUpgradeAtTheLimit) {
    PackageBuilder builder;
    builder.Add(LbPackage({Leaf(tags::kAPPL, {4, 0, 2}, 2000)}));
    UnplugOnFirstWait sleeper(sleeper_, *machine_);

    // The limit is 300 ms here in place of the default 10 s; the message below gives it as 0.3 s.
    const CliRun run = Run({Write(builder), QStringLiteral("--yes")}, {}, sleeper, 300ms);

    EXPECT_EQ(run.exit, cli::kExitFailed);
    EXPECT_TRUE(run.out.contains(QLatin1String("The controller restarts...\nUpgrade Failed\n")))
        << run.out.toStdString();
    EXPECT_EQ(run.err, QStringLiteral("velmora-cli upgrade: P2LB Pkg: the controller did not come "
                                      "back within 0.3 s of its restart.\n"));
    EXPECT_FALSE(run.out.contains(QLatin1String("Installed now")));
}

TEST(UpgradeProgressBarTest, BarFillsWithThePercentage) {
    EXPECT_EQ(cli::UpgradeProgressPrinter::Bar(0, 10), QStringLiteral("[..........]   0%"));
    // 57 % of 10 places is 5.7 and is rounded down to 5 marks, so the bar looks full only at the
    // end. The number is padded to three places, which keeps the width the same from 0 to 100.
    EXPECT_EQ(cli::UpgradeProgressPrinter::Bar(57, 10), QStringLiteral("[#####.....]  57%"));
    EXPECT_EQ(cli::UpgradeProgressPrinter::Bar(100, 10), QStringLiteral("[##########] 100%"));
}

} // namespace
} // namespace velmora::firmware::test
