/*
 * Drives the configuration screen's presenter without a window or a controller. Each test feeds it
 * events such as a connection, a status, poll replies or a button press, then reads the resulting
 * screen state and the commands noted by a recording port. The port's canned replies, the
 * parameter store, the access gate and the E-Stop warning are shared with the presenter by the
 * fixture, so a test changes these first and acts afterwards. Call lists are compared in order,
 * which makes the sequence of commands part of what is tested. Identity field texts are handed
 * over once, so taking them also clears them for the next check.
 */
#include "machine/configuration/ConfigurationPresenter.h"

#include "config/ParameterStore.h"
#include "link/MachineStatus.h"
#include "machine/RecordingCommandPort.h"
#include "machine/RecordingWarningWindow.h"
#include "machine/access/AccessGate.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace velmora::machine {
namespace {

using Calls = std::vector<std::string>;

records::LightModuleReply Light(bool present) {
    records::LightModuleReply light;
    light.present = present;
    return light;
}

// Starts each test disconnected and locked, with a default version record and light modules
// present on channels 0 and 1 but not on 2 and 3. Tests of the version text rely on that split.
class ConfigurationPresenterTest : public ::testing::Test {
protected:
    ConfigurationPresenterTest() {
        port_.versions = records::VersionRecord{};
        for (std::uint8_t channel = 0; channel < 4; ++channel) {
            port_.lights[channel] = Light(channel < 2);
        }
        presenter_.SetUp();
    }

    // Drops the commands and identity texts the connection itself caused, so a test sees only what
    // its own action adds. A test about the connection calls OnConnected directly instead.
    void Connect() {
        presenter_.OnConnected();
        port_.calls.clear();
        (void)presenter_.TakeIdentityFields();
    }
    void Unlock() { access_.SubmitEngineeringPassword(QStringLiteral("yes")); }
    // The pendant word 0x8000 makes the pendant byte count as known. The indicator test replaces
    // it with 0 to get a status without pendant data.
    link::MachineStatus Status(std::uint8_t state, std::uint8_t pendant = 0) {
        link::MachineStatus status;
        status.machineState = state;
        status.pendantEStop = pendant;
        status.pendantWord = 0x8000;
        return status;
    }

