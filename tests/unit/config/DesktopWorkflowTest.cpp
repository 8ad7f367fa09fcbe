// The desktop's save and delete steps against the simulated controller: what the user is told
// when the controller's blocks fail their checksums or an erase is refused.
#include "ControllerRig.h"
#include "machine/configuration/ConfigWorkflow.h"
#include "support/TempDir.h"

#include <QFile>

namespace velmora::config {
namespace {

using DesktopWorkflowTest = ControllerRig;

// Runs the desktop's save and delete steps over the rig and checks the result they hand back for
// the user. The ok flag and the message are separate: a save can succeed and still carry a
// warning, and a delete that fails in part names what was left. Both tests use the rig's SetUp
// unchanged, so the store starts with defaults.
TEST_F(DesktopWorkflowTest, ASaveOfBlocksThatFailTheirChecksumsSaysSo) {
    const velmora::test::TempDir dir;
    const QString path = dir.File(QStringLiteral("controller.spiheader"));
    // An undisturbed save first, to show that the message below comes from the bad checksums.
    const machine::WorkflowResult clean =
        machine::SaveConfigurationToFile(*link_, store_, path, QStringLiteral("test"));
    EXPECT_TRUE(clean.ok);
    EXPECT_TRUE(clean.message.isEmpty()) << clean.message.toStdString();

    machine_->WithFaults([](sim::FaultInjector& f) { f.SetCorruptChecksums(true); });
    const machine::WorkflowResult corrupt =
        machine::SaveConfigurationToFile(*link_, store_, path, QStringLiteral("test"));
    // A non-empty message is a warning here, so a caller must decide by ok and not by the text.
    EXPECT_TRUE(corrupt.ok) << "the blocks are saved as the controller holds them";
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(corrupt.message,
              "The file was saved, but the controller's SN/model, define set, tuning set, "
              "accessory failed its checksum; the values were taken as they came.");
}

TEST_F(DesktopWorkflowTest, ARefusedEraseIsNamedAndTheOthersStillRun) {
    machine::DeleteRequest request;
    request.define = true;
    request.user = true;
    request.volume = true;
    Refuse(10, 62); // the user area
    const machine::WorkflowResult result = machine::DeleteConfiguration(*link_, store_, request);
    EXPECT_FALSE(result.ok);
    // Names the refused area and not the two that were erased.
    EXPECT_EQ(result.message, "The controller did not erase: user area.");
    const auto seen = requests_->Seen();
    // Searches for the volume erase instead of comparing the whole log, so other requests of the
    // workflow do not matter.
    EXPECT_NE(std::find(seen.begin(), seen.end(), std::pair{11, 16}), seen.end())
        << "the volume area is erased although the user area was refused";
}

} // namespace
} // namespace velmora::config
