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
    QString Write(const PackageBuilder& builder) {
        const QString path = dir_.File(QStringLiteral("firmware.pkg"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(builder.Build());
        return path;
    }

    CliRun Run(const QStringList& args, QString answer = {}) {
        CliRun run;
        QTextStream in(&answer);
        QTextStream out(&run.out);
        QTextStream err(&run.err);
        const cli::UpgradeCommandEnv env{
            [this](QString&) { return link_.get(); }, sleeper_, {}, 10000ms};
        run.exit = cli::RunUpgradeCommand(args, {in, out, err, false}, env);
        out.flush();
        err.flush();
        return run;
    }

    std::vector<std::uint32_t> SentTags() const {
        std::vector<std::uint32_t> sent;
        for (const ComponentHeader& head : tap_->Heads()) {
            sent.push_back(head.tag);
        }
        return sent;
    }

    static PackageBuilder LightAndDsp() {
        PackageBuilder builder;
        builder.Add(Leaf(tags::kPDSP, {9, 0, 0}, 900));
        builder.Add(Leaf(tags::kLITE, {1, 9, 4}, 900, kSimCoax));
        return builder;
    }

    velmora::test::TempDir dir_;
};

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
    file.close();

    const CliRun run = Run({path, QStringLiteral("--yes")});

    EXPECT_EQ(run.exit, cli::kExitUsage);
    EXPECT_TRUE(run.err.startsWith(kPackageOpenFailedMessage));
    EXPECT_EQ(tap_->Heads().size(), 0U);
}

TEST_F(UpgradeCommandTest, AFailedChunkEndsInUpgradeFailedWithItsReason) {
    machine_->WithFaults([](sim::FaultInjector& faults) {
        faults.Add(sim::InjectedFault::Refuse, sim::CommandId{10, 93}, 1);
    });

    const CliRun run = Run({Write(LightAndDsp()), QStringLiteral("--yes")});

    EXPECT_EQ(run.exit, cli::kExitFailed);
    EXPECT_TRUE(run.out.contains(QLatin1String("Upgrade Failed")));
    EXPECT_TRUE(run.err.contains(QLatin1String("status 1")));
    EXPECT_EQ(SentTags(), std::vector{tags::kLITE});
}

TEST_F(UpgradeCommandTest, AnLbPackageWaitsForTheRestartAndShowsTheNewVersions) {
    PackageBuilder builder;
    builder.Add(LbPackage({Leaf(tags::kAPPL, {4, 0, 2}, 2000)}));

    const CliRun run = Run({Write(builder), QStringLiteral("--yes")});

    EXPECT_EQ(run.exit, cli::kExitOk) << run.err.toStdString();
    const qsizetype restart = run.out.indexOf(QLatin1String("The controller restarts"));
    const qsizetype done = run.out.indexOf(QLatin1String("DONE!"));
    const qsizetype after = run.out.indexOf(QLatin1String("Installed now"));
    ASSERT_TRUE(restart >= 0 && done > restart && after > done)
        << run.out.toStdString() << run.err.toStdString();
    // The application read back after the restart is the packaged one.
    EXPECT_TRUE(run.out.sliced(after).contains(
        QRegularExpression(QStringLiteral(R"(--P2-LB-App\s+4\.0\.2\s+>>>\s+4\.0\.2\s+Equal)"))))
        << run.out.toStdString();
    EXPECT_FALSE(run.out.contains(QLatin1String("Warning")));
    EXPECT_TRUE(WaitFor([this] { return log_.Count(link::WM_CTRL_CONNECTED) == 2; }));
}

TEST(UpgradeProgressBarTest, BarFillsWithThePercentage) {
    EXPECT_EQ(cli::UpgradeProgressPrinter::Bar(0, 10), QStringLiteral("[..........]   0%"));
    EXPECT_EQ(cli::UpgradeProgressPrinter::Bar(57, 10), QStringLiteral("[#####.....]  57%"));
    EXPECT_EQ(cli::UpgradeProgressPrinter::Bar(100, 10), QStringLiteral("[##########] 100%"));
}

} // namespace
} // namespace velmora::firmware::test
