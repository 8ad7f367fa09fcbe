/*
 * Checks the bytes that SerializeComponent produces for a component. SetUp parses the typical
 * package and runs CompareComponent on its top-level components first, because serialization
 * depends on the result and allow flag that the comparison leaves in them. The tests then change
 * flags where needed and hold the stream against the original package bytes.
 */
#include "firmware/ComponentStream.h"

#include "PackageFixtures.h"
#include "firmware/ComponentComparison.h"

#include <gtest/gtest.h>

namespace velmora::firmware {
namespace {

using namespace test;

class ComponentStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto loaded = ParsePackage(TypicalPackage().Build());
        // A fatal failure in SetUp keeps gtest from running the test body, so the tests can index
        // package_ directly.
        ASSERT_TRUE(loaded.package) << loaded.error.toStdString();
        package_ = std::move(*loaded.package);
        installed_.lbApplication = {1, 0, 0};
        installed_.modelType = kModelA;
        installed_.lights[1] = {true, kCoaxLight, {1, 0, 0}};
        for (auto& component : package_.components) {
            CompareComponent(component, installed_);
        }
    }

    QByteArray Original(const PackageComponent& c) const {
        // headerOffset counts from the start of the package for nested children too, so one slice
        // serves both levels.
        return package_.bytes.mid(static_cast<qsizetype>(c.headerOffset),
                                  static_cast<qsizetype>(kComponentHeaderSize + c.header.length));
    }

    Package package_;
    InstalledVersions installed_;
};

TEST_F(ComponentStreamTest, LeafIsSentAsItStandsInThePackage) {
    PackageComponent& light = package_.components.at(2);
    EXPECT_EQ(SerializeComponent(package_, light), Original(light));
}

TEST_F(ComponentStreamTest, ConfForAnotherModelIsLeftOutOfTheLbStream) {
    PackageComponent& lb = package_.components.at(0);
    const QByteArray stream = SerializeComponent(package_, lb);
    const QByteArray expectedChildren =
        Original(lb.children[0]) + Original(lb.children[1]) + Original(lb.children[2]);
    // The container's header gets the shortened length: 30 + 31 + 30 = 91 bytes of children
    // instead of 121. Its tag, identifier and version are kept as they stand.
    ASSERT_EQ(stream.size(), 20 + expectedChildren.size());
    EXPECT_EQ(stream.left(4), Original(lb).left(4));
    EXPECT_EQ(GetU32(stream, 4), static_cast<std::uint32_t>(expectedChildren.size()));
    EXPECT_EQ(stream.mid(8, 12), Original(lb).mid(8, 12));
    EXPECT_EQ(stream.mid(20), expectedChildren);
}

TEST_F(ComponentStreamTest, ChildrenFollowTheContainersAllowFlag) {
    PackageComponent& lb = package_.components.at(0);
    lb.children[0].allow = false;
    // A child's own flag is not consulted when its container is sent.
    EXPECT_TRUE(SerializeComponent(package_, lb).contains("boot-image"));
    lb.allow = false;
    EXPECT_TRUE(SerializeComponent(package_, lb).isEmpty());
}

TEST_F(ComponentStreamTest, AbsentPartSendsNothingEvenIfAllowed) {
    PackageComponent& dsp = package_.components.at(1); // no ZB board on this machine
    ASSERT_EQ(dsp.result, ComparisonResult::NotPresent);
    dsp.allow = true;
    EXPECT_TRUE(SerializeComponent(package_, dsp).isEmpty());
}

} // namespace
} // namespace velmora::firmware
