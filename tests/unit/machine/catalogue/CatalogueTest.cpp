/*
 * Pins the catalogue's lookup tables for machine models, platens and lights, and the form of each
 * built-in configuration document. The lookups are asked for exact texts or ids, near misses
 * included, and must give nothing for an unknown one. For the documents, the model list supplies
 * the configuration id, the loader gives the bytes, and a small stream-reader pass reduces them to
 * a few facts to compare. That pass does not use the configuration reader, so the documents are
 * judged independently of it. The tests share no state and can run in any order.
 */
#include "machine/catalogue/LightTables.h"
#include "machine/catalogue/MachineModels.h"
#include "machine/catalogue/PlatenModels.h"

#include <QSet>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace velmora::machine {
namespace {

TEST(MachineModels, ListsTheEighteenModelsInListOrder) {
    const auto models = MachineModels();
    ASSERT_EQ(models.size(), 18u);
    EXPECT_STREQ(models.front().displayName, "TR-11");
    // Together with the first and last entries this pins the order at index 14, so an insertion
    // before it shows up even if the ends are unchanged.
    EXPECT_STREQ(models[14].displayName, "TR-60");
    EXPECT_STREQ(models.back().displayName, "KV-22");
    QSet<int> ids;
    // Both kinds of id go into one set: 18 models with two ids each make 36. A clash inside a
    // model, between models or between the two kinds lowers the count.
    for (const auto& model : models) {
        ids.insert(model.configurationId);
        ids.insert(model.listStringId);
    }
    EXPECT_EQ(ids.size(), 36) << "every list string and configuration id is distinct";
}

TEST(FindBuiltInConfiguration, MatchesNamesExactly) {
    EXPECT_EQ(FindBuiltInConfiguration("TR-11"), 8012);
    EXPECT_EQ(FindBuiltInConfiguration("TR-24"), 8031);
    EXPECT_EQ(FindBuiltInConfiguration("KV-22"), 8018);
    // A near miss must give nothing rather than the closest model: case, a trailing space and an
    // empty name all count as differences.
    EXPECT_EQ(FindBuiltInConfiguration("None"), std::nullopt);
    EXPECT_EQ(FindBuiltInConfiguration("tr-11"), std::nullopt);
    EXPECT_EQ(FindBuiltInConfiguration("Tr-11"), std::nullopt);
    EXPECT_EQ(FindBuiltInConfiguration("TR-11 "), std::nullopt);
    EXPECT_EQ(FindBuiltInConfiguration(""), std::nullopt);
}

TEST(LoadBuiltInConfiguration, UnknownIdGivesNothing) {
    EXPECT_EQ(LoadBuiltInConfiguration(8020), std::nullopt) << "a list string id is no document";
    EXPECT_EQ(LoadBuiltInConfiguration(0), std::nullopt);
}

// What a document says about itself, read with a plain stream reader.
struct DocumentFacts {
    QString root;
    QString modelName;
    QString modelType;
    // One entry for each section whose name ends in -axis, in document order: the number of its
    // direct child elements.
    std::vector<int> axisChildren;
    bool hasRetiredElement = false;
    bool wellFormed = false;
};

// Walks the document once, with depth as the number of open elements: 1 is the root, 2 a section,
// 3 an item in a section. Deeper elements change the depth but are not counted as items. On
// malformed input it returns what it had gathered up to the error, with wellFormed false.
DocumentFacts Inspect(const QByteArray& document) {
    DocumentFacts facts;
    QXmlStreamReader xml(document);
    int depth = 0;
    int children = 0;
    QString section;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const QString name = xml.name().toString();
            if (depth == 1) {
                facts.root = name;
            } else if (depth == 2) {
                section = name;
                children = 0;
            } else if (depth == 3) {
                // Counted before the text is read, so items whose text is taken below are included
                // too.
                ++children;
                if (section == "sn-model" && name == "model-name") {
                    facts.modelName = xml.readElementText();
                    // readElementText consumes the end tag, so the EndElement branch never sees
                    // it. Without this step depth would stay one too high and the section's later
                    // items would be missed.
                    --depth;
                } else if (section == "sn-model" && name == "model-type") {
                    facts.modelType = xml.readElementText();
                    --depth;
                } else if (name == "physical-acc-limit") {
                    facts.hasRetiredElement = true;
                }
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // Depth still includes the element being closed, so 2 means a section is ending and
            // its count is complete.
            if (depth == 2 && section.endsWith("-axis")) {
                facts.axisChildren.push_back(children);
            }
            --depth;
        }
    }
    // The loop also ends at a parse error, because atEnd is then true; hasError tells that from a
    // normal end.
    facts.wellFormed = !xml.hasError();
    return facts;
}

class BuiltInConfiguration : public ::testing::TestWithParam<MachineModel> {};

