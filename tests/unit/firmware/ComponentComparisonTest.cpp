/*
 * Checks how packaged components are compared with what a machine has installed, and how they are
 * put in order. Machine() supplies one fixed set of installed versions; the tests build a
 * component, or take one from ParsePackage, and hand both to CompareComponent, which returns the
 * result and also writes it, with texts and allow flag, into the component. A container gets its
 * result from its children. The ordering tests let OrderComponents rearrange a parsed component
 * list in place.
 */
#include "firmware/ComponentComparison.h"

#include "PackageFixtures.h"
#include "firmware/ComponentOrder.h"
#include "firmware/Package.h"

#include <gtest/gtest.h>

namespace velmora::firmware {
namespace {

using namespace test;

// Absent parts carry version numbers here too, so a comparison that overlooked a presence flag
// would give a visibly different result.
InstalledVersions Machine() {
    InstalledVersions m;
    m.lbApplication = {1, 2, 7};
    m.lbFpga = {4, 0, 2};
    m.zbPresent = true;
    m.zbDsp = {2, 0, 0};
    m.zbFpga = {3, 1, 0};
    m.platenPresent = false;
    m.platen = {9, 9, 9};
    // Same model as channel 2 but marked absent. If this entry were taken, the light case with
    // 1.1.0 would become a downgrade from 5.5.5.
    m.lights[0] = {false, kCoaxLight, {5, 5, 5}}; // answers nothing on channel 0
    m.lights[2] = {true, kCoaxLight, {1, 0, 9}};
    m.modelType = kModelA;
    m.parameterSetMajor = 3;
    m.parameterSetMinor = 1;
    return m;
}

struct LeafCase {
    // Becomes part of the gtest name, so it must be unique in the list and made of letters and
    // digits.
    const char* name;
    std::uint32_t tag;
    std::uint32_t identifier;
    ComponentVersion packaged;
    ComparisonResult result;
    const char* installedText;
    const char* packageText;
};

void PrintTo(const LeafCase& c, std::ostream* os) {
    *os << c.name;
}

class LeafComparison : public ::testing::TestWithParam<LeafCase> {};

TEST_P(LeafComparison, ComparesWithTheInstalledPart) {
    const auto& c = GetParam();
    PackageComponent component;
    // The length stays 0 because no payload is attached; the comparison works from tag, identifier
    // and version.
    component.header = {c.tag, 0, c.identifier, c.packaged};
    EXPECT_EQ(CompareComponent(component, Machine()), c.result);
    EXPECT_EQ(component.result, c.result);
    EXPECT_EQ(component.installedVersion, QString::fromLatin1(c.installedText));
    EXPECT_EQ(component.packageVersion, QString::fromLatin1(c.packageText));
    EXPECT_EQ(component.comparisonText, ComparisonText(c.result));
    // Equal and older versions stay allowed; absence alone clears the flag.
    EXPECT_EQ(component.allow, c.result != ComparisonResult::NotPresent);
}

using R = ComparisonResult;
// Versions rank by major, then minor, then build: 1.9.9 against 2.0.0 is a downgrade although its
// minor and build are higher. A CONF is matched by model type and a light by its identifier, so
// one tag can be present or absent. The machine has no build number for a CONF and 0 is used,
// which makes 3.1.4 an upgrade over 3.1.0.
INSTANTIATE_TEST_SUITE_P(
    Cases, LeafComparison,
    ::testing::Values(
        LeafCase{"AppUpgrade", tags::kAPPL, 0, {1, 3, 0}, R::Upgrade, "1.2.7", "1.3.0"},
        LeafCase{"BootUsesAppVersion", tags::kBOOT, 0, {1, 2, 7}, R::Equal, "1.2.7", "1.2.7"},
        LeafCase{
            "LbImageUsesAppVersion", tags::kLbImage, 0, {1, 2, 6}, R::Downgrade, "1.2.7", "1.2.6"},
        LeafCase{"BuildDecidesLast", tags::kFPGA, 0, {4, 0, 3}, R::Upgrade, "4.0.2", "4.0.3"},
        LeafCase{"MajorBeforeMinor", tags::kPDSP, 0, {1, 9, 9}, R::Downgrade, "2.0.0", "1.9.9"},
        LeafCase{"ZbFpga", tags::kPFPG, 0, {3, 1, 0}, R::Equal, "3.1.0", "3.1.0"},
        LeafCase{"PlatenAbsent", tags::kPLAT, 0, {9, 9, 9}, R::NotPresent, "", "9.9.9"},
        LeafCase{"LightOnLaterChannel",
                 tags::kLITE,
                 kCoaxLight,
                 {1, 1, 0},
                 R::Upgrade,
                 "1.0.9",
                 "1.1.0"},
        LeafCase{
            "LightNotAttached", tags::kLITE, 0x92940001, {1, 0, 0}, R::NotPresent, "", "1.0.0"},
        LeafCase{"ConfForThisModel", tags::kCONF, kModelA, {3, 2, 0}, R::Upgrade, "3.1.0", "3.2.0"},
        LeafCase{"ConfBuildIgnoredOnMachineSide",
                 tags::kCONF,
                 kModelA,
                 {3, 1, 4},
                 R::Upgrade,
                 "3.1.0",
                 "3.1.4"},
        LeafCase{"ConfForOtherModel", tags::kCONF, kModelB, {3, 2, 0}, R::NotPresent, "", "3.2.0"},
        // Parts the controller does not version compare as 0.0.0 against 0.0.0.
        LeafCase{"UnversionedPart", tags::kUSER, 0, {7, 7, 7}, R::Equal, "0.0.0", "0.0.0"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

struct NameCase {
    std::uint32_t tag;
    std::uint32_t identifier;
    const char* name;
    const char* identifierText;
};

TEST(CompareComponent, NamesAndIdentifierTexts) {
    // An identifier of 0 gives an empty text; others become eight lower-case hex digits, so 17
    // reads 0x00000011. A light's name follows from its identifier.
    const NameCase cases[] = {
        {tags::kLITE, 0x92C40002, "Light (Coax)", "0x92c40002"},
        {tags::kLITE, 0x92C40083, "Light (Ringlight)", "0x92c40083"},
        {tags::kLITE, 0x92C40005, "Light (Error)", "0x92c40005"},
        {tags::kLITE, 0, "Light (Generic)", ""},
        {tags::kCONF, 17, "--P2-CONF", "0x00000011"},
        {tags::kP1LB, 0, "           ", ""},
        {tags::kPDSP, 0, "P2-ZB", ""},
    };
    for (const auto& c : cases) {
        PackageComponent component;
        component.header = {c.tag, 0, c.identifier, {}};
        CompareComponent(component, Machine());
        EXPECT_EQ(component.name, QString::fromLatin1(c.name)) << c.name;
        EXPECT_EQ(component.identifierText, QString::fromLatin1(c.identifierText)) << c.name;
    }
}

TEST(CompareComponent, LbPackageTakesItsHighestChild) {
    auto loaded = ParsePackage(TypicalPackage().Build());
    ASSERT_TRUE(loaded.package);
    PackageComponent& lb = loaded.package->components.at(0);
    // boot 2.1.5 and application 2.1.7 against 1.2.7 are upgrades, CONF for A too, B absent.
    EXPECT_EQ(CompareComponent(lb, Machine()), R::Upgrade);
    // A container shows no versions of its own, just the result taken from its children.
    EXPECT_TRUE(lb.installedVersion.isEmpty());
    EXPECT_TRUE(lb.packageVersion.isEmpty());
    EXPECT_EQ(lb.comparisonText, "Upgrade");
    EXPECT_TRUE(lb.allow);
    EXPECT_EQ(lb.children[3].result, R::NotPresent);
    EXPECT_FALSE(lb.children[3].allow);

    InstalledVersions newer = Machine();
    newer.lbApplication = {3, 0, 0};
    newer.parameterSetMajor = 4;
    // The children that apply are now older than the machine: 2.1.5 and 2.1.7 against 3.0.0, and
    // 3.2.0 against 4.1.0. The absent CONF does not win over them, so NotPresent ranks below
    // Downgrade. Comparing the same component again replaces the earlier result.
    EXPECT_EQ(CompareComponent(lb, newer), R::Downgrade);

    // Without children there is nothing to take a result from, so the container counts as absent.
    PackageComponent empty;
    empty.header.tag = tags::kP2LB;
    EXPECT_EQ(CompareComponent(empty, Machine()), R::NotPresent);
    EXPECT_FALSE(empty.allow);
}

TEST(OrderComponents, PutsLightsFirstAndTheLbPackageLast) {
    // The two lights stand apart and differ by identifier, so the expected list also shows that
    // they keep their package order.
    auto loaded = ParsePackage(PackageBuilder()
                                   .Add(Container({Leaf(tags::kBOOT, {}, "b")}))
                                   .Add(Leaf(tags::kPLAT, {}, "p"))
                                   .Add(Leaf(tags::kLITE, {}, "l1", 1))
                                   .Add(Leaf(tags::kPDSP, {}, "d"))
                                   .Add(Leaf(tags::kPFPG, {}, "f"))
                                   .Add(Leaf(tags::kLITE, {}, "l2", 2))
                                   .Build());
    ASSERT_TRUE(loaded.package);
    auto& components = loaded.package->components;
    ASSERT_TRUE(OrderComponents(components));
    std::vector<std::pair<std::uint32_t, std::uint32_t>> order;
    for (const auto& c : components) {
        order.emplace_back(c.header.tag, c.header.identifier);
    }
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = {
        {tags::kLITE, 1}, {tags::kLITE, 2}, {tags::kPFPG, 0},
        {tags::kPDSP, 0}, {tags::kPLAT, 0}, {tags::kP2LB, 0}};
    EXPECT_EQ(order, expected);
}

TEST(OrderComponents, RefusesAPartThatBelongsInsideTheLbPackage) {
    // The parser accepts a BOOT at top level; the refusal comes from the ordering step.
    auto loaded = ParsePackage(
        PackageBuilder().Add(Leaf(tags::kPDSP, {}, "d")).Add(Leaf(tags::kBOOT, {}, "b")).Build());
    ASSERT_TRUE(loaded.package);
    auto& components = loaded.package->components;
    EXPECT_FALSE(OrderComponents(components));
    EXPECT_EQ(components[0].header.tag, tags::kPDSP) << "left unchanged";
}

} // namespace
} // namespace velmora::firmware
