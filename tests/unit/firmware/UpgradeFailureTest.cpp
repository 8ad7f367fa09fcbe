// The line a failed upgrade shows under "Upgrade Failed", for every way the worker knows to fail.

#include "firmware/UpgradeFailure.h"

#include <gtest/gtest.h>

namespace velmora::firmware {
namespace {

using namespace std::chrono_literals;

// One failure and the exact line it must produce. The table below fills this by position, and five
// ints stand side by side, so two swapped numbers still compile. In the ChunkRefused row, 7, 2, 3,
// 33, 0 means status 7, chunk 2 of 3, 33 percent and upgrade state 0.
struct LineCase {
    const char* name;
    UpgradeFailureKind kind;
    const char* component;
    int status;
    int chunk;
    int chunks;
    int percent;
    int upgradeState;
    std::chrono::milliseconds limit;
    const char* line;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LineCase. Without it a failing case would be reported as a dump of the struct's bytes instead of
// its name.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class UpgradeFailureLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(UpgradeFailureLineTest, NamesTheComponentAndTheReason) {
    const LineCase& c = GetParam();
    // All fields are copied whatever the kind, so a row also pins what its line leaves out:
    // ChunkUnanswered carries status 255 and 40 percent, and neither may appear in the text.
    UpgradeFailure failure(c.kind);
    failure.component = QString::fromLatin1(c.component);
    failure.status = c.status;
    failure.chunk = c.chunk;
    failure.chunks = c.chunks;
    failure.percent = c.percent;
    failure.upgradeState = c.upgradeState;
    // The limit goes in as milliseconds but is worded in seconds, with a fraction only where one
    // is needed: 60000 ms reads "60 s" and 1500 ms reads "1.5 s".
    failure.limit = c.limit;
    EXPECT_EQ(UpgradeFailureLine(failure), QString::fromLatin1(c.line));
}

// Already the joined form of name and identifier that FailureComponentName is expected to give,
// because the failure holds one ready-made string and the line puts it before the colon.
constexpr char kLight[] = "Light (Coax) 0x00924301";
constexpr char kLb[] = "P2LB Pkg";

// Rows with an empty component expect a sentence with no name and colon in front. The lambda turns
// each row's name into the test name, which GoogleTest requires to be unique and free of spaces,
// so the two RestartNotSeen rows carry different names.
INSTANTIATE_TEST_SUITE_P(
    Kinds, UpgradeFailureLineTest,
    ::testing::Values(
        LineCase{"NoThread", UpgradeFailureKind::NoThread, "", 0, 0, 0, 0, 0, 0ms,
                 "The upgrade could not start its worker thread."},
        LineCase{"BeginUnanswered", UpgradeFailureKind::BeginUnanswered, "", 0, 0, 0, 0, 0, 0ms,
                 "The controller did not answer the start of the upgrade."},
        LineCase{"BeginRefused", UpgradeFailureKind::BeginRefused, "", 3, 0, 0, 0, 0, 0ms,
                 "The controller refused the upgrade with status 3."},
        LineCase{"ComponentRefused", UpgradeFailureKind::ComponentRefused, kLight, 0, 0, 0, 0, 0,
                 0ms,
                 "Light (Coax) 0x00924301: the controller refused the start of the component."},
        LineCase{"NothingToSend", UpgradeFailureKind::NothingToSend, kLight, 0, 0, 0, 0, 0, 0ms,
                 "Light (Coax) 0x00924301: the component holds nothing for this machine."},
        LineCase{"ChunkRefused", UpgradeFailureKind::ChunkRefused, kLight, 7, 2, 3, 33, 0, 0ms,
                 "Light (Coax) 0x00924301: chunk 2 of 3 was refused with status 7."},
        LineCase{"ChunkUnanswered", UpgradeFailureKind::ChunkUnanswered, kLb, 255, 5, 12, 40, 0,
                 0ms, "P2LB Pkg: chunk 5 of 12 got no valid reply."},
        LineCase{"LinkLost", UpgradeFailureKind::LinkLost, kLb, 0, 5, 12, 40, 0, 0ms,
                 "P2LB Pkg: the link to the controller was lost at 40 %."},
        LineCase{"NotConfirmed", UpgradeFailureKind::NotConfirmed, kLb, 0, 0, 0, 97, 0, 0ms,
                 "P2LB Pkg: the controller did not confirm the component as complete."},
        LineCase{"StatusUnreadable", UpgradeFailureKind::StatusUnreadable, kLight, 0, 0, 0, 100, 0,
                 0ms,
                 "Light (Coax) 0x00924301: the controller's status could not be read during the "
                 "installation."},
        LineCase{"InstallationFailed", UpgradeFailureKind::InstallationFailed, kLight, 0, 0, 0, 100,
                 2, 0ms,
                 "Light (Coax) 0x00924301: the controller reported that the installation failed."},
        LineCase{"InstallationTimedOut", UpgradeFailureKind::InstallationTimedOut, kLight, 0, 0, 0,
                 100, 1, 0ms,
                 "Light (Coax) 0x00924301: the installation did not finish (upgrade state 1 at the "
                 "last poll)."},
        LineCase{"RestartNotSeen", UpgradeFailureKind::RestartNotSeen, kLb, 0, 0, 0, 100, 0,
                 60000ms, "P2LB Pkg: the controller did not come back within 60 s of its restart."},
        LineCase{"RestartNotSeenInPartsOfASecond", UpgradeFailureKind::RestartNotSeen, kLb, 0, 0, 0,
                 100, 0, 1500ms,
                 "P2LB Pkg: the controller did not come back within 1.5 s of its restart."}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(FailureComponentNameTest, AddsTheIdentifierOnlyWhenThereIsOne) {
    PackageComponent light;
    light.name = QStringLiteral("Light (Coax)");
    light.identifierText = QStringLiteral("0x00924301");
    EXPECT_EQ(FailureComponentName(light), QStringLiteral("Light (Coax) 0x00924301"));
    PackageComponent lb;
    lb.name = QStringLiteral("P2LB Pkg");
    EXPECT_EQ(FailureComponentName(lb), QStringLiteral("P2LB Pkg"));
    // A blank identifier must count as none. A plain test for an empty string would let it through
    // and leave trailing spaces after the name.
    lb.identifierText = QStringLiteral("           "); // a tag the table does not know
    EXPECT_EQ(FailureComponentName(lb), QStringLiteral("P2LB Pkg"));
}

} // namespace
} // namespace velmora::firmware