TEST_P(BuiltInConfiguration, IsACompleteDocumentForItsModel) {
    const MachineModel& model = GetParam();
    const auto document = LoadBuiltInConfiguration(model.configurationId);
    ASSERT_TRUE(document);
    EXPECT_GE(document->size(), 5000);
    EXPECT_LE(document->size(), 6144);
    EXPECT_TRUE(document->startsWith(
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"));
    // Each CR LF contains one LF, so the two counts agree only if no LF stands alone.
    EXPECT_EQ(document->count("\n"), document->count("\r\n")) << "CR LF line ends only";

    const DocumentFacts facts = Inspect(*document);
    EXPECT_TRUE(facts.wellFormed);
    EXPECT_EQ(facts.root, "re2-configuration");
    EXPECT_EQ(facts.modelName, QLatin1String(model.displayName));
    EXPECT_FALSE(facts.modelType.isEmpty());
    // The flag is set by a single retired element anywhere among the items, yet all three axes
    // must then have 38 children. An element present in just one axis would give 38, 37, 37 and
    // fail.
    const int perAxis = facts.hasRetiredElement ? 38 : 37;
    EXPECT_EQ(facts.axisChildren, (std::vector<int>{perAxis, perAxis, perAxis}));
}

INSTANTIATE_TEST_SUITE_P(Models, BuiltInConfiguration, ::testing::ValuesIn(MachineModels()),
                         [](const auto& testCase) {
                             // Dashes are not allowed in GoogleTest parameter names, so TR-24 runs
                             // as TR24.
                             std::string name = testCase.param.displayName;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

// Looks across all documents, which the per-model test cannot: no two share a model type, and the
// retired element occurs in some but not all. That way both child counts, 37 and 38, are
// exercised.
TEST(BuiltInConfiguration, ModelTypesAreDistinctAndOlderFamiliesCarryTheRetiredElement) {
    QSet<QString> types;
    int older = 0;
    for (const auto& model : MachineModels()) {
        const DocumentFacts facts = Inspect(*LoadBuiltInConfiguration(model.configurationId));
        types.insert(facts.modelType);
        older += facts.hasRetiredElement ? 1 : 0;
    }
    EXPECT_EQ(types.size(), 18);
    EXPECT_GT(older, 0);
    EXPECT_LT(older, 18);
}

TEST(PlatenRecordFor, GivesTheIdentityOfAListedPlaten) {
    const auto a = PlatenRecordFor("PB-A");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->deviceName, "Platen");
    EXPECT_EQ(a->modelName, "PB-A Platen");
    EXPECT_EQ(a->modelCode, 0x00A1);
    const auto b = PlatenRecordFor("PB-B");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->modelCode, 0x00B1);
    EXPECT_FALSE(PlatenRecordFor("None"));
    EXPECT_FALSE(PlatenRecordFor("pb-a"));
    EXPECT_FALSE(PlatenRecordFor("A1")) << "keys are not list texts";
}

// The map is asked by short key and answers with a list string id, while PlatenRecordFor takes the
// list text. Neither accepts the other's form: A1 is found here and refused there, PB-A the
// reverse.
TEST(PlatenModelMap, MapsKeysToListStrings) {
    const PlatenModelMap map;
    EXPECT_EQ(map.Find("A1"), 8038);
    EXPECT_EQ(map.Find("B1"), 8039);
    EXPECT_EQ(map.Find("a1"), std::nullopt);
    EXPECT_EQ(map.Find("PB-A"), std::nullopt);
}

struct LightCase {
    std::uint16_t uniqueId;
    bool current;
    bool earlier;
    LightColour colour;
    // Camera type numbers as CameraTypeName takes them, with 0 in the unused trailing places.
    std::array<std::uint8_t, 3> cameras;
};

TEST(LightTables, KnowEachLightInItsGeneration) {
    const LightCase cases[] = {
        {0x9294, true, false, LightColour::Red, {1, 0, 0}},
        {0x92C8, true, false, LightColour::White, {2, 0, 0}},
        {0x9283, true, false, LightColour::Unspecified, {1, 2, 0}},
        {0x9094, false, true, LightColour::Unspecified, {1, 2, 0}},
        {0x9148, false, true, LightColour::Green, {1, 0, 0}},
        {0x1234, false, false, LightColour::Unspecified, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        const LightEntry* current = FindLight(CurrentGenerationLights(), c.uniqueId);
        const LightEntry* earlier = FindLight(EarlierGenerationLights(), c.uniqueId);
        EXPECT_EQ(current != nullptr, c.current) << std::hex << c.uniqueId;
        EXPECT_EQ(earlier != nullptr, c.earlier) << std::hex << c.uniqueId;
        // Colour and cameras are compared only when a table knows the light. For 0x1234 both
        // lookups give null, so the values in its row are never looked at.
        if (const LightEntry* entry = current != nullptr ? current : earlier) {
            EXPECT_EQ(entry->colour, c.colour) << std::hex << c.uniqueId;
            EXPECT_EQ(entry->cameraTypes, c.cameras) << std::hex << c.uniqueId;
        }
    }
    // The cases name five known lights; the sizes catch an entry added to or lost from the rest.
    EXPECT_EQ(CurrentGenerationLights().size(), 7u);
    EXPECT_EQ(EarlierGenerationLights().size(), 4u);
}

TEST(LightTables, NameTheCameraTypes) {
    EXPECT_EQ(CameraTypeName(1), "DMK 33UX265");
    EXPECT_EQ(CameraTypeName(2), "DFK 33UX265");
    // Numbers without a camera, the filler 0 included, give an empty name rather than a failure.
    EXPECT_EQ(CameraTypeName(0), "");
    EXPECT_EQ(CameraTypeName(3), "");
}

} // namespace
} // namespace velmora::machine
