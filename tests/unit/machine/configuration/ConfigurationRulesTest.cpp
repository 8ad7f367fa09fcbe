/*
 * Checks the rules behind the configuration views as plain function calls: values go in, and the
 * returned flag, text, icon or parsed number is compared. Many tests keep their cases in a table
 * and loop over it, streaming the row's name, index or input so that a failure points at its row.
 * The platen tests share a fixture that supplies a model without a serial number, and each test
 * copies it before changing anything. No test relies on another having run.
 */
#include "machine/ControlTips.h"
#include "machine/MachineStateText.h"
#include "machine/configuration/ConfigFileRules.h"
#include "machine/configuration/MachineIdentityForm.h"
#include "machine/configuration/PlatenCheck.h"
#include "machine/configuration/VersionText.h"

#include <gtest/gtest.h>

namespace velmora::machine {
namespace {

TEST(MachineIdentityFormTest, FieldLengthsAndSerialRule) {
    struct Case {
        // Filled by position: the serial number comes first and the model type text last, so
        // reordering the form's members would silently change what these rows test.
        MachineIdentityForm form;
        ConfigureMode mode;
        bool accepted;
    };
    // The two sides of the length limit: 15 characters are accepted and 16 refused.
    const QString fifteen(15, QLatin1Char('A'));
    const QString sixteen(16, QLatin1Char('A'));
    // Each of the first three fields is too long in a row of its own. The rows that test the
    // second and third fields carry the serial S1, because an empty serial would already be
    // refused in Permanently mode and hide the length rule. The last two rows hold the same form
    // and differ only in mode: a missing serial is accepted for Temporarily alone.
    const std::vector<Case> cases = {
        {{fifteen, fifteen, fifteen, {}}, ConfigureMode::Permanently, true},
        {{sixteen, {}, {}, {}}, ConfigureMode::Temporarily, false},
        {{QStringLiteral("S1"), sixteen, {}, {}}, ConfigureMode::Permanently, false},
        {{QStringLiteral("S1"), {}, sixteen, {}}, ConfigureMode::Permanently, false},
        {{{}, QStringLiteral("M"), {}, {}}, ConfigureMode::Permanently, false},
        {{{}, QStringLiteral("M"), {}, {}}, ConfigureMode::Temporarily, true},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(IdentityFieldsAcceptable(cases[i].form, cases[i].mode), cases[i].accepted)
            << "case " << i;
    }
}

TEST(MachineIdentityFormTest, ModelTypeIsDecimalDigitsOnly) {
    // Empty text is valid and means model type 0; it is not a parse failure.
    EXPECT_EQ(ParseModelType(QString()), 0U);
    EXPECT_EQ(ParseModelType(QStringLiteral("12")), 12U);
    // The largest unsigned 32-bit value still parses. One more, 4294967296 in the list below, must
    // be refused and not wrap round to 0.
    EXPECT_EQ(ParseModelType(QStringLiteral("4294967295")), 4294967295U);
    // Signs, spaces, points and trailing letters are refused rather than skipped. The last entry
    // lies outside ASCII, which is why the loop converts with fromUtf8.
    for (const char* bad : {"12a", "-1", " 1", "1.0", "4294967296", "\xd9\xa3"}) {
        EXPECT_FALSE(ParseModelType(QString::fromUtf8(bad))) << bad;
    }
}

TEST(MachineStateTextTest, CaptionsByState) {
    EXPECT_EQ(ConfigurationCaption(4), QStringLiteral("Configuration (Machine Found!) : Idle"));
    EXPECT_EQ(ConfigurationCaption(1),
              QStringLiteral("Configuration (Machine Found!) : Unconfigured"));
    // State 0 changes the bracketed part and leaves nothing after the colon, though the trailing
    // space stays.
    EXPECT_EQ(ConfigurationCaption(0),
              QStringLiteral("Configuration (Disconnected from Machine) : "));
    EXPECT_EQ(MachineStateText(6), QStringLiteral("Asleep"));
    // A state number without a text gives an empty string, not a placeholder.
    EXPECT_TRUE(MachineStateText(9).isEmpty());
}

class PlatenCheckTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so a change to this member cannot leak
    // into the next one. The serial number starts unset.
    PlatenFields model_{std::nullopt, QStringLiteral("Platen"), QStringLiteral("PL-300"), 3};
};

// Each greyed platen control says why: no platen, an unreadable identity, the unlock, or (for
// Delete Config File) a serial number that is not 1 to 15 characters.
TEST_F(PlatenCheckTest, GreyedControlsSayWhy) {
    PlatenFields serialSet = model_;
    serialSet.serialNumber = QStringLiteral("PB0042");
    struct Case {
        const char* name;
        // Presence and identity are separate inputs: present with no installed fields means that
        // the platen is there but its identity could not be read.
        bool present;
        std::optional<PlatenFields> installed;
        bool unlocked;
        const char* controlsWhy;
        const char* deleteWhy;
    };
    // The unlock matters once a serial number is set: the same platen goes from greyed to
    // available when unlocked turns true. Without a serial the controls stay available, but
    // deleting is still refused for its own reason.
    const Case cases[] = {
        {"no platen", false, std::nullopt, true, "reports no platen", "reports no platen"},
        {"identity unreadable", true, std::nullopt, true, "could not be read", "could not be read"},
        {"serial set, locked", true, serialSet, false, "engineering unlock", "engineering unlock"},
        {"serial set, unlocked", true, serialSet, true, "", ""},
        {"no serial", true, model_, true, "", "1 to 15 characters"},
    };
    for (const Case& c : cases) {
        const PlatenCheckResult result =
            CheckPlaten(c.present, c.installed, model_, QString(), c.unlocked);
        // Reason and flag must agree: the reason is empty exactly when the control is enabled.
        EXPECT_EQ(result.controlsWhy.isEmpty(), result.controlsEnabled) << c.name;
        EXPECT_EQ(result.deleteWhy.isEmpty(), result.deleteEnabled) << c.name;
        EXPECT_TRUE(result.controlsWhy.contains(QLatin1String(c.controlsWhy))) << c.name;
        EXPECT_TRUE(result.deleteWhy.contains(QLatin1String(c.deleteWhy))) << c.name;
    }
}

// The menu items' reasons: what each kind of item needs, in each state.
TEST(ControlTipsTest, GreyedReasonNamesWhatIsMissing) {
    struct Case {
        Needs needs;
        bool linkUp;
        bool unlocked;
        bool unconfigured;
        const char* why; // empty: available
    };
    // A missing controller is reported first, even when the unlock is already given. An
    // unconfigured machine gets a different reason under Unlock, yet satisfies
    // UnlockOrUnconfigured without any unlock. LaterVersion is refused although link and unlock
    // are both there.
    const Case cases[] = {
        {Needs::Controller, false, true, false, "no controller"},
        {Needs::Controller, true, false, false, ""},
        {Needs::Unlock, false, true, false, "no controller"},
        {Needs::Unlock, true, false, false, "engineering unlock (Ctrl+Alt+P)."},
        {Needs::Unlock, true, false, true, "unconfigured machine takes its model"},
        {Needs::Unlock, true, true, false, ""},
        {Needs::UnlockOrUnconfigured, true, false, false, "reports itself unconfigured"},
        {Needs::UnlockOrUnconfigured, true, false, true, ""},
        {Needs::LaterVersion, true, true, false, "Not available in this version."},
        // Saving the last-read configuration: linkUp is "connected once".
        {Needs::ConnectedOnce, false, true, false, "no configuration has been read"},
        {Needs::ConnectedOnce, true, false, false, ""},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const QString why = GreyedReason(c.needs, c.linkUp, c.unlocked, c.unconfigured);
        // An empty fragment is contained in any text, so this comparison is what proves that the
        // available rows give no reason.
        EXPECT_EQ(why.isEmpty(), QByteArray(c.why).isEmpty()) << "case " << i;
        EXPECT_TRUE(why.contains(QLatin1String(c.why))) << "case " << i;
    }
}

TEST_F(PlatenCheckTest, WithoutPlatenEverythingIsDisabled) {
    // The identities match and the unlock is given, so the absent platen is the only thing that
    // can disable the controls.
    const auto result = CheckPlaten(false, model_, model_, QString(), true);
    EXPECT_FALSE(result.controlsEnabled);
    EXPECT_FALSE(result.deleteEnabled);
}

TEST_F(PlatenCheckTest, TemporaryIdentityMatchesWithoutSerial) {
    // The installed platen has no serial, so the controls need no unlock, and the text passed as
    // the fourth argument comes back as an empty serial field.
    const auto result = CheckPlaten(true, model_, model_, QStringLiteral("typed"), false);
    EXPECT_EQ(result.temporarily, ResultIcon::Success);
    EXPECT_EQ(result.permanently, ResultIcon::Neutral);
    EXPECT_EQ(result.serialField, QString());
    EXPECT_TRUE(result.controlsEnabled);
    EXPECT_FALSE(result.deleteEnabled);
}

TEST_F(PlatenCheckTest, PermanentIdentityShowsSerialAndNeedsUnlock) {
    PlatenFields installed = model_;
    installed.serialNumber = QStringLiteral("P123");
    // Copied after the serial is set, so both sides hold P123 and count as a permanent match.
    PlatenFields edited = installed;
    // Locking changes neither the icons nor the serial shown; only the two enabled flags follow
    // it.
    for (bool unlocked : {false, true}) {
        const auto result = CheckPlaten(true, installed, edited, QString(), unlocked);
        EXPECT_EQ(result.permanently, ResultIcon::Success);
        EXPECT_EQ(result.temporarily, ResultIcon::Neutral);
        EXPECT_EQ(result.serialField, QStringLiteral("P123"));
        EXPECT_EQ(result.controlsEnabled, unlocked);
        EXPECT_EQ(result.deleteEnabled, unlocked);
    }
    // One differing character, P124 against P123, is enough to lose the permanent match.
    edited.serialNumber = QStringLiteral("P124");
    EXPECT_EQ(CheckPlaten(true, installed, edited, QString(), true).permanently,
              ResultIcon::Neutral);
}

TEST(VersionTextTest, LinesPcaNoneAndLightsUpToFirstFailedRead) {
    records::VersionRecord v;
    v.softwareVersionName = QStringLiteral("RE2");
    // The first three parts are joined with dashes and the fourth goes in brackets: 1-2-3 (g1).
    v.lbVersionParts = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                        QStringLiteral("g1")};
    // The last number is printed in lowercase hex, so 0xAB ends the version as ab.
    v.lbFpga = {2, 1, 7, 0xAB};
    // The "no PCA" marker must be printed as 0, not as its raw value, while a real number such as
    // 42 appears unchanged.
    v.lbPca = records::VersionRecord::kNoPca;
    v.zbPca = 42;
    v.platenPresent = false;
    records::LightModuleReply ring;
    ring.present = true;
    ring.lightModel = 0x00120003;
    ring.channelCount = 8;
    ring.lightPca = records::LightModuleReply::kNoPca;
    records::LightModuleReply empty;
    // Slot 0 answers without a light and gets no section, slot 1 is printed as Spi Chan 1, and the
    // missing reply in slot 2 ends the list. Slot 3 holds the same ring but must not appear.
    const std::array<std::optional<records::LightModuleReply>, 4> lights = {empty, ring,
                                                                            std::nullopt, ring};
    const QString text = BuildVersionText(v, {3, 7}, lights);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Software Version Name: RE2\n"
                                               "AM3358 (P2-LB) version 1-2-3 (g1)\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("LB FPGA Version: 2.1.7.ab\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("LB Parameter Set Version: 3.7\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("LB PCA: 0\n\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("ZB PCA: 42\n\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("Platen")));
    // Matching from the heading to the end of the text proves that nothing stands before channel 1
    // or after it. The light model loses its leading zeros (0x00120003 becomes 0x120003), and the
    // channel count is in hex too.
    EXPECT_TRUE(text.endsWith(QStringLiteral("Lights:\n\tSpi Chan 1\n"
                                             "\t\tlightModel     0x120003    Ringlight\n"
                                             "\t\tlightNumberOfChannels    0x8\n"
                                             "\t\tlightGitVersion 0.0.0.0\n"
                                             "\t\tlightPCA       0\n\n")));
}

} // namespace
} // namespace velmora::machine

