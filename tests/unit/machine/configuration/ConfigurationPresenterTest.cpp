#include "machine/configuration/ConfigurationPresenter.h"

#include "config/ParameterStore.h"
#include "link/MachineStatus.h"
#include "machine/RecordingCommandPort.h"
#include "machine/RecordingWarningWindow.h"
#include "machine/access/AccessGate.h"

#include <gtest/gtest.h>

namespace velmora::machine {
namespace {

using Calls = std::vector<std::string>;

records::LightModuleReply Light(bool present) {
    records::LightModuleReply light;
    light.present = present;
    return light;
}

class ConfigurationPresenterTest : public ::testing::Test {
protected:
    ConfigurationPresenterTest() {
        port.versions = records::VersionRecord{};
        for (std::uint8_t channel = 0; channel < 4; ++channel) {
            port.lights[channel] = Light(channel < 2);
        }
        presenter.SetUp();
    }

    void Connect() {
        presenter.OnConnected();
        port.calls.clear();
        (void)presenter.TakeIdentityFields();
    }
    void Unlock() { access.submitEngineeringPassword(QStringLiteral("yes")); }
    link::MachineStatus Status(std::uint8_t state, std::uint8_t pendant = 0) {
        link::MachineStatus status;
        status.machineState = state;
        status.pendantEStop = pendant;
        status.pendantWord = 0x8000;
        return status;
    }

    test::RecordingCommandPort port;
    config::ParameterStore store;
    AccessGate access{[](const QString& typed) { return typed == QStringLiteral("yes"); },
                      [](const QString&) { return false; }};
    test::RecordingWarningWindow window;
    EStopWarning warning{window};
    ConfigurationPresenter presenter{port, store, access, warning};
};

TEST_F(ConfigurationPresenterTest, ConnectionReadsLightsVersionsAndPlatenThenPolls) {
    EXPECT_EQ(presenter.Screen().linkText, QStringLiteral("Disconnected from Machine"));
    EXPECT_FALSE(presenter.Screen().pollingWanted);
    presenter.OnConnected();
    EXPECT_EQ(port.calls,
              (Calls{"light 0", "light 1", "light 2", "light 3", "versions", "versions"}));
    const ConfigurationScreen& screen = presenter.Screen();
    EXPECT_TRUE(screen.linkUp);
    EXPECT_EQ(screen.linkText, QStringLiteral("Connected to Machine"));
    EXPECT_TRUE(screen.pollingWanted);
    EXPECT_TRUE(screen.versionText.contains(QStringLiteral("\tSpi Chan 1\n")));
    EXPECT_FALSE(screen.versionText.contains(QStringLiteral("\tSpi Chan 2\n")));

    presenter.OnDisconnected();
    EXPECT_FALSE(presenter.Screen().pollingWanted);
    EXPECT_EQ(presenter.Screen().linkText, QStringLiteral("Disconnected from Machine"));
    EXPECT_TRUE(presenter.Screen().caption.contains(QStringLiteral("Disconnected from Machine")));
}

// The poll scheduler reads a tick's replies off the UI thread; the presenter takes them typed and
// sends nothing itself. A light that came or went rebuilds the version text from the version
// record that follows it; the platen identity feeds the platen check.
TEST_F(ConfigurationPresenterTest, PollRepliesUpdateVersionTextAndPlatenWithoutSending) {
    using Lights = std::array<std::optional<records::LightModuleReply>, 4>;
    struct Case {
        const char* name;
        Lights lights;
        bool textRebuilt;
        bool channel2Listed;
    };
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
        const QString before = presenter.Screen().versionText;
        records::VersionRecord versions;
        versions.lbApplication.major = 9; // tells a rebuilt text from the old one
        presenter.OnLightModules(c.lights);
        presenter.OnVersions(versions);
        EXPECT_EQ(presenter.Screen().versionText != before, c.textRebuilt) << c.name;
        EXPECT_EQ(presenter.Screen().versionText.contains(QStringLiteral("\tSpi Chan 2\n")),
                  c.channel2Listed)
            << c.name;
        presenter.OnVersions(versions);
        EXPECT_TRUE(port.calls.empty()) << c.name;
        presenter.OnLightModules({Light(true), Light(true), Light(false), Light(false)});
        presenter.OnVersions(records::VersionRecord{});
    }

