// The .configxml document: its form, reading it back, and what a read may and may not change.
#include "config/ConfigXml.h"

#include "SampleSet.h"
#include "support/TempDir.h"
#include "xml/SAXWriter.h"
#include "xml/XmlReader.h"

#include <QLocale>
#include <clocale>
#include <functional>
#include <gtest/gtest.h>

namespace velmora::config {
namespace {

using test::SampleSet;

// Checks the configuration document in both directions: the text and order of the elements written
// from a ParameterSet, and what a read changes in the set it is given. The small helpers find,
// remove and list child elements so that tests can inspect a document or damage it. DocumentEdits
// builds a document from the sample set, applies one edit and reads it back over a copy of the
// same set, so fields the read leaves alone compare equal. The remaining tests cover section
// masks, rounding, failed reads and a comma-decimal locale.
xmlc::XmlElement* Child(xmlc::XmlElement& parent, const char* name) {
    for (const auto& child : parent.children) {
        if (child->name == QLatin1String(name)) {
            return child.get();
        }
    }
    return nullptr;
}

// Removes each direct child of that name and does nothing if there is none. The elements are
// destroyed, so a pointer Child returned for one of them must not be used afterwards.
void RemoveChild(xmlc::XmlElement& parent, const char* name) {
    std::erase_if(parent.children,
                  [&](const auto& child) { return child->name == QLatin1String(name); });
}

// Keeps document order, so comparing the result checks the order of the elements as well as their
// presence.
QStringList ChildNames(const xmlc::XmlElement& parent) {
    QStringList names;
    for (const auto& child : parent.children) {
        names << child->name;
    }
    return names;
}

TEST(ConfigXmlWriter, DocumentFormAndElementOrder) {
    const xmlc::Document doc = BuildConfigurationDocument(SampleSet(), kAllSections, "1.2.3");
    ASSERT_EQ(doc.size(), 1u);
    xmlc::XmlElement& root = *doc[0];
    EXPECT_EQ(root.name, QStringLiteral("re2-configuration"));
    ASSERT_EQ(root.attributes.size(), 2u);
    EXPECT_EQ(root.attributes[0]->name, QStringLiteral("version"));
    EXPECT_EQ(root.attributes[0]->value, QStringLiteral("1.0"));
    EXPECT_EQ(root.attributes[1]->name, QStringLiteral("xmlns"));
    // The sections have a fixed order, and comparing the whole list also catches an extra or
    // repeated element.
    EXPECT_EQ(ChildNames(root), QStringList({"quorin-version", "sn-model", "x-axis", "y-axis",
                                             "z-axis", "machine", "touch-probe"}));
    EXPECT_EQ(Child(root, "quorin-version")->text, QStringLiteral("1.2.3"));
    EXPECT_EQ(ChildNames(*Child(root, "sn-model")),
              QStringList({"serial-number", "machine-name", "model-name", "model-type", "set-date",
                           "expire-date", "is-engineering-model", "parameter-set-version-major",
                           "parameter-set-version-minor"}));
    // An axis element gathers values from several blocks: vel-kp comes from tuning, me-lead from
    // define and joystick-vel-rapid from accessory. A new field in any of these blocks that is
    // written per axis has to be added to this list.
    EXPECT_EQ(ChildNames(*Child(root, "y-axis")), QStringList({"vel-kp",
                                                               "vel-ki",
                                                               "pos-kp",
                                                               "pos-ki",
                                                               "dff",
                                                               "vff",
                                                               "aff",
                                                               "vel-settle-il",
                                                               "vel-il",
                                                               "pos-settle-il",
                                                               "pos-il",
                                                               "following-err-window",
                                                               "vel-lpf",
                                                               "settle-count-window",
                                                               "settle-cycle-window",
                                                               "pwm-duty-offset",
                                                               "pwm-duty-max",
                                                               "pwm-duty-min",
                                                               "motor-max-speed",
                                                               "amplifier-max-current",
                                                               "traj-vel",
                                                               "traj-acc-dec",
                                                               "traj-jerk",
                                                               "traj-jerk-fast",
                                                               "me-lead",
                                                               "linear-resolution",
                                                               "rotary-resolution",
                                                               "swap-linear-direction",
                                                               "swap-rotary-direction",
                                                               "swap-motor-direction",
                                                               "lin-pos-margin",
                                                               "lin-neg-margin",
                                                               "over-current-time",
                                                               "sync-err-window",
                                                               "homing-vel",
                                                               "joystick-vel-normal",
                                                               "joystick-vel-rapid"}));
    EXPECT_EQ(ChildNames(*Child(root, "machine")), QStringList({"snapshot-capture-delay"}));
    xmlc::XmlElement& probe = *Child(root, "touch-probe");
    EXPECT_EQ(ChildNames(probe), QStringList({"type", "tp20", "tp200"}));
    EXPECT_EQ(ChildNames(*Child(probe, "tp200")),
              QStringList({"debounce-speed-thresh", "debounce-time-fast", "debounce-time-slow"}));
}

TEST(ConfigXmlWriter, TextForms) {
    // Starts from a default set, so swap-motor-direction below shows how an unset flag is written:
    // as 0, not left out.
    ParameterSet set;
    set.tuning[0].fVelKp = 23.938942f;
    // Reals are written with six significant digits. One million needs seven digits before the
    // point, so it switches to exponent form, 1e+06.
    set.define[0].fTrajJerkLimit = 1000000.0f;
    // The largest unsigned 32-bit value. It must come out with its ten digits, which shows that
    // integers do not go through the six-digit form of the reals.
    set.define[0].uiLinearResolution = 4294967295u;
    // Index 2 is the z axis: the value sits in the accessory block but is written inside the
    // z-axis element.
    set.accessory.fJoystickTopSpeedRapid[2] = 12.5f;
    ASSERT_TRUE(SetNameText(set.snModel.serialNumber, u"SN 0042"));
    const xmlc::Document doc = BuildConfigurationDocument(set, kAllSections, "v");
    xmlc::XmlElement& x = *Child(*doc[0], "x-axis");
    EXPECT_EQ(Child(x, "vel-kp")->text, QStringLiteral("23.9389"));
    EXPECT_EQ(Child(x, "traj-jerk")->text, QStringLiteral("1e+06"));
    EXPECT_EQ(Child(x, "linear-resolution")->text, QStringLiteral("4294967295"));
    EXPECT_EQ(Child(x, "swap-motor-direction")->text, QStringLiteral("0"));
    EXPECT_EQ(Child(*Child(*doc[0], "z-axis"), "joystick-vel-rapid")->text, QStringLiteral("12.5"));
    EXPECT_EQ(Child(*Child(*doc[0], "sn-model"), "serial-number")->text, QStringLiteral("SN 0042"));
}

TEST(ConfigXmlWriter, SectionMaskSelectsElements) {
    // The axis bits choose which axis elements appear and the block bits choose what goes into
    // them. The version element is written whatever the mask.
    const xmlc::Document doc =
        BuildConfigurationDocument(SampleSet(), kSectionY | kSectionTuning, "v");
    EXPECT_EQ(ChildNames(*doc[0]), QStringList({"quorin-version", "y-axis"}));
    // Sixteen is the number of elements from vel-kp to pwm-duty-offset in the full list above. The
    // define and accessory values of the axis are left out.
    EXPECT_EQ(Child(*doc[0], "y-axis")->children.size(), 16u);

    // An axis bit without a block bit gives the axis element with nothing in it.
    const xmlc::Document bare = BuildConfigurationDocument(SampleSet(), kSectionZ, "v");
    EXPECT_EQ(ChildNames(*bare[0]), QStringList({"quorin-version", "z-axis"}));
    EXPECT_TRUE(Child(*bare[0], "z-axis")->children.empty());
}

// Reals of the sample set have few digits, so only the serial number changes on the way back.
TEST(ConfigXmlRoundTrip, FileReadsBackIntoTheSameBlocks) {
    velmora::test::TempDir dir;
    const ParameterSet original = SampleSet();
    ASSERT_TRUE(WriteConfiguration(dir.File("a.configxml"), kAllSections, original, "1.0.0"));
    // Starts from the original, so fields the file does not carry stay equal and a difference can
    // come only from what the read stored.
    ParameterSet read = original;
    const ConfigReadResult result =
        ReadConfigurationFile(dir.File("a.configxml"), kAllSections, read);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_TRUE(result.allFound);
    ParameterSet expected = original;
    // The read ends the serial number at its first character and leaves the characters after it,
    // so the expected set changes this one element and not the whole array.
    expected.snModel.serialNumber[0] = u'\0';
    EXPECT_EQ(read, expected);
}

TEST(ConfigXmlRoundTrip, ReadIntoZeroBlocksRestoresEveryFileField) {
    const ParameterSet original = SampleSet();
    // Starts from zero, so a value that matches afterwards must have come from the document. The
    // round trip above could not show this, because its target already held the right values.
    ParameterSet read;
    const auto result = ReadConfiguration(BuildConfigurationDocument(original, kAllSections, "v"),
                                          kAllSections, read);
    ASSERT_TRUE(result.ok);
    for (std::size_t axis = 0; axis < 3; ++axis) {
        AxisDefineParams define = original.define[axis];
        // The carried part is not restored from the document, so it is cleared in the expected
        // block before the comparison.
        define.carried = {};
        define.fPhysAccLimitDeprecated = 0; // not in the file
        EXPECT_EQ(read.define[axis], define) << axis;
        AxisTuningParams tuning = original.tuning[axis];
        tuning.carried = {};
        EXPECT_EQ(read.tuning[axis], tuning) << axis;
    }
    EXPECT_EQ(NameText(read.snModel.machineName), NameText(original.snModel.machineName));
    // The sample's date stands in the document, but the read leaves the zero in place.
    EXPECT_EQ(read.snModel.setDate, 0u); // dates are written for information only
    EXPECT_EQ(read.accessory.sTouchProbeParams.sPrbTP200.fDebounceTimeSlow,
              original.accessory.sTouchProbeParams.sPrbTP200.fDebounceTimeSlow);
}

TEST(ConfigXmlRoundTrip, RealsAreRoundedToSixDigits) {
    ParameterSet set;
    set.tuning[1].fPosKi = 23.938942f;
    const auto doc = BuildConfigurationDocument(set, kAllSections, "v");
    ASSERT_TRUE(ReadConfiguration(doc, kAllSections, set).ok);
    // 23.938942 is written as 23.9389, so the value read back differs from the one that was set. A
    // configuration with longer reals therefore does not survive a save and load bit for bit.
    EXPECT_EQ(set.tuning[1].fPosKi, 23.9389f);
}

// One edit of a freshly written document, and what reading it must give.
struct EditCase {
    // Also becomes the test's name, so it has to be unique and made of letters, digits and
    // underscores.
    const char* label;
    std::function<void(xmlc::XmlElement& root)> edit;
    bool ok;
    // False when an element the read expects is absent, and also in the cases here where the read
    // fails. A read can succeed with this false.
    bool allFound;
    // May be null; then the case compares just the two flags and the error text.
    std::function<void(const ParameterSet& before, const ParameterSet& after)> check;
};

// GoogleTest finds this overload by its name and prints the label for a failed case instead of the
// raw bytes of the struct.
void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.label;
}

class DocumentEdits : public testing::TestWithParam<EditCase> {};

TEST_P(DocumentEdits, ReadGivesTheExpectedResult) {
    const ParameterSet before = SampleSet();
    xmlc::Document doc = BuildConfigurationDocument(before, kAllSections, "v");
    GetParam().edit(*doc[0]);
    // A copy of the set the document was built from, so the checks can tell a field that was kept
    // from one that was overwritten.
    ParameterSet after = before;
    const ConfigReadResult result = ReadConfiguration(doc, kAllSections, after);
    EXPECT_EQ(result.ok, GetParam().ok) << result.error.toStdString();
    EXPECT_EQ(result.allFound, GetParam().allFound);
    // An error text is present exactly when the read fails. Missing elements alone are reported
    // through allFound and give no text.
    EXPECT_EQ(result.error.isEmpty(), result.ok);
    if (GetParam().check) {
        GetParam().check(before, after);
    }
}

// Used as the check of the failing cases: a refused document must leave the whole set as it was,
// not just the field at fault.
void Unchanged(const ParameterSet& before, const ParameterSet& after) {
    EXPECT_EQ(before, after);
}

// Both elements must exist, because the results of Child are dereferenced without a test. It
// reaches one level below a section, so tp200 values need nested Child calls.
void SetText(xmlc::XmlElement& root, const char* section, const char* element, const char* text) {
    Child(*Child(root, section), element)->text = QString::fromLatin1(text);
}

// Each case makes one point about tolerance. A missing machine section still counts as complete,
// while a missing touch-probe section clears allFound without failing the read. The root name must
// match in case, or the read fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, DocumentEdits,
    testing::Values(
        EditCase{"Untouched", [](xmlc::XmlElement&) {}, true, true, nullptr},
        EditCase{"WithoutMachine", [](xmlc::XmlElement& r) { RemoveChild(r, "machine"); }, true,
                 true, nullptr},
        EditCase{"WithoutTouchProbe", [](xmlc::XmlElement& r) { RemoveChild(r, "touch-probe"); },
                 true, false, nullptr},
        EditCase{"RootNameInOtherCase",
                 [](xmlc::XmlElement& r) { r.name = QStringLiteral("RE2-Configuration"); }, false,
                 false, Unchanged},
        EditCase{"WithoutMeLead",
                 [](xmlc::XmlElement& r) {
                     RemoveChild(*Child(r, "y-axis"), "me-lead");
                     // A second edit in another axis shows that the read still applies the
                     // elements it does find.
                     SetText(r, "x-axis", "me-lead", "7.5");
                 },
                 true, false,
                 [](const ParameterSet& before, const ParameterSet& after) {
                     // An absent real keeps the value the set already had; it is not reset to
                     // zero.
                     EXPECT_EQ(after.define[1].fMechanicalLead, before.define[1].fMechanicalLead);
                     EXPECT_EQ(after.define[0].fMechanicalLead, 7.5f);
                 }},
        EditCase{"SwapFlagFiveStoresOne",
                 [](xmlc::XmlElement& r) { SetText(r, "z-axis", "swap-linear-direction", "5"); },
                 true, true,
                 [](const ParameterSet&, const ParameterSet& after) {
                     // Flags are stored as 0 or 1, so the 5 in the document becomes 1 and not a
                     // copy of the number.
                     EXPECT_EQ(after.define[2].bSwapLinearDirection, 1);
                 }},
        EditCase{"PhysicalAccLimitIgnored",
                 [](xmlc::XmlElement& r) {
                     // The writer does not produce this element. The read passes over it without
                     // an error and without clearing allFound.
                     xmlc::AddChild(*Child(r, "x-axis"), "physical-acc-limit", "999");
                 },
                 true, true,
                 [](const ParameterSet& before, const ParameterSet& after) {
                     EXPECT_EQ(after.define[0].fPhysAccLimitDeprecated,
                               before.define[0].fPhysAccLimitDeprecated);
                 }},
        EditCase{"CatalogueStyleSnModel",
                 [](xmlc::XmlElement& r) {
                     // These four elements may be absent without clearing allFound.
                     xmlc::XmlElement& sn = *Child(r, "sn-model");
                     for (const char* name :
                          {"serial-number", "set-date", "expire-date", "is-engineering-model"}) {
                         RemoveChild(sn, name);
                     }
                     // Reversing what is left shows that elements are found by name and not by
                     // position.
                     std::reverse(sn.children.begin(), sn.children.end());
                 },
                 true, true, nullptr},
        EditCase{"ZeroAndMinusOneReals",
                 [](xmlc::XmlElement& r) {
                     // Zero and negative numbers are ordinary values: neither is taken as a
                     // missing element or refused.
                     SetText(r, "x-axis", "vel-kp", "0.0");
                     SetText(r, "x-axis", "vel-ki", "-1");
                 },
                 true, true,
                 [](const ParameterSet&, const ParameterSet& after) {
                     EXPECT_EQ(after.tuning[0].fVelKp, 0.0f);
                     EXPECT_EQ(after.tuning[0].fVelKi, -1.0f);
                 }},
        EditCase{"RepeatedElementLastWins",
                 [](xmlc::XmlElement& r) {
                     // Adds a second element next to the one the writer made, with a different
                     // value, so the result tells which of the two is used.
                     xmlc::AddChild(*Child(r, "machine"), "snapshot-capture-delay", "0.125");
                 },
                 true, true,
                 [](const ParameterSet&, const ParameterSet& after) {
                     EXPECT_EQ(after.accessory.fSnapshotCaptureDelay, 0.125f);
                 }},
        // A bad number late in the document must not leave the values before it applied.
        EditCase{"BadNumberChangesNothing",
                 [](xmlc::XmlElement& r) {
                     // A valid change near the start and a bad number in the document's last
                     // element. The read has to check the whole document before it touches the
                     // caller's set, or vel-kp would already be 1 when it fails.
                     SetText(r, "x-axis", "vel-kp", "1");
                     Child(*Child(*Child(r, "touch-probe"), "tp200"), "debounce-time-slow")->text =
                         QStringLiteral("fast");
                 },
                 false, false, Unchanged},
        EditCase{
            "NameOfSixteenCharactersIsRefused",
            [](xmlc::XmlElement& r) { SetText(r, "sn-model", "model-name", "ABCDEFGHIJKLMNOP"); },
            false, false, Unchanged},
        EditCase{
            "NameOfFifteenCharactersFits",
            [](xmlc::XmlElement& r) { SetText(r, "sn-model", "model-name", "ABCDEFGHIJKLMNO"); },
            true, true,
            [](const ParameterSet&, const ParameterSet& after) {
                // Fifteen characters are taken whole. The case above, with one more, is refused
                // rather than cut short.
                EXPECT_EQ(NameText(after.snModel.modelName), QStringLiteral("ABCDEFGHIJKLMNO"));
            }},
        EditCase{"AbsentNameBecomesEmpty",
                 [](xmlc::XmlElement& r) { RemoveChild(*Child(r, "sn-model"), "machine-name"); },
                 true, false,
                 [](const ParameterSet&, const ParameterSet& after) {
                     // An absent name is emptied, unlike an absent real such as me-lead, which
                     // keeps its old value.
                     EXPECT_TRUE(NameText(after.snModel.machineName).isEmpty());
                 }},
        EditCase{"SerialNumberIsNeverReadBack",
                 [](xmlc::XmlElement& r) { SetText(r, "sn-model", "serial-number", "OTHER"); },
                 true, true,
                 [](const ParameterSet& before, const ParameterSet& after) {
                     // The text OTHER does not reach the set. The first character becomes the
                     // terminator and the second is still the old one, so the number reads as
                     // empty while the rest of the array is untouched.
                     EXPECT_EQ(after.snModel.serialNumber[0], u'\0');
                     EXPECT_EQ(after.snModel.serialNumber[1], before.snModel.serialNumber[1]);
                 }},
        EditCase{"U16VersionKeepsLow16Bits",
                 [](xmlc::XmlElement& r) {
                     SetText(r, "sn-model", "parameter-set-version-major", "70000");
                 },
                 true, true,
                 [](const ParameterSet&, const ParameterSet& after) {
                     // 70000 - 65536 = 4464: a version too large for 16 bits wraps and is not
                     // refused.
                     EXPECT_EQ(after.snModel.parameterSetVersion[0], 4464);
                 }}),
    [](const auto& param) { return std::string(param.param.label); });

