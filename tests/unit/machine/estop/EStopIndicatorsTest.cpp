#include "machine/estop/EStopIndicators.h"

#include "machine/RecordingWarningWindow.h"

#include <gtest/gtest.h>
#include <vector>

namespace velmora::machine {
namespace {

using RecordingWindow = test::RecordingWarningWindow;

class EStopIndicatorsTest : public ::testing::Test {
protected:
    EStopIndicatorsTest() { indicators.setUp(); }

    void feed(std::initializer_list<EStopBytes> steps, std::uint8_t state = 4) {
        for (const EStopBytes& bytes : steps) {
            indicators.updateAll(bytes, state);
        }
    }

    RecordingWindow window;
    EStopWarning warning{window};
    EStopIndicators indicators{warning};
};

TEST_F(EStopIndicatorsTest, SetUpShowsAllInactiveAndGreen) {
    for (EStopSource source : {EStopSource::Pendant, EStopSource::Chassis, EStopSource::Software}) {
        EXPECT_EQ(indicators.indicator(source).colour, IndicatorColour::Green);
        EXPECT_TRUE(indicators.indicator(source).visible);
        EXPECT_TRUE(indicators.indicator(source).line.endsWith(QStringLiteral(": INACTIVE")));
    }
    EXPECT_FALSE(warning.isShown());
}

TEST_F(EStopIndicatorsTest, PendantReleaseAfterActivationWarnsAndReactivationCloses) {
    feed({{1, 0, 0, 0}});
    EXPECT_EQ(indicators.indicator(EStopSource::Pendant).colour, IndicatorColour::Red);
    EXPECT_FALSE(indicators.indicator(EStopSource::Chassis).visible);
    feed({{2, 0, 0, 0}});
    EXPECT_EQ(indicators.indicator(EStopSource::Pendant).colour, IndicatorColour::Yellow);
    EXPECT_EQ(indicators.indicator(EStopSource::Pendant).line,
              QStringLiteral("Pendant E-Stop : RELEASED!"));
    EXPECT_EQ(warning.shownText(), WarningText::PendantReleased);
    feed({{1, 0, 0, 0}});
    EXPECT_FALSE(warning.isShown());
    EXPECT_EQ(window.destroyed, 1);
}

TEST_F(EStopIndicatorsTest, PendantReleaseWhileChassisActivatedKeepsIconAndDoesNotWarn) {
    feed({{0, 1, 0, 0}, {1, 1, 0, 0}, {2, 1, 0, 0}});
    EXPECT_EQ(indicators.indicator(EStopSource::Pendant).line,
              QStringLiteral("Pendant E-Stop : RELEASED!"));
    EXPECT_EQ(indicators.indicator(EStopSource::Pendant).colour, IndicatorColour::Red);
    EXPECT_FALSE(warning.isShown());
}

// Chassis and software releases both raise the chassis text; any new activation closes it.
TEST_F(EStopIndicatorsTest, ChassisAndSoftwareReleasesShareTheChassisText) {
    struct Case {
        EStopBytes activated;
        EStopBytes released;
        EStopSource source;
    };
    const std::vector<Case> cases = {
        {{0, 1, 0, 0}, {0, 2, 0, 0}, EStopSource::Chassis},
        {{0, 0, 1, 0}, {0, 0, 2, 0}, EStopSource::Software},
    };
    for (const Case& c : cases) {
        feed({c.activated, c.released});
        EXPECT_EQ(warning.shownText(), WarningText::ChassisReleased);
        EXPECT_EQ(indicators.indicator(c.source).colour, IndicatorColour::Yellow);
        EXPECT_TRUE(indicators.indicator(c.source).line.endsWith(QStringLiteral("RELEASED!")));
        feed({{1, c.released.chassis, c.released.software, 0}});
        EXPECT_FALSE(warning.isShown());
        feed({{0, 0, 0, 0}});
    }
}

TEST_F(EStopIndicatorsTest, AuxClearingClosesTheWarning) {
    feed({{1, 0, 0, 0}, {2, 0, 0, 0}});
    ASSERT_TRUE(warning.isShown());
    feed({{0, 0, 0, 3}});
    EXPECT_TRUE(warning.isShown()) << "aux still set";
    feed({{0, 0, 0, 0}});
    EXPECT_FALSE(warning.isShown());
}

TEST_F(EStopIndicatorsTest, AsleepStateOverridesThePendantLine) {
    struct Case {
        std::uint8_t pendant;
        const char* line;
    };
    for (const Case& c :
         {Case{1, "E-Stop Activated!"}, Case{2, "Confirm machine is in a safe condition."},
          Case{0, "Dismiss axis faults to resume control."}}) {
        indicators.updateAll({c.pendant, 0, 0, 0}, 6);
        EXPECT_EQ(indicators.indicator(EStopSource::Pendant).line, QLatin1String(c.line));
        EXPECT_EQ(machineStateEStopText(6, c.pendant), QLatin1String(c.line));
        EXPECT_TRUE(machineStateEStopText(4, c.pendant).isEmpty());
    }
}

TEST_F(EStopIndicatorsTest, PendantPairRuleIgnoresUnchangedPairs) {
    indicators.updatePendantPair({1, 0, 0, 0});
    indicators.updatePendantPair({2, 0, 0, 0});
    ASSERT_EQ(warning.shownText(), WarningText::PendantReleased);
    window.texts.clear();
    indicators.updatePendantPair({2, 1, 0, 0}); // chassis is not part of the pair
    EXPECT_TRUE(window.texts.empty());
    EXPECT_EQ(indicators.lastShown().chassis, 0);
}

TEST(EStopWarningTest, ShowCreatesOnceAndSetsTextOnlyWhenItChanges) {
    RecordingWindow window;
    EStopWarning warning(window);
    warning.show(WarningText::ChassisReleased);
    warning.show(WarningText::ChassisReleased);
    warning.show(WarningText::ReleaseBeforeClearing);
    EXPECT_EQ(window.created, 1);
    EXPECT_EQ(window.shown, 3);
    ASSERT_EQ(window.texts.size(), 2U);
    EXPECT_EQ(window.texts[1],
              QStringLiteral("The Estop must be released before faults can be cleared"));
    warning.close();
    warning.close();
    EXPECT_EQ(window.destroyed, 1);
    warning.show(WarningText::ChassisReleased);
    EXPECT_EQ(window.created, 2);
    EXPECT_EQ(window.texts.size(), 3U) << "text is put in again after a close";
}

} // namespace
} // namespace velmora::machine