namespace velmora::machine {
namespace {

TEST(ConfigFileRulesTest, KindIsDecidedByTheEndOfThePathIgnoringCase) {
    struct Case {
        const char* path;
        ConfigFileKind kind;
    };
    // Only the end of the whole path counts: .spiheader followed by .bak is Other, and so is a
    // .txt file inside a folder named a.xml.
    for (const Case& c :
         {Case{"/a/b.configxml", ConfigFileKind::Xml}, Case{"/a/B.CONFIGXML", ConfigFileKind::Xml},
          Case{"/a/plain.xml", ConfigFileKind::Xml}, Case{"/a/c.SpiHeader", ConfigFileKind::Binary},
          Case{"/a/c.spiheader.bak", ConfigFileKind::Other},
          Case{"/a.xml/c.txt", ConfigFileKind::Other}}) {
        EXPECT_EQ(KindOfConfigFile(QLatin1String(c.path)), c.kind) << c.path;
    }
}

TEST(ConfigFileRulesTest, DialogSetupFollowsTheRememberedFile) {
    // With no remembered file the dialog falls back to the XML suffix and first filter and
    // suggests no folder.
    const auto fresh = DialogSetupFor(FileDialogMode::Save, QString());
    EXPECT_EQ(fresh.title, QStringLiteral("Save Configuration File"));
    EXPECT_EQ(fresh.defaultSuffix, QStringLiteral("configxml"));
    EXPECT_EQ(fresh.initialFilter, 0);
    EXPECT_TRUE(fresh.folder.isEmpty());

    // The remembered text is cut at the line break. If the rest were kept, the path would end in x
    // and no longer be recognised as binary, so suffix and filter would be wrong.
    const auto binary =
        DialogSetupFor(FileDialogMode::Save, QStringLiteral("/data/m1.spiheader\r\nx"));
    EXPECT_EQ(binary.folder, QStringLiteral("/data"));
    EXPECT_EQ(binary.fileName, QStringLiteral("m1.spiheader"));
    EXPECT_EQ(binary.defaultSuffix, QStringLiteral("spiheader"));
    EXPECT_EQ(binary.initialFilter, 1);

    // The uppercase .XML still selects the XML filter, but the suffix offered is configxml, not
    // the file's own.
    const auto open = DialogSetupFor(FileDialogMode::Open, QStringLiteral("/d/m.XML"));
    EXPECT_EQ(open.title, QStringLiteral("Open Configuration File"));
    EXPECT_EQ(open.defaultSuffix, QStringLiteral("configxml"));
    EXPECT_EQ(open.initialFilter, 0);
}

} // namespace
} // namespace velmora::machine