TEST(ConfigXmlRead, EmptyRootListFails) {
    ParameterSet set = SampleSet();
    // A document without a root element has to give an error, not an out-of-range access.
    const ConfigReadResult result = ReadConfiguration({}, kAllSections, set);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(set, SampleSet());
}

TEST(ConfigXmlRead, UnrequestedSectionsAreLeftAlone) {
    const ParameterSet source = SampleSet();
    const auto doc = BuildConfigurationDocument(source, kAllSections, "v");
    ParameterSet set;
    // Asks for one axis and one block, although the document holds all sections.
    const ConfigReadResult result = ReadConfiguration(doc, kSectionX | kSectionTuning, set);
    ASSERT_TRUE(result.ok);
    // Completeness is judged against the requested sections, so the ones left out do not clear it.
    EXPECT_TRUE(result.allFound);
    EXPECT_EQ(set.tuning[0].fVelKp, source.tuning[0].fVelKp);
    // The y axis is skipped because its bit is not set, and the x axis define values because the
    // define bit is not set.
    EXPECT_EQ(set.tuning[1].fVelKp, 0.0f);
    EXPECT_EQ(set.define[0].uiPWMDutyMax, 0u);
    EXPECT_EQ(set.snModel, SnModelParams{});
}

TEST(ConfigXmlRead, UnreadableFileReportsWhy) {
    velmora::test::TempDir dir;
    ParameterSet set;
    const ConfigReadResult result =
        ReadConfigurationFile(dir.File("absent.configxml"), kAllSections, set);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.isEmpty());
}

