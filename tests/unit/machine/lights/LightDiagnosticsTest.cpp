/*
 * Checks how four SPI light channels are judged. CheckLights takes one optional module reply per
 * channel and the camera names, and reports the problems and class match of each channel, plus a
 * camera type and two texts for the passing and failing lights. Channel 0 expects a ringlight, 1 a
 * coax light, 2 no module and 3 a profile light. RunLightDiagnostics first reads the replies
 * through the command port and treats a refused read as an absent module.
 */
#include "machine/lights/LightDiagnostics.h"

#include "machine/RecordingCommandPort.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace velmora::machine {
namespace {

using Modules = std::array<std::optional<records::LightModuleReply>, 4>;
using Problems = std::array<QStringList, 4>;

// Class values as they sit in the low seven bits of lightModel; a higher value, such as 5 or 127
// below, is reported as an invalid class.
constexpr std::uint8_t kGeneric = 0;
constexpr std::uint8_t kProfile = 1;
constexpr std::uint8_t kCoax = 2;
constexpr std::uint8_t kRing = 3;

// A released module (bit 7 set) of variant 1 unless told otherwise.
records::LightModuleReply Light(std::uint16_t uniqueId, std::uint8_t lightClass,
                                bool prototype = false, std::uint8_t variant = 1) {
    records::LightModuleReply m;
    m.present = true;
    // Packs the unique ID into the top 16 bits, the variant into bits 8 to 15 and the class into
    // the low bits, with bit 7 cleared for a prototype. Light(0x9294, kRing) gives 0x92940183. The
    // ID is widened first because a uint16_t would be promoted to int, and 0x9294 shifted by 16
    // does not fit a signed 32-bit value.
    m.lightModel = (std::uint32_t{uniqueId} << 16) | (std::uint32_t{variant} << 8) |
                   (prototype ? 0U : 0x80U) | lightClass;
    m.channelCount = 8;
    return m;
}

// A default reply stands for a read that worked but found nothing, as opposed to std::nullopt for
// a read that failed.
records::LightModuleReply NoModule() {
    return {};
}

const QString kNotPhase2 = QStringLiteral("Not phase 2 light");
const QString kWrongPort = QStringLiteral("Light is in the incorrect port");
const QString kMissing = QStringLiteral("Expected Light is missing");
const QString kInconsistent = QStringLiteral("Light color is inconsistent");
const QString kCamera = QStringLiteral("Light color is incompatible with camera type");
const QString kInvalid = QStringLiteral("Invalid class identifier");
const QString kDmk = QStringLiteral("DMK 33UX265"); // camera type 1
const QString kDfk = QStringLiteral("DFK 33UX265"); // camera type 2

// Current generation: 0x9294 red (camera 1), 0x9298 white (camera 2), 0x9243 unspecified
// (1, 2); earlier: 0x9190 green (1), 0x9094 unspecified (1, 2).
struct DiagnosticsCase {
    const char* name;
    Modules modules;
    QStringList cameras;
    // QStringList compares in order, so the sequence is part of the expectation: the generation
    // problem comes before a wrong port, a missing light or a colour problem, and colour before
    // camera.
    Problems problems;
    // Independent of the problems: an absent ringlight gives false without a problem, while an
    // unlisted ring-class module on channel 0 gives true and is still not phase 2.
    std::array<bool, 4> classMatches;
    // 1 when the DMK name is found without the DFK one, 2 for the reverse, and 0 for neither or
    // both; a name that differs in case or by a trailing space is not found. With 0 no light is
    // rejected for its camera.
    std::uint8_t cameraType;
};

TEST(LightDiagnosticsTest, ChecksPortsGenerationsColoursAndCameras) {
    // One definite colour may sit beside unspecified ones, but two different ones mark the known
    // lights on all channels. In the two-colour row 0x9294 is red and 0x9298 white, so the
    // unspecified profile light 0x9283 is marked inconsistent too. In the earlier-light row the
    // DFK camera makes type 2; red 0x9294 and green 0x9190 accept type 1 and get the camera
    // problem, while 0x9094 accepts both and does not.
    const DiagnosticsCase cases[] = {
        {"the usual set passes",
         {Light(0x9294, kRing), Light(0x9243, kCoax), NoModule(), Light(0x9283, kProfile)},
         {kDmk},
         {},
         {true, true, true, true},
         1},
        {"a missing ringlight is no failure, a missing coax light is",
         {NoModule(), NoModule(), NoModule(), Light(0x9283, kProfile)},
         {},
         {QStringList{}, QStringList{kMissing}, QStringList{}, QStringList{}},
         {false, false, true, true},
         0},
        {"failed reads count as no module",
         {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
         {},
         {QStringList{}, QStringList{kMissing}, QStringList{}, QStringList{kMissing}},
         {false, false, true, false},
         0},
        {"a known light on the wrong channel",
         {Light(0x9243, kCoax), NoModule(), NoModule(), Light(0x9283, kProfile)},
         {},
         {QStringList{kWrongPort}, QStringList{kMissing}, QStringList{}, QStringList{}},
         {false, false, true, true},
         0},
        {"a module on the channel that should be empty",
         {NoModule(), Light(0x9243, kCoax), Light(0x1111, kGeneric), Light(0x9283, kProfile)},
         {},
         {QStringList{}, QStringList{}, QStringList{kNotPhase2, kMissing}, QStringList{}},
         {false, true, false, true},
         0},
        {"two colours: every known light is inconsistent",
         {Light(0x9294, kRing), Light(0x9298, kCoax), NoModule(), Light(0x9283, kProfile)},
         {},
         {QStringList{kInconsistent}, QStringList{kInconsistent}, QStringList{},
          QStringList{kInconsistent}},
         {true, true, true, true},
         0},
        {"an earlier light takes part in the colour and camera checks",
         {Light(0x9294, kRing), Light(0x9190, kCoax), NoModule(), Light(0x9094, kProfile)},
         {kDfk},
         {QStringList{kInconsistent, kCamera}, QStringList{kNotPhase2, kInconsistent, kCamera},
          QStringList{}, QStringList{kNotPhase2, kInconsistent}},
         {true, true, true, true},
         2},
        {"an earlier light on the wrong channel is in the incorrect port",
         {NoModule(), Light(0x9094, kProfile), NoModule(), Light(0x9283, kProfile)},
         {},
         {QStringList{}, QStringList{kNotPhase2, kWrongPort}, QStringList{}, QStringList{}},
         {false, false, true, true},
         0},
        {"an unknown light where its class is expected only is not phase 2",
         {Light(0x2103, kRing), NoModule(), NoModule(), NoModule()},
         {},
         {QStringList{kNotPhase2}, QStringList{kMissing}, QStringList{}, QStringList{kMissing}},
         {true, false, true, false},
         0},
        {"an unknown light of another class on a channel that may be empty",
         {Light(0x2103, kCoax), Light(0x9243, kCoax), NoModule(), Light(0x9283, kProfile)},
         {},
         {QStringList{kNotPhase2}, QStringList{}, QStringList{}, QStringList{}},
         {false, true, true, true},
         0},
        {"a camera of the other type",
         {Light(0x9294, kRing), Light(0x9243, kCoax), NoModule(), Light(0x9283, kProfile)},
         {kDfk, QStringLiteral("Integrated Webcam")},
         {QStringList{kCamera}, QStringList{}, QStringList{}, QStringList{}},
         {true, true, true, true},
         2},
        {"one camera of each type makes type 0, which every entry accepts",
         {Light(0x9294, kRing), Light(0x9243, kCoax), NoModule(), Light(0x9283, kProfile)},
         {kDmk, kDfk},
         {},
         {true, true, true, true},
         0},
        {"camera names match exactly",
         {Light(0x9298, kRing), Light(0x9243, kCoax), NoModule(), Light(0x9283, kProfile)},
         {QStringLiteral("dmk 33ux265"), QStringLiteral("DMK 33UX265 ")},
         {},
         {true, true, true, true},
         0},
        {"a class above 3 stops the decoding",
         {Light(0x9294, 5), Light(0x9243, kCoax), NoModule(), Light(0x9283, kProfile)},
         {kDmk},
         {QStringList{kInvalid}, QStringList{}, QStringList{}, QStringList{}},
         {false, true, true, true},
         1},
    };
    for (const DiagnosticsCase& c : cases) {
        const LightDiagnosticsReport report = CheckLights(c.modules, c.cameras);
        EXPECT_EQ(report.cameraType, c.cameraType) << c.name;
        for (std::size_t s = 0; s < 4; ++s) {
            EXPECT_EQ(report.channels[s].problems, c.problems[s]) << c.name << ", SPI " << s;
            EXPECT_EQ(report.channels[s].classMatches, c.classMatches[s])
                << c.name << ", SPI " << s;
        }
    }
}

TEST(LightDiagnosticsTest, WritesThePassingAndFailingLights) {
    // Channel 0 is a prototype with variant 0x2A, so its lightModel is 0x92942A03 and the text
    // must show that variant and Yes. Channel 1 holds an earlier profile light where coax is
    // expected, which earns two problems. The empty channel 2 is as expected and appears in
    // neither text.
    const Modules modules = {Light(0x9294, kRing, true, 0x2A), Light(0x9094, kProfile), NoModule(),
                             Light(0x9283, kProfile)};
    const LightDiagnosticsReport report = CheckLights(modules, {});
    EXPECT_EQ(report.passing, QStringLiteral("SPI Channel: 0\r\n"
                                             " Ringlight\r\n"
                                             "\tUnique ID:      0x9294\r\n"
                                             "\tClass ID:       0x03\r\n"
                                             "\tColor:          Red\r\n"
                                             "\tVariant:        0x2A\r\n"
                                             "\tEng. Prototype: Yes\r\n"
                                             "\r\n"
                                             "SPI Channel: 3\r\n"
                                             " Profile\r\n"
                                             "\tUnique ID:      0x9283\r\n"
                                             "\tClass ID:       0x01\r\n"
                                             "\tColor:          Unspecified\r\n"
                                             "\tVariant:        0x01\r\n"
                                             "\tEng. Prototype: No\r\n"
                                             "\r\n"));
    // A class mismatch replaces the single name line with an Expected and Found pair; the problems
    // follow the module's details, one per line.
    EXPECT_EQ(report.failing, QStringLiteral("SPI Channel: 1\r\n"
                                             "Expected: Coax, Found: Profile\r\n"
                                             "\tUnique ID:      0x9094\r\n"
                                             "\tClass ID:       0x01\r\n"
                                             "\tColor:          Unspecified\r\n"
                                             "\tVariant:        0x01\r\n"
                                             "\tEng. Prototype: No\r\n"
                                             "  --Not phase 2 light\r\n"
                                             "  --Light is in the incorrect port\r\n"
                                             "\r\n"));
}

TEST(LightDiagnosticsTest, AChannelWithoutAModuleIsDescribedByItsClassAlone) {
    const LightDiagnosticsReport report =
        CheckLights({NoModule(), NoModule(), Light(0x5555, 0x7F), NoModule()}, {});
    // Channel 2 holds a module of class 127: it matches the empty channel's class, but fails.
    EXPECT_EQ(report.failing, QStringLiteral("SPI Channel: 1\r\n"
                                             "Expected: Coax, Found: Unknown\r\n"
                                             "  --Expected Light is missing\r\n"
                                             "\r\n"
                                             "SPI Channel: 2\r\n"
                                             " Unknown\r\n"
                                             "  --Invalid class identifier\r\n"
                                             "\r\n"
                                             "SPI Channel: 3\r\n"
                                             "Expected: Profile, Found: Unknown\r\n"
                                             "  --Expected Light is missing\r\n"
                                             "\r\n"));
    EXPECT_TRUE(report.passing.isEmpty());
}

TEST(LightDiagnosticsTest, ReadsTheFourChannelsThroughThePort) {
    test::RecordingCommandPort port;
    port.lights[0] = Light(0x9294, kRing);
    port.lights[1] = Light(0x9243, kCoax);
    port.lights[3] = Light(0x9283, kProfile);
    // Channel 1 holds a fitting coax light, but its read is refused, so that light must not reach
    // the report.
    port.refused = {"light 1"};
    const LightDiagnosticsReport report = RunLightDiagnostics(port, {kDmk});
    // The refusal on channel 1 does not stop the reads of 2 and 3. The outer parentheses keep the
    // commas of the braced list from splitting the macro arguments.
    EXPECT_EQ(port.calls, (std::vector<std::string>{"light 0", "light 1", "light 2", "light 3"}));
    EXPECT_EQ(report.channels[0].known, FindLight(CurrentGenerationLights(), 0x9294));
    EXPECT_EQ(report.channels[1].lightClass, kNoLightClass); // refused: no module
    EXPECT_EQ(report.channels[1].problems, QStringList{kMissing});
    EXPECT_EQ(report.channels[3].colour, LightColour::Unspecified);
}

} // namespace
} // namespace velmora::machine
