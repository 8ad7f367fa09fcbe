#include "machine/lights/LightsPresenter.h"

#include "link/MachineStatus.h"
#include "machine/ControllerState.h"
#include "machine/RecordingCommandPort.h"
#include "machine/RecordingWarningWindow.h"
#include "machine/lights/KnownLightName.h"
#include "machine/testing/ChartHistory.h"
#include "machine/testing/TestingPresenter.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velmora::machine {
namespace {

using Calls = std::vector<std::string>;
using Values = std::vector<std::uint32_t>;

records::LightModuleReply Module(std::uint32_t lightModel, std::uint32_t channels,
                                 std::uint32_t lowest, std::uint32_t highest) {
    records::LightModuleReply m;
    m.present = true;
    m.lightModel = lightModel;
    m.channelCount = channels;
    m.lowestValue = lowest;
    m.highestValue = highest;
    return m;
}

// A ringlight of 24 channels (10 to 1000) on SPI 0, a one-channel coax (0 to 255) on SPI 1,
// nothing answering on SPI 2 and a profile light on SPI 3.
struct Bench {
    Bench() {
        port.lights[0] = Module(0x92940183, 24, 10, 1000);
        port.lights[1] = Module(0x92430182, 1, 0, 255);
        port.lights[2] = records::LightModuleReply{};
        port.lights[3] = Module(0x92400281, 1, 0, 4095);
    }
    void Read() {
        lights.ReadModules();
        port.calls.clear();
    }
    const LightsScreen& Screen() const { return lights.Screen(); }
    Values Sent(std::uint8_t spi) const { return port.sentLights.at(spi); }

