// The confirmation's rows and the progress display: what the user sees and what the choice
// does to the Allow flags.

#include "firmware/UpgradeConfirmRows.h"

#include "PackageFixtures.h"
#include "firmware/ComponentOrder.h"
#include "firmware/Package.h"
#include "firmware/UpgradePreparation.h"
#include "firmware/UpgradeProgressDisplay.h"

#include <gtest/gtest.h>

namespace velmora::firmware {
namespace {

using namespace test;

// The typical package on a machine of model A with the coax light and no ZB board: the DSP is
// not present, the light is, and the LB package holds one CONF that applies and one that does
// not. Download order: light, DSP, LB package.
class UpgradeConfirmRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto loaded = ParsePackage(TypicalPackage().Build());
        ASSERT_TRUE(loaded.package);
        package_ = std::move(*loaded.package);
        ASSERT_TRUE(OrderComponents(package_.components));
        InstalledVersions machine;
        machine.lbApplication = {2, 0, 0};
        machine.lights[1] = {true, kCoaxLight, {1, 0, 1}};
        machine.modelType = kModelA;
        CompareComponents(package_.components, machine);
    }

    static std::vector<QString> Names(const UpgradeConfirmRows& rows) {
        std::vector<QString> names;
        for (const auto& row : rows.Rows()) {
            names.push_back(row.name);
        }
        return names;
    }

    Package package_;
};

TEST_F(UpgradeConfirmRowsTest, RowsFollowTheTreeDepthFirstWithDefaultChoices) {
    const UpgradeConfirmRows rows(package_.components, true);

    EXPECT_EQ(Names(rows), (std::vector<QString>{"Light (Coax)", "P2-ZB", "P2LB Pkg", "--P2-Boot",
                                                 "--P2-LB-App", "--P2-CONF", "--P2-CONF"}));
    const std::vector<bool> checked{true, false, true, true, true, true, false};
    const std::vector<bool> enabled{true, true, true, false, false, false, false};
    for (std::size_t i = 0; i < rows.Rows().size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows.Rows()[i].checked, checked[i]);
        EXPECT_EQ(rows.Enabled(i), enabled[i]);
        EXPECT_EQ(rows.Rows()[i].nested, i > 2);
    }
}

TEST_F(UpgradeConfirmRowsTest, LockedRowsCannotBeChangedAndKeepTheDefaults) {
    UpgradeConfirmRows rows(package_.components, false);
    rows.SetChecked(0, false);

    EXPECT_FALSE(rows.Enabled(0));
    EXPECT_TRUE(rows.Rows()[0].checked);
    EXPECT_TRUE(rows.Apply());
    EXPECT_TRUE(package_.components[0].allow);
}

TEST_F(UpgradeConfirmRowsTest, AContainerChoiceCarriesItsChildrenAndIsWrittenBack) {
    UpgradeConfirmRows rows(package_.components, true);
    rows.SetChecked(2, false); // the LB package
    rows.SetChecked(4, true);  // a child: no choice of its own

    for (std::size_t child = 3; child < rows.Rows().size(); ++child) {
        EXPECT_FALSE(rows.Rows()[child].checked) << child;
    }
    rows.SetChecked(0, false);
    EXPECT_FALSE(rows.Apply()); // nothing left to send
    EXPECT_FALSE(package_.components[2].allow);
    EXPECT_FALSE(package_.components[0].allow);

    rows.SetChecked(1, true); // a component that is not present may still be chosen when unlocked
    EXPECT_TRUE(rows.Apply());
    EXPECT_TRUE(package_.components[1].allow);
}

TEST_F(UpgradeConfirmRowsTest, NoMoreThanTenRowsAreShown) {
    std::vector<PackageComponent> components = package_.components;
    components.insert(components.end(), package_.components.begin(), package_.components.end());

    EXPECT_EQ(UpgradeConfirmRows(components, true).Rows().size(), UpgradeConfirmRows::kMaxRows);
}

TEST(UpgradeProgressDisplayTest, EachStateShowsItsTextAndOnlyTheEndsCanBeClosed) {
    UpgradeFailure refused(UpgradeFailureKind::ChunkRefused);
    refused.component = QStringLiteral("Light (Coax) 0x00924301");
    refused.chunk = 4;
    refused.chunks = 9;
    refused.status = 7;
    struct Case {
        int percent;
        int state;
        std::optional<UpgradeFailure> failure;
        int progress;
        const char* percentText;
        const char* status;
        const char* failureText;
        bool ok;
    };
    const Case cases[] = {
        {42, 0, {}, 42, "42%", "Downloading...", "", false},
        {100, 1, {}, 100, "100%", "Waiting for upgrade...", "", false},
        {100, 2, {}, 100, "100%", "Waiting for upgrade...", "", false},
        // A failure leaves the bar where the download stopped and says why beneath.
        {37, 3, refused, 37, "37%", "Upgrade Failed",
         "Light (Coax) 0x00924301: chunk 4 of 9 was refused with status 7.", true},
        {0, 3, {}, 0, "0%", "Upgrade Failed", "", true},
        {100, 4, {}, 100, "100%", "DONE!", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        const auto display = ProgressDisplayFor(c.percent, c.state, c.failure);
        ASSERT_TRUE(display);
        EXPECT_EQ(display->progress, c.progress);
        EXPECT_EQ(display->percentText, QLatin1String(c.percentText));
        EXPECT_EQ(display->statusText, QLatin1String(c.status));
        EXPECT_EQ(display->failureText, QLatin1String(c.failureText));
        EXPECT_EQ(display->okEnabled, c.ok);
    }
    EXPECT_FALSE(ProgressDisplayFor(100, 5));
    EXPECT_EQ(InitialProgressDisplay().percentText, QStringLiteral("0%"));
    EXPECT_EQ(ProgressCaption(QStringLiteral("Upgrading Firmware..."), QStringLiteral("P2-ZB: ")),
              QStringLiteral("Upgrading Firmware... [ P2-ZB:  ]"));
}

} // namespace
} // namespace velmora::firmware
