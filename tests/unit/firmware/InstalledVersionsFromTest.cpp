/*
 * Follows version data from decoded replies through InstalledVersionsFrom into CompareComponent.
 * The first checks look at the converted fields; the case table then compares a packaged 1.3.0
 * with the converted record, so a part mapped to the wrong field shows up as a wrong result.
 */
#include "firmware/InstalledVersionsFrom.h"

#include "firmware/ComponentComparison.h"
#include "firmware/ComponentTags.h"

#include <gtest/gtest.h>

namespace velmora::firmware {
namespace {

// The replies as the link decodes them drive the comparison: the channel a light answers on,
// the ZB and platen presence bytes and the SN/model block's model type.
TEST(InstalledVersionsFrom, TakesEachPartFromItsReply) {
    records::VersionRecord versions;
    versions.lbApplication = {1, 2, 7, 0};
    // The fourth number is dropped in the conversion; a nonzero value here shows that it does not
    // leak into the version.
    versions.lbFpga = {4, 0, 2, 0xab};
    versions.zbDsp = {2, 0, 0, 0};
    versions.zbFpga = {3, 1, 0, 0};
    // Filled in although the platen is absent, so its case below depends on the presence flag.
    versions.platen = {1, 1, 1, 0};
    versions.zbPresent = true;
    versions.platenPresent = false;
    config::SnModelParams snModel;
    snModel.modelType = 24;
    snModel.parameterSetVersion = {2, 3};
    std::array<std::optional<records::LightModuleReply>, 4> lights{};
    // Channel 0 has a reply that reports no light, while channels 2 and 3 have no reply; both
    // kinds must end up as not present.
    lights[0] = records::LightModuleReply{};
    lights[1] = records::LightModuleReply{};
    lights[1]->present = true;
    lights[1]->lightModel = 0x92C40002;
    lights[1]->version = {1, 0, 9, 0};

    const InstalledVersions installed = InstalledVersionsFrom(versions, snModel, lights);
    EXPECT_EQ(installed.lbApplication, (ComponentVersion{1, 2, 7}));
    EXPECT_EQ(installed.lbFpga, (ComponentVersion{4, 0, 2}));
    EXPECT_TRUE(installed.zbPresent);
    EXPECT_FALSE(installed.platenPresent);
    EXPECT_FALSE(installed.lights[0].present);
    EXPECT_TRUE(installed.lights[1].present);
    EXPECT_FALSE(installed.lights[2].present);

    struct Case {
        std::uint32_t tag;
        std::uint32_t identifier;
        ComparisonResult result;
    };
    // The light is found on channel 1 by its model. A CONF applies when its identifier equals the
    // model type 24, and parameter set 2.3 then counts as 2.3.0.
    const Case cases[] = {
        {tags::kAPPL, 0, ComparisonResult::Upgrade},          // 1.2.7 -> 1.3.0
        {tags::kLITE, 0x92C40002, ComparisonResult::Upgrade}, // 1.0.9 -> 1.3.0
        {tags::kPLAT, 0, ComparisonResult::NotPresent},
        {tags::kCONF, 24, ComparisonResult::Downgrade}, // 2.3.0 -> 1.3.0
        {tags::kCONF, 25, ComparisonResult::NotPresent},
    };
    for (const auto& c : cases) {
        PackageComponent component;
        component.header = {c.tag, 0, c.identifier, {1, 3, 0}};
        EXPECT_EQ(CompareComponent(component, installed), c.result) << TagText(c.tag).toStdString();
    }
}

} // namespace
} // namespace velmora::firmware