// A desktop in a comma-decimal language must still write and read 23.9389.
TEST(ConfigXmlLocale, CommaDecimalLocaleWritesAndReadsPoints) {
    // Copied into a string because a later setlocale call may overwrite the text the returned
    // pointer refers to.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // A null result means the locale is not installed and the C locale stays as it was. The Qt
    // default is switched either way.
    const bool haveLocale = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ParameterSet set;
    set.tuning[0].fVelKp = 23.938942f;
    // Writing, parsing and reading all run while the German locale is set, so a comma from any of
    // these steps would show in the checks below.
    const QByteArray bytes =
        xmlc::SerializeDocument(BuildConfigurationDocument(set, kAllSections, "v"));
    xmlc::Document doc;
    const bool parsed = xmlc::ParseText(bytes, doc);
    ParameterSet read;
    const ConfigReadResult result = ReadConfiguration(doc, kAllSections, read);
    // Put back before the first ASSERT, which would leave the test early and let later tests run
    // with a comma as decimal sign.
    std::setlocale(LC_ALL, saved.c_str());
    QLocale::setDefault(QLocale::c());
    EXPECT_TRUE(bytes.contains("<vel-kp>23.9389</vel-kp>"));
    ASSERT_TRUE(parsed);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(read.tuning[0].fVelKp, 23.9389f);
    // Comes after the checks, so the Qt half is still tested on such a machine. The skip records
    // that the C library half was not.
    if (!haveLocale) {
        GTEST_SKIP() << "de_DE.UTF-8 is not installed (scripts/bootstrap installs locales-all)";
    }
}

} // namespace
} // namespace velmora::config
