// The installed versions and the package comparison against the simulated controller, through
// the real link (device, packets, check word, link thread).
#include "cli/PkgCommand.h"
#include "firmware/ComponentTags.h"
#include "firmware/InstalledVersionsReader.h"
#include "firmware/PackageBuilder.h"
#include "link/LinkContext.h"
#include "sim/SimBackend.h"
#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>
#include <thread>

namespace velmora::firmware {
namespace {

// Reads installed versions from a simulated controller over a running link and checks them, first
// against the controller's own record and then through the package inspect command. The fixture
// starts the link without a message sink and holds each test back until the handshake has produced
// a connection value. The second test builds its package from the versions it has just read, so
// the expected verdicts hold whatever versions the simulator reports.
class SimulatedController : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(link::StartLink(link_, nullptr));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (link_.connectionValue.load() == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_NE(link_.connectionValue.load(), 0u) << "the link did not come up";
    }
    void TearDown() override { link::StopLink(link_); }

    std::shared_ptr<sim::SimulatedMachine> machine_ = sim::MakeRealTimeMachine(7);
    link::LinkContext link_{sim::MakeSimBackend(machine_)};
};

TEST_F(SimulatedController, ReportsWhatItHasInstalled) {
    QString error;
    const auto installed = ReadInstalledVersions(link_, error);
    ASSERT_TRUE(installed) << error.toStdString();
    // Taken straight from the controller, past the link, so the comparison covers the whole way
    // through packets and decoding.
    const records::VersionRecord factory =
        machine_->WithController([](sim::Controller& c) { return c.Versions(); });
    EXPECT_EQ(installed->lbApplication,
              (ComponentVersion{factory.lbApplication.major, factory.lbApplication.minor,
                                factory.lbApplication.build}));
    EXPECT_EQ(installed->zbPresent, factory.zbPresent);
    EXPECT_EQ(installed->platenPresent, factory.platenPresent);
    EXPECT_NE(installed->modelType, 0u);
    EXPECT_TRUE(std::any_of(installed->lights.begin(), installed->lights.end(),
                            [](const InstalledLightModule& l) { return l.present; }));
}

TEST_F(SimulatedController, InspectComparesAPackageWithTheMachine) {
    QString error;
    const auto installed = ReadInstalledVersions(link_, error);
    ASSERT_TRUE(installed) << error.toStdString();
    // Takes whichever light module is present first; the assertion below guards the dereferences
    // that follow.
    const auto light = std::find_if(installed->lights.begin(), installed->lights.end(),
                                    [](const InstalledLightModule& l) { return l.present; });
    ASSERT_NE(light, installed->lights.end());

    // One minor step above the installed version, which is enough for the comparison to report an
    // upgrade.
    ComponentVersion newerApp = installed->lbApplication;
    ++newerApp.minor;
    ComponentEntry lb{tags::kP2LB, 0, {}, {}, {}, true};
    // One child for each verdict: a newer application, a configuration equal to the installed one,
    // and a configuration for another model type. The last reads Not Present in spite of its high
    // version 9.9, because its model does not match.
    lb.children = {{tags::kAPPL, 0, newerApp, "app", {}, false},
                   {tags::kCONF,
                    installed->modelType,
                    {installed->parameterSetMajor, installed->parameterSetMinor, 0},
                    "conf",
                    {},
                    false},
                   {tags::kCONF, installed->modelType + 1, {9, 9, 0}, "other", {}, false}};
    // The lights are added after the LB package, yet the printed table lists them first.
    const QByteArray package =
        PackageBuilder()
            .Add(lb)
            .Add({tags::kLITE, light->lightModel, light->version, "l", {}, false})
            .Add({tags::kLITE, 0x12340001, {1, 0, 0}, "absent", {}, false})
            .Build();
    velmora::test::TempDir dir;
    QFile file(dir.File("fw.pkg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(package);
    // Closing flushes the buffered bytes; without it the command could read a short package.
    file.close();

    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    // Hands the command the fixture's running link. The device argument is ignored here, so no
    // second connection is opened.
    const cli::InstalledVersionsReader reader = [this](const QString&, QString& why) {
        return ReadInstalledVersions(link_, why);
    };
    ASSERT_EQ(cli::RunPkgCommand({"inspect", file.fileName(), "--device", "sim"}, outStream,
                                 errStream, reader),
              0)
        << err.toStdString();
    const QStringList rows = out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 7) << out.toStdString(); // heading, 2 lights, LB and 3 children
    // This light was packed with the model and version just read from the machine, hence Equal;
    // the next row is the model that the machine lacks.
    EXPECT_TRUE(rows[1].contains("Equal") && rows[1].endsWith("yes")) << rows[1].toStdString();
    EXPECT_TRUE(rows[2].contains("Not Present") && rows[2].endsWith("no"));
    // The LB entry was given an empty version, yet its row reads Upgrade, like that of its newer
    // application child.
    EXPECT_TRUE(rows[3].startsWith("P2LB Pkg") && rows[3].contains("Upgrade"));
    EXPECT_TRUE(rows[4].contains("Upgrade"));
    EXPECT_TRUE(rows[5].contains("Equal"));
    EXPECT_TRUE(rows[6].contains("Not Present"));
}

} // namespace
} // namespace velmora::firmware