    test::RecordingCommandPort port_;
    config::ParameterStore store_;
    // The first check accepts the one password Unlock submits; the second refuses everything.
    AccessGate access_{[](const QString& typed) { return typed == QStringLiteral("yes"); },
                       [](const QString&) { return false; }};
    test::RecordingWarningWindow window_;
    EStopWarning warning_{window_};
    // Declared last because it is built from the four objects above: they exist before it and are
    // destroyed after it.
    ConfigurationPresenter presenter_{port_, store_, access_, warning_};
};

TEST_F(ConfigurationPresenterTest, ConnectionReadsLightsVersionsAndPlatenThenPolls) {
    EXPECT_EQ(presenter_.Screen().linkText, QStringLiteral("Disconnected from Machine"));
    EXPECT_FALSE(presenter_.Screen().pollingWanted);
    presenter_.OnConnected();
    // All four channels are asked, present or not, before the versions. The second versions read
    // matches the platen check, which starts with one; with the default record no platen read
    // follows.
    EXPECT_EQ(port_.calls,
              (Calls{"light 0", "light 1", "light 2", "light 3", "versions", "versions"}));
    const ConfigurationScreen& screen = presenter_.Screen();
    EXPECT_TRUE(screen.linkUp);
    EXPECT_EQ(screen.linkText, QStringLiteral("Connected to Machine"));
    EXPECT_TRUE(screen.pollingWanted);
    EXPECT_TRUE(screen.versionText.contains(QStringLiteral("\tSpi Chan 1\n")));
    EXPECT_FALSE(screen.versionText.contains(QStringLiteral("\tSpi Chan 2\n")));

    presenter_.OnDisconnected();
    EXPECT_FALSE(presenter_.Screen().pollingWanted);
    EXPECT_EQ(presenter_.Screen().linkText, QStringLiteral("Disconnected from Machine"));
    EXPECT_TRUE(presenter_.Screen().caption.contains(QStringLiteral("Disconnected from Machine")));
}

// The poll scheduler reads a tick's replies off the UI thread; the presenter takes them typed and
// sends nothing itself. A light that came or went rebuilds the version text from the version
// record that follows it; the platen identity feeds the platen check.
TEST_F(ConfigurationPresenterTest, PollRepliesUpdateVersionTextAndPlatenWithoutSending) {
    using Lights = std::array<std::optional<records::LightModuleReply>, 4>;
    struct Case {
        const char* name;
        Lights lights;
        // Whether the text changes once the version record has arrived.
        bool textRebuilt;
        bool channel2Listed;
    };
    // Each row is compared with the fixture's lights, present on 0 and 1. In the last row channel
    // 0 still answers, but the missing replies after it change the text without adding channel 2.
    const Case cases[] = {
        {"nothing changed", {Light(true), Light(true), Light(false), Light(false)}, false, false},
        {"a module plugged in", {Light(true), Light(true), Light(true), Light(false)}, true, true},
        {"a failed read ends the listing",
         {Light(true), std::nullopt, std::nullopt, std::nullopt},
         true,
         false},
    };
    for (const Case& c : cases) {
        Connect();
        const QString before = presenter_.Screen().versionText;
        records::VersionRecord versions;
        versions.lbApplication.major = 9; // tells a rebuilt text from the old one
        // Lights go first, since the rebuild waits for the version record that follows. In the
        // unchanged case the new major number 9 alone must not alter the text.
        presenter_.OnLightModules(c.lights);
        presenter_.OnVersions(versions);
        EXPECT_EQ(presenter_.Screen().versionText != before, c.textRebuilt) << c.name;
        EXPECT_EQ(presenter_.Screen().versionText.contains(QStringLiteral("\tSpi Chan 2\n")),
                  c.channel2Listed)
            << c.name;
        // A further record with no light change in between must not cause a command either.
        presenter_.OnVersions(versions);
        EXPECT_TRUE(port_.calls.empty()) << c.name;
        // Puts back the fixture's lights and version record, so the next case takes its earlier
        // text from the same starting point.
        presenter_.OnLightModules({Light(true), Light(true), Light(false), Light(false)});
        presenter_.OnVersions(records::VersionRecord{});
    }

    Unlock();
    // An erased record is enough here: the controls follow the platen's presence, not whether its
    // identity has been written.
    records::PlatenRecord identity = records::ErasedPlatenRecord();
    presenter_.OnPlatenIdentity(true, identity);
    EXPECT_TRUE(presenter_.Screen().platen.controlsEnabled);
    presenter_.OnPlatenIdentity(false, std::nullopt);
    EXPECT_FALSE(presenter_.Screen().platen.controlsEnabled);
    EXPECT_TRUE(port_.calls.empty());
}

// The pendant indicator and the version text claim nothing before the controller told them:
// neutral and empty until a status with pendant data (and a version read) came, and the
// indicator neutral again once the link is down. The last shown pendant byte outlives the
// disconnect, so a release seen after reconnecting still warns.
TEST_F(ConfigurationPresenterTest, PendantIndicatorIsNeutralWhileItsStateIsUnknown) {
    EXPECT_TRUE(presenter_.Screen().versionText.isEmpty()) << "never connected";
    // Builds the record at once but delivers it only when the step runs. The record is captured by
    // value, so each step keeps its own.
    const auto status = [this](std::uint8_t pendant, std::uint16_t pendantWord = 0x8000) {
        link::MachineStatus record = Status(4, pendant);
        record.pendantWord = pendantWord;
        return [this, record] { presenter_.OnStatus(record); };
    };
    const auto connect = [this] { presenter_.OnConnected(); };
    const auto disconnect = [this] { presenter_.OnDisconnected(); };
    struct Step {
        const char* name;
        std::function<void()> act;
        IndicatorColour colour;
        const char* line;
        bool warning;
    };
    // The steps form one sequence, and each starts from what the last one left. Activated, then a
    // disconnect, then released must warn, although the indicator was neutral in between; the
    // earlier return to inactive after a reconnect must not.
    const std::vector<Step> steps = {
        {"never connected", [] {}, IndicatorColour::Neutral, "", false},
        {"connected before the first status", connect, IndicatorColour::Neutral, "", false},
        {"status without pendant data", status(0, 0), IndicatorColour::Neutral, "", false},
        {"status inactive", status(0), IndicatorColour::Green, "Pendant E-Stop : INACTIVE", false},
        {"disconnected after inactive", disconnect, IndicatorColour::Neutral, "", false},
        {"reconnected, no status yet", connect, IndicatorColour::Neutral, "", false},
        {"status inactive again", status(0), IndicatorColour::Green, "Pendant E-Stop : INACTIVE",
         false},
        {"status activated", status(1), IndicatorColour::Red, "Pendant E-Stop : ACTIVATED!", false},
        {"disconnected after activated", disconnect, IndicatorColour::Neutral, "", false},
        {"reconnected", connect, IndicatorColour::Neutral, "", false},
        {"status released", status(2), IndicatorColour::Yellow, "Pendant E-Stop : RELEASED!", true},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(presenter_.PendantIndicator().colour, step.colour) << step.name;
        EXPECT_EQ(presenter_.PendantIndicator().line, QLatin1String(step.line)) << step.name;
        EXPECT_EQ(warning_.ShownText() == WarningText::PendantReleased, step.warning) << step.name;
    }
    EXPECT_FALSE(presenter_.Screen().versionText.isEmpty()) << "read while connected";
}

// Every greyed control says why in its tooltip; an enabled one says nothing.
TEST_F(ConfigurationPresenterTest, ConfiguratorEnablingFollowsLinkUnlockAndUnconfiguredMachine) {
    struct Case {
        const char* name;
        bool connected;
        bool unlocked;
        std::uint8_t state;
        bool identityFields;
        bool configure;
        const char* why; // in every reason given
    };
    // The third row separates the two permissions: in state 1 a locked machine may be configured
    // while its identity fields stay closed. The first row shows that an unlock does not help
    // without a link, and that the reason then names the controller.
    const Case cases[] = {
        {"link down", false, true, 4, false, false, "no controller"},
        {"locked, idle", true, false, 4, false, false, "engineering unlock (Ctrl+Alt+P)"},
        {"locked, unconfigured", true, false, 1, false, true, "unconfigured machine takes"},
        {"unlocked, idle", true, true, 4, true, true, ""},
    };
    for (const Case& c : cases) {
        // Port, gate and presenter are new for each case, because an unlock or a connection would
        // otherwise carry over. This gate takes any password, so the empty one below unlocks it.
        test::RecordingCommandPort p;
        AccessGate gate{[](const QString&) { return true; }, [](const QString&) { return false; }};
        if (c.unlocked) {
            gate.SubmitEngineeringPassword(QString());
        }
        ConfigurationPresenter under(p, store_, gate, warning_);
        under.SetUp();
        if (c.connected) {
            under.OnConnected();
            under.OnStatus(Status(c.state));
        }
        const ConfigurationScreen& screen = under.Screen();
        EXPECT_EQ(screen.identityFieldsEnabled, c.identityFields) << c.name;
        EXPECT_EQ(screen.configureEnabled, c.configure) << c.name;
        EXPECT_EQ(screen.identityWhy.isEmpty(), c.identityFields) << c.name;
        EXPECT_EQ(screen.configureWhy.isEmpty(), c.configure) << c.name;
        EXPECT_EQ(screen.controlsWhy.isEmpty(), c.connected) << c.name;
        // An empty reason passes here because the checks above already tie emptiness to the
        // control being enabled. This one looks only at the wording of reasons that are given.
        for (const QString& why : {screen.identityWhy, screen.configureWhy}) {
            EXPECT_TRUE(why.isEmpty() || why.contains(QLatin1String(c.why))) << c.name;
        }
        // The platen controls may be refused for other reasons while connected, so only the
        // mention of the controller is tied to the link.
        EXPECT_EQ(screen.platen.controlsWhy.contains(QStringLiteral("no controller")), !c.connected)
            << c.name;
    }
}

TEST_F(ConfigurationPresenterTest, StatusSetsCaptionAndTheAsleepEStopText) {
    Connect();
    struct Case {
        std::uint8_t state;
        std::uint8_t pendant;
        const char* estopText;
    };
    // In state 6 the pendant byte picks the text: 1 activated, 2 released, 0 leaves the axis
    // faults. The last row moves to state 4 with the pendant still at 1, and the text must be
    // cleared.
    const Case cases[] = {
        {6, 1, "E-Stop Activated! (Pendant)"},
        {6, 2, "Confirm machine is in a safe condition."},
        {6, 0, "Dismiss axis faults to resume control."},
        {4, 1, ""},
    };
    for (const Case& c : cases) {
        presenter_.OnStatus(Status(c.state, c.pendant));
        EXPECT_EQ(presenter_.Screen().estopText, QLatin1String(c.estopText)) << int(c.state);
        EXPECT_EQ(presenter_.MachineState(), c.state);
    }
    presenter_.OnStatus(Status(4));
    EXPECT_EQ(presenter_.Screen().caption, QStringLiteral("Configuration (Machine Found!) : Idle"));
}

// A value with every bit set counts as erased. It must come back as no text at all, which is
// different from an empty text: the field is then left alone instead of being cleared.
TEST_F(ConfigurationPresenterTest, ErasedIdentityValuesLeaveTheirFields) {
    config::SnModelParams erased;
    erased.serialNumber.fill(0xFFFF);
    erased.machineName.fill(0xFFFF);
    erased.modelName.fill(0xFFFF);
    erased.modelType = 0xFFFFFFFF;
    erased.setDate = 0xFFFFFFFF;
    erased.expireDate = 0xFFFFFFFF;
    erased.isEngineeringModel = 0xFF;
    store_.working.snModel = erased;
    // Called directly, because Connect would take the identity texts before they could be checked.
    presenter_.OnConnected();
    const IdentityFieldTexts fields = presenter_.TakeIdentityFields();
    EXPECT_FALSE(fields.serialNumber);
    EXPECT_FALSE(fields.machineName);
    EXPECT_FALSE(fields.modelName);
    EXPECT_FALSE(fields.modelType);
    EXPECT_FALSE(fields.setDate);
    EXPECT_FALSE(fields.expireDate);
    EXPECT_FALSE(fields.engineeringModel);
}

// Needs no connection: the texts come from the store's working copy when RefreshAfterLoad runs.
TEST_F(ConfigurationPresenterTest, IdentityFieldsShowTheWorkingCopy) {
    struct Case {
        std::uint32_t expireDate;
        std::uint8_t engineering;
        bool expireShown; // a date, not an empty field
        const char* engineeringText;
    };
    // An expiry date of 0 gives a present but empty text, so the field is cleared; a nonzero one
    // gives a date.
    const Case cases[] = {{0, 0, false, "No"}, {1'800'000'000, 1, true, "Yes"}};
    for (const Case& c : cases) {
        config::SnModelParams sn;
        config::SetNameText(sn.serialNumber, QStringLiteral("SN-5"));
        config::SetNameText(sn.machineName, QStringLiteral("Bench"));
        sn.modelType = 42;
        sn.setDate = 1'700'000'000;
        sn.expireDate = c.expireDate;
        sn.isEngineeringModel = c.engineering;
        store_.working.snModel = sn;
        presenter_.RefreshAfterLoad();
        const IdentityFieldTexts fields = presenter_.TakeIdentityFields();
        EXPECT_EQ(fields.serialNumber, QStringLiteral("SN-5"));
        EXPECT_EQ(fields.machineName, QStringLiteral("Bench"));
        EXPECT_EQ(fields.modelType, QStringLiteral("42"));
        EXPECT_TRUE(fields.setDate && !fields.setDate->isEmpty());
        ASSERT_TRUE(fields.expireDate);
        EXPECT_EQ(!fields.expireDate->isEmpty(), c.expireShown);
        EXPECT_EQ(fields.engineeringModel, QLatin1String(c.engineeringText));
        EXPECT_FALSE(presenter_.TakeIdentityFields().serialNumber) << "taken once";
    }
}

TEST_F(ConfigurationPresenterTest, RefreshAfterLoadRebuildsTheVersionText) {
    Connect();
    store_.working.snModel.parameterSetVersion = {3, 7};
    presenter_.RefreshAfterLoad();
    // A reload reads the versions once and does not ask the light modules again.
    EXPECT_EQ(port_.calls, Calls{"versions"});
    EXPECT_TRUE(presenter_.Screen().versionText.contains(
        QStringLiteral("LB Parameter Set Version: 3.7\n")));

    // A failed version read leaves the text as it was.
    const QString shown = presenter_.Screen().versionText;
    // The store now says 4.0, but with the read refused the text must still show 3.7 rather than a
    // mix of old and new.
    port_.refused = {"versions"};
    store_.working.snModel.parameterSetVersion = {4, 0};
    presenter_.RefreshAfterLoad();
    EXPECT_EQ(presenter_.Screen().versionText, shown);
}

TEST_F(ConfigurationPresenterTest, PlatenWritesCarryTheSerialOnlyWhenPermanent) {
    struct Case {
        const char* name;
        ConfigureMode mode;
        int listIndex;
        QString serial;
        std::optional<QString> writtenSerial; // nothing: the serial bytes are erased
        bool written;
    };
    // A serial typed for a temporary write is left out of the record, and so is an empty one for a
    // permanent write. Sixteen characters are too many: the write is refused as a whole, not
    // shortened.
    const Case cases[] = {
        {"permanently with serial", ConfigureMode::Permanently, 1, QStringLiteral("PL-7"),
         QStringLiteral("PL-7"), true},
        {"temporarily", ConfigureMode::Temporarily, 1, QStringLiteral("PL-7"), std::nullopt, true},
        {"permanently without serial", ConfigureMode::Permanently, 2, QString(), std::nullopt,
         true},
        {"serial of 16 characters", ConfigureMode::Permanently, 1, QString(16, QLatin1Char('P')),
         std::nullopt, false},
    };
    for (const Case& c : cases) {
        Connect();
        // The port keeps the last record written, so without this the refused case would find the
        // one from the case before.
        port_.writtenPlaten.reset();
        presenter_.PlatenListChanged(c.listIndex);
        presenter_.PlatenSerialEdited(c.serial);
        presenter_.ConfigurePlaten(c.mode, c.listIndex);
        // Fatal on a mismatch, since the checks below dereference the record.
        ASSERT_EQ(port_.writtenPlaten.has_value(), c.written) << c.name;
        if (!c.written) {
            EXPECT_TRUE(port_.calls.empty()) << c.name;
            continue;
        }
        // Only the first command is fixed, as reads may follow the write.
        EXPECT_EQ(port_.calls.front(), "write platen") << c.name;
        EXPECT_EQ(records::TextOf(port_.writtenPlaten->deviceName), QStringLiteral("Platen"));
        EXPECT_EQ(port_.writtenPlaten->HasSerial(), c.writtenSerial.has_value()) << c.name;
        if (c.writtenSerial) {
            EXPECT_EQ(records::TextOf(port_.writtenPlaten->serialNumber), *c.writtenSerial);
        }
    }
}

TEST_F(ConfigurationPresenterTest, DeletingThePlatenIdentityErasesItAndChecksAgain) {
    Connect();
    // Without a platen reported present, the check after the erase would stop at the versions
    // read, as it does on connecting.
    port_.versions->platenPresent = true;
    presenter_.DeletePlatenConfig();
    EXPECT_EQ(port_.calls, (Calls{"erase platen", "versions", "platen"}));
}

TEST_F(ConfigurationPresenterTest, ConfiguringWithNoneShowsTheResultAndTheNewDates) {
    Unlock();
    Connect();
    // Gives the port a record to answer the read with, which comes before the write and the store.
    port_.snModel = config::SnModelParams{};
    presenter_.ConfigureMachine(ConfigureMode::Temporarily,
                                {QStringLiteral("SN-1"), QString(), QString(), QString()}, 0,
                                1'700'000'000);
    EXPECT_EQ(port_.calls, (Calls{"read sn", "write sn", "store sn"}));
    // Only the icon of the mode that was used changes; the other stays neutral.
    EXPECT_EQ(presenter_.Screen().temporaryIcon, ResultIcon::Success);
    EXPECT_EQ(presenter_.Screen().permanentIcon, ResultIcon::Neutral);
    const IdentityFieldTexts fields = presenter_.TakeIdentityFields();
    EXPECT_TRUE(fields.setDate && !fields.setDate->isEmpty());
    // Present but empty, so an old expiry date on the screen is cleared. A missing text would not
    // compare equal to an empty string.
    EXPECT_EQ(fields.expireDate, QString());
    EXPECT_EQ(fields.engineeringModel, QStringLiteral("No"));

    port_.calls.clear();
    // The missing serial number is caught before anything is sent, so not even the read goes out
    // and the icon reports no attempt.
    presenter_.ConfigureMachine(ConfigureMode::Permanently,
                                {QString(), QString(), QString(), QString()}, 0, 1'700'000'000);
    EXPECT_TRUE(port_.calls.empty()) << "a permanent identity needs a serial number";
    EXPECT_EQ(presenter_.Screen().permanentIcon, ResultIcon::Neutral);
}

} // namespace
} // namespace velmora::machine