    test::RecordingCommandPort port;
    LightsPresenter lights{port};
};

TEST(LightsPresenterTest, ListsTheModulesReadUpToTheFirstFailedRead) {
    Bench bench;
    bench.port.lights.erase(2);
    bench.lights.ReadModules();
    EXPECT_EQ(bench.port.calls, (Calls{"light 0", "light 1", "light 2"}));
    EXPECT_EQ(bench.Screen().modules,
              (QStringList{QStringLiteral("Light 0: 0x92940183 (Red Ringlight)"),
                           QStringLiteral("Light 1: 0x92430182 (Coax)")}));
    // Each module's channels start at its lowest value; the rest stay 0.
    EXPECT_EQ(bench.lights.Values(0)[23], 10u);
    EXPECT_EQ(bench.lights.Values(0)[24], 0u);
    EXPECT_EQ(bench.lights.Values(1)[0], 0u);
    // Nothing is usable before a module is chosen.
    EXPECT_FALSE(bench.Screen().sliderEnabled);
    EXPECT_FALSE(bench.Screen().channelEnabled[0]);
    EXPECT_FALSE(bench.Screen().channelsWhy.isEmpty());
}

// The drop-down's name for a model word: colour and class from the known-lights tables (the
// earlier generation too), nothing for a light they do not know.
TEST(LightsPresenterTest, KnownLightsAreNamedFromTheTables) {
    const struct {
        std::uint32_t model;
        const char* name;
    } cases[] = {
        {0x92940183, "Red Ringlight"}, // current generation, red
        {0x92430182, "Coax"},          // colour unspecified: the class alone
        {0x91900181, "Green Profile"}, // earlier generation
        {0x12340081, ""},              // in no table
        {0x0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KnownLightName(c.model), QLatin1String(c.name)) << std::hex << c.model;
    }
}

TEST(LightsPresenterTest, AChannelThatAnswersWithoutAModuleIsStillListed) {
    Bench bench;
    bench.Read();
    ASSERT_EQ(bench.Screen().modules.size(), 4);
    EXPECT_EQ(bench.Screen().modules[2], QStringLiteral("Light 2: 0x0 (no module)"));
    // It has no channels: the slider moves, nothing is sent.
    bench.lights.SelectModule(2);
    EXPECT_TRUE(bench.Screen().sliderEnabled);
    EXPECT_FALSE(bench.Screen().channelEnabled[0]);
    bench.lights.SliderMoved(0);
    EXPECT_TRUE(bench.port.calls.empty());
}

TEST(LightsPresenterTest, SelectingAModuleSetsTheSliderToItsRangeAndOpensItsChannels) {
    Bench bench;
    bench.Read();
    bench.lights.SelectModule(0);
    const LightsScreen& screen = bench.Screen();
    EXPECT_EQ(bench.lights.SelectedChannel(), 0u);
    EXPECT_EQ(screen.moduleIndex, 0);
    EXPECT_TRUE(screen.sliderEnabled);
    EXPECT_EQ(screen.sliderMinimum, 10);
    EXPECT_EQ(screen.sliderMaximum, 1000);
    EXPECT_EQ(screen.sliderSingleStep, 1);
    EXPECT_EQ(screen.sliderPageStep, 990);
    EXPECT_EQ(screen.sliderPosition, 10);
    EXPECT_EQ(screen.sliderText, QStringLiteral("10"));
    EXPECT_TRUE(screen.channelEnabled[23]);
    EXPECT_FALSE(screen.channelEnabled[24]);
    EXPECT_EQ(screen.valueTexts[23], QStringLiteral("10"));
    EXPECT_EQ(screen.valueTexts[24], QStringLiteral("0"));
    EXPECT_FALSE(screen.checked[0]); // more than one channel: none ticked
    EXPECT_TRUE(screen.channelsWhy.isEmpty());
    EXPECT_TRUE(bench.port.calls.empty()); // choosing sends nothing

    // A module with one channel gets it ticked, so the slider drives it at once.
    bench.lights.SelectModule(1);
    EXPECT_TRUE(screen.checked[0]);
    bench.lights.SliderMoved(200);
    EXPECT_EQ(bench.port.calls, (Calls{"setlights 1"}));
    EXPECT_EQ(bench.Sent(1), (Values{200}));
}

TEST(LightsPresenterTest, TheSliderSetsTheTickedChannelsAndSendsTheWholeModuleEachTime) {
    Bench bench;
    bench.Read();
    bench.lights.SelectModule(0);
    bench.lights.ChannelToggled(2, true);
    bench.lights.ChannelToggled(5, true);
    bench.lights.SliderMoved(400);
    bench.lights.SliderMoved(410);
    EXPECT_EQ(bench.port.calls, (Calls{"setlights 0", "setlights 0"}));
    Values expected(24, 10);
    expected[2] = expected[5] = 410;
    EXPECT_EQ(bench.Sent(0), expected);
    EXPECT_EQ(bench.Screen().valueTexts[5], QStringLiteral("410"));
    EXPECT_EQ(bench.Screen().valueTexts[6], QStringLiteral("10"));
    EXPECT_EQ(bench.Screen().sliderText, QStringLiteral("410"));

    // Unticked channels keep their values when the slider moves on.
    bench.lights.ChannelToggled(2, false);
    bench.lights.SliderMoved(700);
    expected[5] = 700;
    EXPECT_EQ(bench.Sent(0), expected);

    // A module chosen again shows the values it holds with the slider at its lowest.
    bench.lights.SelectModule(1);
    bench.lights.SelectModule(0);
    EXPECT_EQ(bench.Screen().valueTexts[5], QStringLiteral("700"));
    EXPECT_EQ(bench.Screen().sliderPosition, 10);
    EXPECT_FALSE(bench.Screen().checked[5]);
}

TEST(LightsPresenterTest, SelectAllAndDeselectAllTickOnlyTheModulesChannels) {
    Bench bench;
    bench.Read();
    bench.lights.SelectModule(0);
    bench.lights.SelectAll();
    EXPECT_TRUE(bench.Screen().checked[0]);
    EXPECT_TRUE(bench.Screen().checked[23]);
    EXPECT_FALSE(bench.Screen().checked[24]);
    bench.lights.SliderMoved(500);
    EXPECT_EQ(bench.Sent(0), Values(24, 500));
    bench.lights.DeselectAll();
    EXPECT_EQ(std::count(bench.Screen().checked.begin(), bench.Screen().checked.end(), true), 0);
    EXPECT_TRUE(bench.port.calls.size() == 1u); // ticking sends nothing
}

TEST(LightsPresenterTest, TurnAllOffSetsEveryValueToTheLowestNotOnlyTheTickedOnes) {
    Bench bench;
    bench.Read();
    bench.lights.SelectModule(0);
    bench.lights.SelectAll();
    bench.lights.SliderMoved(900);
    bench.lights.DeselectAll();
    bench.lights.ChannelToggled(0, true);
    bench.lights.SliderMoved(300);
    bench.port.calls.clear();

    bench.lights.TurnAllOff();
    EXPECT_EQ(bench.port.calls, (Calls{"setlights 0"}));
    EXPECT_EQ(bench.Sent(0), Values(24, 10));
    EXPECT_EQ(bench.lights.Values(0)[39], 10u); // all 40, beyond the module's channels too
    EXPECT_EQ(bench.Screen().sliderPosition, 10);
    EXPECT_EQ(bench.Screen().sliderText, QStringLiteral("10"));
    EXPECT_EQ(bench.Screen().valueTexts[1], QStringLiteral("10"));
    EXPECT_EQ(bench.Screen().valueTexts[30], QStringLiteral("0"));
    EXPECT_TRUE(bench.Screen().checked[0]); // the ticks stay
}

TEST(LightsPresenterTest, ReloadEmptiesThePanelAndReadsAgain) {
    Bench bench;
    bench.Read();
    bench.lights.SelectModule(3);
    bench.lights.SliderMoved(4000);
    bench.port.lights[3] = Module(0x92400281, 2, 100, 200);
    bench.port.calls.clear();

    bench.lights.Reload();
    EXPECT_EQ(bench.port.calls, (Calls{"light 0", "light 1", "light 2", "light 3"}));
    EXPECT_EQ(bench.Screen().modules.size(), 4);
    EXPECT_EQ(bench.lights.SelectedChannel(), 0u);
    EXPECT_EQ(bench.Screen().moduleIndex, -1);
    EXPECT_FALSE(bench.Screen().sliderEnabled);
    EXPECT_EQ(bench.Screen().sliderMaximum, 0);
    EXPECT_EQ(bench.lights.Values(3)[0], 100u);
    EXPECT_EQ(bench.lights.Values(3)[2], 0u);

    // A selection past the list (nothing read) is ignored.
    bench.port.lights.clear();
    bench.lights.Reload();
    bench.lights.SelectModule(0);
    EXPECT_FALSE(bench.Screen().sliderEnabled);
    EXPECT_TRUE(bench.Screen().modules.isEmpty());
}

// The Testing view drives the group: read at connection, locked whenever its menu rules run,
// emptied at disconnection.
struct ViewBench {
    ViewBench() {
        port.lights[0] = Module(0x92940183, 24, 0, 1000);
        presenter.SetUp();
    }
    void Status(std::uint8_t machineState) {
        link::MachineStatus status;
        status.machineState = machineState;
        state.OnStatus(status, resolutions);
        presenter.OnStatus(status);
    }
    const LightsScreen& Lights() const { return presenter.Lights().Screen(); }

