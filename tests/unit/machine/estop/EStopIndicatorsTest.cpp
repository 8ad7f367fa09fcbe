/*
 * Feeds e-stop status bytes to the indicators and checks the colour, text and visibility of each
 * source, along with the release warning they share. The indicators drive the warning, and the
 * warning drives a recording window that counts what is created, shown and destroyed. In the
 * steps, 0 stands for inactive, 1 for activated and 2 for released. What is drawn depends on what
 * was shown before, so the order of the steps within a test matters. Machine state 6 replaces the
 * pendant's text with a message about all sources. The last test uses the warning without the
 * indicators.
 */
#include "machine/estop/EStopIndicators.h"

#include "machine/RecordingWarningWindow.h"

#include <gtest/gtest.h>
#include <vector>

namespace velmora::machine {
namespace {

using RecordingWindow = test::RecordingWarningWindow;

class EStopIndicatorsTest : public ::testing::Test {
protected:
    // This is the indicators' own set-up, not the fixture's SetUp of GoogleTest. It runs before
    // each test body, so each test starts with indicators that no status has drawn.
    EStopIndicatorsTest() { indicators_.SetUp(); }

    // Sends the records one after the other, so a list such as activated, then released, plays a
    // transition. The default state 4 has no message of its own, which leaves the pendant line to
    // the pendant.
    void Feed(std::initializer_list<EStopBytes> steps, std::uint8_t state = 4) {
        for (const EStopBytes& bytes : steps) {
            indicators_.UpdateAll(bytes, state);
        }
    }

