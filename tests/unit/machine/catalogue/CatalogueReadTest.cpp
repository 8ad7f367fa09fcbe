// Every built-in configuration goes through the real .configxml reader: it must read completely
// into the four blocks and survive a write and read back unchanged.
#include "config/ConfigXml.h"
#include "machine/catalogue/MachineModels.h"
#include "xml/SAXWriter.h"
#include "xml/XmlReader.h"

#include <gtest/gtest.h>

namespace velmora::machine {
namespace {

using config::kAllSections;
using config::ParameterSet;

// Runs each test once per listed machine model. Both tests go through the one Read helper, so a
// document from the catalogue and one just written are judged by the same rules.
class CatalogueDocument : public ::testing::TestWithParam<MachineModel> {
protected:
    // Parses the text to elements, then fills a ParameterSet from them. Bad XML or a refused
    // configuration is recorded as a failure and gives nothing back, which callers must test
    // before dereferencing. A document that merely lacks items fails the allFound check but still
    // returns its set, so later checks can report more.
    static std::optional<ParameterSet> Read(const QByteArray& document) {
        xmlc::Document roots;
        QString error;
        if (!xmlc::ParseText(document, roots, &error)) {
            ADD_FAILURE() << error.toStdString();
            return std::nullopt;
        }
        ParameterSet set;
        const auto result = config::ReadConfiguration(roots, kAllSections, set);
        EXPECT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_TRUE(result.allFound);
        return result.ok ? std::optional(set) : std::nullopt;
    }
};

TEST_P(CatalogueDocument, ReadsCompletelyIntoFourBlocks) {
    const MachineModel& model = GetParam();
    const auto set = Read(*LoadBuiltInConfiguration(model.configurationId));
    ASSERT_TRUE(set);
    EXPECT_EQ(config::NameText(set->snModel.modelName), QLatin1String(model.displayName));
    EXPECT_FALSE(config::NameText(set->snModel.machineName).isEmpty());
    EXPECT_NE(set->snModel.modelType, 0u);
    EXPECT_NE(set->snModel.parameterSetVersion[0], 0u);
    for (std::size_t axis = 0; axis < 3; ++axis) {
        EXPECT_GT(set->define[axis].uiLinearResolution, 0u) << axis;
        EXPECT_GT(set->define[axis].fMechanicalLead, 0.0f) << axis;
        // Has to stay zero for documents with the retired element and for those without it.
        EXPECT_EQ(set->define[axis].fPhysAccLimitDeprecated, 0.0f) << "retired element ignored";
        EXPECT_GT(set->tuning[axis].fVelKp, 0.0f) << axis;
        EXPECT_GT(set->tuning[axis].uiLPFFreq, 0u) << axis;
        EXPECT_GT(set->accessory.fJoystickTopSpeedRapid[axis],
                  set->accessory.fJoystickTopSpeedNormal[axis]);
    }
    EXPECT_NE(set->accessory.sTouchProbeParams.u32Type, 0u);
    EXPECT_GT(set->accessory.sTouchProbeParams.sPrbTP200.fDebounceTimeSlow, 0.0f);
}

TEST_P(CatalogueDocument, RoundTripsThroughTheWriter) {
    const auto set = Read(*LoadBuiltInConfiguration(GetParam().configurationId));
    ASSERT_TRUE(set);
    const QByteArray written = xmlc::SerializeDocument(
        config::BuildConfigurationDocument(*set, kAllSections, QStringLiteral("0.1.0")));
    const auto again = Read(written);
    ASSERT_TRUE(again);
    // Compares the parsed values, not the bytes, so layout differences between the catalogue
    // document and the writer's output do not count.
    EXPECT_TRUE(*again == *set);
}

INSTANTIATE_TEST_SUITE_P(Models, CatalogueDocument, ::testing::ValuesIn(MachineModels()),
                         [](const auto& testCase) {
                             // GoogleTest allows only letters, digits and underscores in a
                             // parameter name, so the dash goes: TR-11 becomes TR11. Names must
                             // stay distinct after that.
                             std::string name = testCase.param.displayName;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

} // namespace
} // namespace velmora::machine