    Unlock();
    records::PlatenRecord identity = records::ErasedPlatenRecord();
    presenter.OnPlatenIdentity(true, identity);
    EXPECT_TRUE(presenter.Screen().platen.controlsEnabled);
    presenter.OnPlatenIdentity(false, std::nullopt);
    EXPECT_FALSE(presenter.Screen().platen.controlsEnabled);
    EXPECT_TRUE(port.calls.empty());
}

TEST_F(ConfigurationPresenterTest, ConfiguratorEnablingFollowsLinkUnlockAndUnconfiguredMachine) {
    struct Case {
        const char* name;
        bool connected;
        bool unlocked;
        std::uint8_t state;
        bool identityFields;
        bool configure;
    };
    const Case cases[] = {
        {"link down", false, true, 4, false, false},
        {"locked, idle", true, false, 4, false, false},
        {"locked, unconfigured", true, false, 1, false, true},
        {"unlocked, idle", true, true, 4, true, true},
    };
    for (const Case& c : cases) {
        test::RecordingCommandPort p;
        AccessGate gate{[](const QString&) { return true; }, [](const QString&) { return false; }};
        if (c.unlocked) {
            gate.submitEngineeringPassword(QString());
        }
        ConfigurationPresenter under(p, store, gate, warning);
        under.SetUp();
        if (c.connected) {
            under.OnConnected();
            under.OnStatus(Status(c.state));
        }
        EXPECT_EQ(under.Screen().identityFieldsEnabled, c.identityFields) << c.name;
        EXPECT_EQ(under.Screen().configureEnabled, c.configure) << c.name;
    }
}

TEST_F(ConfigurationPresenterTest, StatusSetsCaptionAndTheAsleepEStopText) {
    Connect();
    struct Case {
        std::uint8_t state;
        std::uint8_t pendant;
        const char* estopText;
    };
    const Case cases[] = {
        {6, 1, "E-Stop Activated!"},
        {6, 2, "Confirm machine is in a safe condition."},
        {6, 0, "Dismiss axis faults to resume control."},
        {4, 1, ""},
    };
    for (const Case& c : cases) {
        presenter.OnStatus(Status(c.state, c.pendant));
        EXPECT_EQ(presenter.Screen().estopText, QLatin1String(c.estopText)) << int(c.state);
        EXPECT_EQ(presenter.MachineState(), c.state);
    }
    presenter.OnStatus(Status(4));
    EXPECT_EQ(presenter.Screen().caption, QStringLiteral("Configuration (Machine Found!) : Idle"));
}

TEST_F(ConfigurationPresenterTest, ErasedIdentityValuesLeaveTheirFields) {
    config::SnModelParams erased;
    erased.serialNumber.fill(0xFFFF);
    erased.machineName.fill(0xFFFF);
    erased.modelName.fill(0xFFFF);
    erased.modelType = 0xFFFFFFFF;
    erased.setDate = 0xFFFFFFFF;
    erased.expireDate = 0xFFFFFFFF;
    erased.isEngineeringModel = 0xFF;
    store.working.snModel = erased;
    presenter.OnConnected();
    const IdentityFieldTexts fields = presenter.TakeIdentityFields();
    EXPECT_FALSE(fields.serialNumber);
    EXPECT_FALSE(fields.machineName);
    EXPECT_FALSE(fields.modelName);
    EXPECT_FALSE(fields.modelType);
    EXPECT_FALSE(fields.setDate);
    EXPECT_FALSE(fields.expireDate);
    EXPECT_FALSE(fields.engineeringModel);
}

TEST_F(ConfigurationPresenterTest, IdentityFieldsShowTheWorkingCopy) {
    struct Case {
        std::uint32_t expireDate;
        std::uint8_t engineering;
        bool expireShown; // a date, not an empty field
        const char* engineeringText;
    };
    const Case cases[] = {{0, 0, false, "No"}, {1'800'000'000, 1, true, "Yes"}};
    for (const Case& c : cases) {
        config::SnModelParams sn;
        config::SetNameText(sn.serialNumber, QStringLiteral("SN-5"));
        config::SetNameText(sn.machineName, QStringLiteral("Bench"));
        sn.modelType = 42;
        sn.setDate = 1'700'000'000;
        sn.expireDate = c.expireDate;
        sn.isEngineeringModel = c.engineering;
        store.working.snModel = sn;
        presenter.RefreshAfterLoad();
        const IdentityFieldTexts fields = presenter.TakeIdentityFields();
        EXPECT_EQ(fields.serialNumber, QStringLiteral("SN-5"));
        EXPECT_EQ(fields.machineName, QStringLiteral("Bench"));
        EXPECT_EQ(fields.modelType, QStringLiteral("42"));
        EXPECT_TRUE(fields.setDate && !fields.setDate->isEmpty());
        ASSERT_TRUE(fields.expireDate);
        EXPECT_EQ(!fields.expireDate->isEmpty(), c.expireShown);
        EXPECT_EQ(fields.engineeringModel, QLatin1String(c.engineeringText));
        EXPECT_FALSE(presenter.TakeIdentityFields().serialNumber) << "taken once";
    }
}

TEST_F(ConfigurationPresenterTest, RefreshAfterLoadRebuildsTheVersionText) {
    Connect();
    store.working.snModel.parameterSetVersion = {3, 7};
    presenter.RefreshAfterLoad();
    EXPECT_EQ(port.calls, Calls{"versions"});
    EXPECT_TRUE(
        presenter.Screen().versionText.contains(QStringLiteral("LB Parameter Set Version: 3.7\n")));

    // A failed version read leaves the text as it was.
    const QString shown = presenter.Screen().versionText;
    port.refused = {"versions"};
    store.working.snModel.parameterSetVersion = {4, 0};
    presenter.RefreshAfterLoad();
    EXPECT_EQ(presenter.Screen().versionText, shown);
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
        port.writtenPlaten.reset();
        presenter.PlatenListChanged(c.listIndex);
        presenter.PlatenSerialEdited(c.serial);
        presenter.ConfigurePlaten(c.mode, c.listIndex);
        ASSERT_EQ(port.writtenPlaten.has_value(), c.written) << c.name;
        if (!c.written) {
            EXPECT_TRUE(port.calls.empty()) << c.name;
            continue;
        }
        EXPECT_EQ(port.calls.front(), "write platen") << c.name;
        EXPECT_EQ(records::TextOf(port.writtenPlaten->deviceName), QStringLiteral("Platen"));
        EXPECT_EQ(port.writtenPlaten->hasSerial(), c.writtenSerial.has_value()) << c.name;
        if (c.writtenSerial) {
            EXPECT_EQ(records::TextOf(port.writtenPlaten->serialNumber), *c.writtenSerial);
        }
    }
}

TEST_F(ConfigurationPresenterTest, DeletingThePlatenIdentityErasesItAndChecksAgain) {
    Connect();
    port.versions->platenPresent = true;
    presenter.DeletePlatenConfig();
    EXPECT_EQ(port.calls, (Calls{"erase platen", "versions", "platen"}));
}

TEST_F(ConfigurationPresenterTest, ConfiguringWithNoneShowsTheResultAndTheNewDates) {
    Unlock();
    Connect();
    port.snModel = config::SnModelParams{};
    presenter.ConfigureMachine(ConfigureMode::Temporarily,
                               {QStringLiteral("SN-1"), QString(), QString(), QString()}, 0,
                               1'700'000'000);
    EXPECT_EQ(port.calls, (Calls{"read sn", "write sn", "store sn"}));
    EXPECT_EQ(presenter.Screen().temporaryIcon, ResultIcon::Success);
    EXPECT_EQ(presenter.Screen().permanentIcon, ResultIcon::Neutral);
    const IdentityFieldTexts fields = presenter.TakeIdentityFields();
    EXPECT_TRUE(fields.setDate && !fields.setDate->isEmpty());
    EXPECT_EQ(fields.expireDate, QString());
    EXPECT_EQ(fields.engineeringModel, QStringLiteral("No"));

    port.calls.clear();
    presenter.ConfigureMachine(ConfigureMode::Permanently,
                               {QString(), QString(), QString(), QString()}, 0, 1'700'000'000);
    EXPECT_TRUE(port.calls.empty()) << "a permanent identity needs a serial number";
    EXPECT_EQ(presenter.Screen().permanentIcon, ResultIcon::Neutral);
}

} // namespace
} // namespace velmora::machine