    test::RecordingCommandPort port;
    ControllerState state{port};
    ChartHistory history;
    test::RecordingWarningWindow window;
    EStopWarning warning{window};
    TestingPresenter presenter{port, state, history, warning};
    Resolutions resolutions{};
};

TEST(LightsPresenterTest, TheTestingViewReadsLocksAndResetsTheGroup) {
    ViewBench bench;
    EXPECT_TRUE(bench.Lights().modules.isEmpty());
    bench.state.OnConnected(ReplyBytes{});
    bench.presenter.OnConnected();
    EXPECT_EQ(bench.Lights().modules,
              QStringList{QStringLiteral("Light 0: 0x92940183 (Red Ringlight)")});
    EXPECT_FALSE(bench.Lights().sliderEnabled);

    bench.presenter.Lights().SelectModule(0);
    bench.Status(4); // Initialization to Idle: the menu rules do not run
    EXPECT_TRUE(bench.Lights().sliderEnabled);
    bench.Status(6); // asleep: they do
    EXPECT_FALSE(bench.Lights().sliderEnabled);
    EXPECT_FALSE(bench.Lights().channelEnabled[0]);
    bench.presenter.Lights().SelectModule(0);
    bench.Status(4); // and again on waking
    EXPECT_FALSE(bench.Lights().sliderEnabled);

    bench.presenter.Lights().SelectModule(0);
    bench.presenter.Lights().SliderMoved(50);
    bench.state.OnDisconnected();
    bench.presenter.OnDisconnected();
    EXPECT_TRUE(bench.Lights().modules.isEmpty());
    EXPECT_FALSE(bench.Lights().sliderEnabled);
    EXPECT_EQ(bench.presenter.Lights().Values(0)[0], 0u);
}

} // namespace
} // namespace velmora::machine