    // Each member is built from the one above it, so this order must stay: members are constructed
    // from top to bottom and destroyed in reverse.
    RecordingWindow window_;
    EStopWarning warning_{window_};
    EStopIndicators indicators_{warning_};
};

// A safety indicator never reads "inactive" before a status said so: after set-up and after
// ShowUnknown every indicator is neutral without text, and the next status draws it even when
// its bytes equal the last shown ones.
TEST_F(EStopIndicatorsTest, UnknownUntilAStatusDrawsEachIndicator) {
    // Checks colour and text together: the line is empty exactly when the colour is neutral, so an
    // unknown indicator cannot carry a leftover text.
    const auto expectAll = [this](IndicatorColour colour, const char* what) {
        for (EStopSource source :
             {EStopSource::Pendant, EStopSource::Chassis, EStopSource::Software}) {
            EXPECT_EQ(indicators_.Indicator(source).colour, colour) << what;
            EXPECT_TRUE(indicators_.Indicator(source).visible) << what;
            EXPECT_EQ(indicators_.Indicator(source).line.isEmpty(),
                      colour == IndicatorColour::Neutral)
                << what;
        }
    };
    expectAll(IndicatorColour::Neutral, "set up");
    Feed({{0, 0, 0, 0}});
    expectAll(IndicatorColour::Green, "first status");
    EXPECT_EQ(indicators_.Indicator(EStopSource::Chassis).line,
              QStringLiteral("Chassis E-Stop : INACTIVE"));
    indicators_.ShowUnknown();
    expectAll(IndicatorColour::Neutral, "link down");
    indicators_.UpdatePendantPair({0, 0, 0, 0});
    EXPECT_EQ(indicators_.Indicator(EStopSource::Pendant).colour, IndicatorColour::Green);
    EXPECT_EQ(indicators_.Indicator(EStopSource::Chassis).colour, IndicatorColour::Neutral)
        << "the pair rule draws the pendant only";
    // Going from unknown to inactive is no release, so nothing may have raised the warning on the
    // way.
    EXPECT_FALSE(warning_.IsShown());
}

// Drawn from unknown, every source gets its own picture (a released pendant beside an
// activated chassis has no earlier picture to keep) and the most severe state is the one on
// top: an activated source alone, else a released one alone, else all three.
TEST_F(EStopIndicatorsTest, DrawnFromUnknownTheMostSevereSourceIsOnTop) {
    using C = IndicatorColour;
    // Both arrays are indexed by EStopSource in the order pendant, chassis, software, which the
    // cast in the loop below relies on.
    struct Case {
        EStopBytes bytes;
        std::array<C, 3> colours;
        std::array<bool, 3> visible;
    };
    // In the first case the chassis is activated and the pendant released, so the chassis alone is
    // visible although the pendant is drawn yellow behind it. A 3 in the fourth byte alone turns
    // the pendant yellow and puts it on top.
    const Case cases[] = {
        {{2, 1, 0, 0}, {C::Yellow, C::Red, C::Green}, {false, true, false}},
        {{0, 2, 1, 0}, {C::Green, C::Yellow, C::Red}, {false, false, true}},
        {{0, 0, 2, 0}, {C::Green, C::Green, C::Yellow}, {false, false, true}},
        {{0, 0, 0, 3}, {C::Yellow, C::Green, C::Green}, {true, false, false}},
        {{0, 0, 0, 0}, {C::Green, C::Green, C::Green}, {true, true, true}},
    };
    for (const Case& c : cases) {
        // Forgets the previous case's picture. Without this a released source could keep the icon
        // it had before, and the result would depend on the order of the cases.
        indicators_.ShowUnknown();
        Feed({c.bytes});
        for (std::size_t i = 0; i < 3; ++i) {
            const EStopIndicator& indicator = indicators_.Indicator(static_cast<EStopSource>(i));
            EXPECT_EQ(indicator.colour, c.colours[i]) << int(c.bytes.pendant) << " source " << i;
            EXPECT_EQ(indicator.visible, c.visible[i]) << int(c.bytes.pendant) << " source " << i;
        }
    }
}

// Walks the pendant through activated, released and activated again. The release raises the
// warning, and the second activation closes it by destroying its window, not just by hiding it.
TEST_F(EStopIndicatorsTest, PendantReleaseAfterActivationWarnsAndReactivationCloses) {
    Feed({{1, 0, 0, 0}});
    EXPECT_EQ(indicators_.Indicator(EStopSource::Pendant).colour, IndicatorColour::Red);
    EXPECT_FALSE(indicators_.Indicator(EStopSource::Chassis).visible);
    Feed({{2, 0, 0, 0}});
    EXPECT_EQ(indicators_.Indicator(EStopSource::Pendant).colour, IndicatorColour::Yellow);
    EXPECT_EQ(indicators_.Indicator(EStopSource::Pendant).line,
              QStringLiteral("Pendant E-Stop : RELEASED!"));
    EXPECT_EQ(warning_.ShownText(), WarningText::PendantReleased);
    Feed({{1, 0, 0, 0}});
    EXPECT_FALSE(warning_.IsShown());
    EXPECT_EQ(window_.destroyed, 1);
}

TEST_F(EStopIndicatorsTest, PendantReleaseWhileChassisActivatedKeepsIconAndDoesNotWarn) {
    // The pendant turns red in the second step. Its release in the third changes the line but not
    // the colour, because the chassis is still activated. The same bytes drawn from unknown give
    // yellow instead.
    Feed({{0, 1, 0, 0}, {1, 1, 0, 0}, {2, 1, 0, 0}});
    EXPECT_EQ(indicators_.Indicator(EStopSource::Pendant).line,
              QStringLiteral("Pendant E-Stop : RELEASED!"));
    EXPECT_EQ(indicators_.Indicator(EStopSource::Pendant).colour, IndicatorColour::Red);
    EXPECT_FALSE(warning_.IsShown());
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
        Feed({c.activated, c.released});
        EXPECT_EQ(warning_.ShownText(), WarningText::ChassisReleased);
        EXPECT_EQ(indicators_.Indicator(c.source).colour, IndicatorColour::Yellow);
        EXPECT_TRUE(indicators_.Indicator(c.source).line.endsWith(QStringLiteral("RELEASED!")));
        // Activates the pendant while the chassis or software byte stays at released, so it is the
        // new activation that closes the warning and not the end of the release.
        Feed({{1, c.released.chassis, c.released.software, 0}});
        EXPECT_FALSE(warning_.IsShown());
        // Returns to all inactive, since both cases share one fixture and the second must not
        // start from the first one's release.
        Feed({{0, 0, 0, 0}});
    }
}

TEST_F(EStopIndicatorsTest, AuxClearingClosesTheWarning) {
    Feed({{1, 0, 0, 0}, {2, 0, 0, 0}});
    ASSERT_TRUE(warning_.IsShown());
    // The pendant is no longer released here, but the fourth byte is set and keeps the warning up.
    // Only the record with all bytes at zero closes it.
    Feed({{0, 0, 0, 3}});
    EXPECT_TRUE(warning_.IsShown()) << "aux still set";
    Feed({{0, 0, 0, 0}});
    EXPECT_FALSE(warning_.IsShown());
}

TEST_F(EStopIndicatorsTest, AsleepStateOverridesThePendantLine) {
    struct Case {
        std::uint8_t pendant;
        const char* line;
    };
    for (const Case& c : {Case{1, "E-Stop Activated! (Pendant)"},
                          Case{2, "Confirm machine is in a safe condition."},
                          Case{0, "Dismiss axis faults to resume control."}}) {
        const EStopBytes bytes{c.pendant, 0, 0, 0};
        indicators_.UpdateAll(bytes, 6);
        EXPECT_EQ(indicators_.Indicator(EStopSource::Pendant).line, QLatin1String(c.line));
        // The indicator and this function must give the same words for state 6, while in state 4
        // the function gives an empty text.
        EXPECT_EQ(MachineStateEStopText(6, bytes), QLatin1String(c.line));
        EXPECT_TRUE(MachineStateEStopText(4, bytes).isEmpty());
    }
}

// The shared warning follows the state of every record: an activated or released chassis or
// software e-stop decides it as the pendant's does, the activated ones are named, and once the
// machine is no longer asleep the pendant line is the pendant's own again, at once.
TEST_F(EStopIndicatorsTest, TheSharedWarningFollowsTheCurrentState) {
    struct Step {
        EStopBytes bytes;
        std::uint8_t machineState;
        const char* line;
    };
    // The steps run in sequence without a reset. Three times the bytes stay the same and only the
    // state leaves 6, as from the fourth step to the fifth, so the line must be redrawn even when
    // no e-stop byte has changed. Step seven shows that outside state 6 the line speaks for the
    // pendant alone: it reads inactive although the software e-stop is activated.
    const Step steps[] = {
        {{0, 1, 0, 0}, 6, "E-Stop Activated! (Chassis)"},
        {{1, 1, 1, 0}, 6, "E-Stop Activated! (Pendant, Chassis, Software)"},
        {{0, 2, 0, 0}, 6, "Confirm machine is in a safe condition."},
        {{0, 0, 0, 0}, 6, "Dismiss axis faults to resume control."},
        {{0, 0, 0, 0}, 4, "Pendant E-Stop : INACTIVE"},
        {{0, 0, 1, 0}, 6, "E-Stop Activated! (Software)"},
        {{0, 0, 1, 0}, 5, "Pendant E-Stop : INACTIVE"},
        {{2, 0, 0, 0}, 6, "Confirm machine is in a safe condition."},
        {{2, 0, 0, 0}, 4, "Pendant E-Stop : RELEASED!"},
    };
    for (const Step& step : steps) {
        indicators_.UpdateAll(step.bytes, step.machineState);
        EXPECT_EQ(indicators_.Indicator(EStopSource::Pendant).line, QLatin1String(step.line))
            << int{step.bytes.pendant} << int{step.bytes.chassis} << int{step.bytes.software}
            << " state " << int{step.machineState};
        // The function is compared for state 6 only, because in the other steps the expected line
        // is the pendant's own.
        if (step.machineState == 6) {
            EXPECT_EQ(MachineStateEStopText(6, step.bytes), QLatin1String(step.line));
        }
    }
}

TEST_F(EStopIndicatorsTest, PendantPairRuleIgnoresUnchangedPairs) {
    indicators_.UpdatePendantPair({1, 0, 0, 0});
    indicators_.UpdatePendantPair({2, 0, 0, 0});
    ASSERT_EQ(warning_.ShownText(), WarningText::PendantReleased);
    // Empties the record of the earlier release, so that the next check sees only what the
    // following call puts in.
    window_.texts.clear();
    indicators_.UpdatePendantPair({2, 1, 0, 0}); // chassis is not part of the pair
    EXPECT_TRUE(window_.texts.empty());
    // The ignored chassis byte must not be stored as shown, so that a later full update still
    // finds a change from 0 to 1.
    EXPECT_EQ(indicators_.LastShown().chassis, 0);
}

// Three calls to Show create one window and show it three times, but set only two texts, because
// the second call repeats the first one's text.
TEST(EStopWarningTest, ShowCreatesOnceAndSetsTextOnlyWhenItChanges) {
    RecordingWindow window;
    EStopWarning warning(window);
    warning.Show(WarningText::ChassisReleased);
    warning.Show(WarningText::ChassisReleased);
    warning.Show(WarningText::ReleaseBeforeClearing);
    EXPECT_EQ(window.created, 1);
    EXPECT_EQ(window.shown, 3);
    ASSERT_EQ(window.texts.size(), 2U);
    EXPECT_EQ(window.texts[1],
              QStringLiteral("The Estop must be released before faults can be cleared"));
    warning.Close();
    // Closing again without a window does nothing, so the count of destroyed windows stays at one.
    warning.Close();
    EXPECT_EQ(window.destroyed, 1);
    warning.Show(WarningText::ChassisReleased);
    EXPECT_EQ(window.created, 2);
    EXPECT_EQ(window.texts.size(), 3U) << "text is put in again after a close";
}

} // namespace
} // namespace velmora::machine
