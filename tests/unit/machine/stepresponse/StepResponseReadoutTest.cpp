// The step-response readout fed the way the Tuning view feeds it: feedback replies go through
// the plot's model, and whatever the model takes (or clears) reaches the readout.

#include "machine/stepresponse/StepResponseReadout.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace velmora::machine {
namespace {

using Sample = records::AxisTuningSample;

constexpr std::int64_t kMs = 1'000'000;
constexpr std::size_t kAxis = 1; // Y: X and Z stand still in every reply
const QString kNone(QChar(0x2014));

// LinPosSrc of a leg, in parts of the step, one per 20 ms sample from the one where the command
// jumps: 10 % is passed 10 ms in and 90 % 90 ms in (rise 80 ms), 10 % overshoot at 120 ms, 5 %
// beyond the target at 140 ms and on it from 160 ms.
constexpr std::array<double, 12> kResponse = {0.0, 0.2,  0.4, 0.6, 0.8, 1.0,
                                              1.1, 1.05, 1.0, 1.0, 1.0, 1.0};
// The controller reports the leg settled from this sample on.
constexpr std::size_t kSettledFrom = 9;

// The plot's model at the 20 ms period on Y and the readout following it, fed one reply per
// 20 ms tick.
class Rig {
public:
    Rig() {
        plot.SetAxis(static_cast<int>(kAxis));
        plot.SetPeriod(20);
        readout.Follow(plot);
    }

    // One tick; true when the figures changed.
    bool Tick(std::int32_t cmd, std::int32_t src, bool settled) {
        stampMs_ += 20;
        AxisFeedback feedback{};
        for (Sample& s : feedback) {
            s.timeNs = stampMs_ * kMs;
            s.loopFlags = Sample::kLoopSettled;
        }
        Sample& y = feedback[kAxis];
        y.linPosCmd = cmd;
        y.linPosSrc = src;
        y.linPosErr = cmd - src;
        y.loopFlags = settled ? Sample::kLoopSettled : Sample::kLoopMoving;
        return readout.Follow(plot, plot.OnFeedback(feedback));
    }

    void Rest(std::int32_t at, int ticks) {
        for (int i = 0; i < ticks; ++i) {
            Tick(at, at, true);
        }
    }

    // A step from..to with kResponse, its samples up to (not including) `until`.
    void Step(std::int32_t from, std::int32_t to, std::size_t until = kResponse.size()) {
        for (std::size_t i = 0; i < until; ++i) {
            const double src = from + (to - from) * kResponse[i];
            Tick(to, static_cast<std::int32_t>(std::lround(src)), i >= kSettledFrom);
        }
    }

    TuningPlotModel plot;
    StepResponseReadout readout;

private:
    std::int64_t stampMs_ = 1000;
};

using Texts = std::array<QString, kStepResponseFields>;

TEST(StepResponseReadout, AStepShowsItsFiguresOnceTheLegIsOver) {
    struct Case {
        std::uint32_t window;
        std::int32_t from;
        std::int32_t to;
        Texts texts;
    };
    // The leg starts at the last sample at rest, 20 ms before the jump. Within 100 counts of the
    // target from 160 ms after the jump, within 600 from 140 ms. Going down, the figures are
    // the same.
    const std::vector<Case> cases = {
        {100, 5000, 15000, {"80.0 ms", "10.0 %", "180 ms", "10000 counts"}},
        {600, 5000, 15000, {"80.0 ms", "10.0 %", "160 ms", "10000 counts"}},
        {100, 15000, 11000, {"80.0 ms", "10.0 %", "180 ms", "4000 counts"}},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.readout.SetWindow(c.window);
        EXPECT_EQ(rig.readout.Texts(), (Texts{kNone, kNone, kNone, kNone}));
        rig.Rest(c.from, 5);
        rig.Step(c.from, c.to, kSettledFrom);
        EXPECT_FALSE(rig.readout.Latest()) << "the leg is still going on";
        EXPECT_TRUE(rig.Tick(c.to, c.to, true)) << "settled at the target";
        ASSERT_TRUE(rig.readout.Latest());
        EXPECT_EQ(rig.readout.Latest()->from, c.from);
        EXPECT_EQ(rig.readout.Latest()->target, c.to);
        EXPECT_EQ(rig.readout.Texts(), c.texts) << c.window << " " << c.to;
        // Resting on changes nothing.
        for (int i = 0; i < 5; ++i) {
            EXPECT_FALSE(rig.Tick(c.to, c.to, true));
        }
        EXPECT_EQ(rig.readout.Texts(), c.texts);
    }
}

TEST(StepResponseReadout, AFigureTheLegNeverReachedIsSaidSo) {
    Rig rig;
    rig.readout.SetWindow(10);
    rig.Rest(0, 5);
    // Stuck at 85 % of the step, then the command moves on (a cycle's next leg): the leg ends.
    for (int i = 0; i < 6; ++i) {
        rig.Tick(10000, i == 0 ? 0 : 8500, false);
    }
    EXPECT_TRUE(rig.Tick(0, 8500, false));
    EXPECT_EQ(rig.readout.Texts(), (Texts{"not reached", "0.0 %", "not settled", "10000 counts"}));
}

TEST(StepResponseReadout, WhateverClearsThePlotClearsTheFigures) {
    struct Case {
        const char* name;
        std::function<void(TuningPlotModel&)> clear;
    };
    const std::vector<Case> cases = {
        {"a connection", [](TuningPlotModel& plot) { plot.Clear(); }},
        {"another axis", [](TuningPlotModel& plot) { plot.SetAxis(2); }},
        {"another update period", [](TuningPlotModel& plot) { plot.SetPeriod(60); }},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.readout.SetWindow(100);
        rig.Rest(0, 5);
        rig.Step(0, 10000);
        ASSERT_TRUE(rig.readout.Latest()) << c.name;

        c.clear(rig.plot);
        EXPECT_TRUE(rig.readout.Follow(rig.plot)) << c.name;
        EXPECT_FALSE(rig.readout.Latest()) << c.name;
        EXPECT_EQ(rig.readout.Texts(), (Texts{kNone, kNone, kNone, kNone})) << c.name;
    }
}

TEST(StepResponseReadout, AGoRightAfterAClearIsMeasuredFromItsFirstSettledSample) {
    struct Case {
        const char* name;
        bool settled;
        bool measured;
    };
    // Settled, the controller says the command rests there; otherwise it takes samples in a
    // row at one place to know.
    for (const Case c : {Case{"settled", true, true}, Case{"not yet settled", false, false}}) {
        Rig rig;
        rig.readout.SetWindow(100);
        rig.Rest(0, 5);
        rig.plot.SetAxis(0);
        rig.plot.SetAxis(static_cast<int>(kAxis));
        rig.readout.Follow(rig.plot);
        rig.Tick(0, 0, c.settled);
        rig.Step(0, 10000);
        EXPECT_EQ(rig.readout.Latest().has_value(), c.measured) << c.name;
        if (c.measured) {
            EXPECT_EQ(rig.readout.Texts()[2], QStringLiteral("180 ms")) << c.name;
        }
    }
}

TEST(StepResponseReadout, ALegTheClearCutThroughIsNotMeasured) {
    Rig rig;
    rig.readout.SetWindow(100);
    rig.Rest(0, 5);
    rig.Step(0, 10000, 3);
    rig.plot.Clear();
    rig.readout.Follow(rig.plot);
    // The rest of the leg, then resting: only its end was seen after the clear.
    for (std::size_t i = 3; i < kResponse.size(); ++i) {
        rig.Tick(10000, static_cast<std::int32_t>(std::lround(10000 * kResponse[i])),
                 i >= kSettledFrom);
    }
    rig.Rest(10000, 5);
    EXPECT_FALSE(rig.readout.Latest());
    // The next leg is measured from there.
    rig.Step(10000, 0);
    ASSERT_TRUE(rig.readout.Latest());
    EXPECT_EQ(rig.readout.Latest()->from, 10000);
    EXPECT_EQ(rig.readout.Texts()[0], QStringLiteral("80.0 ms"));
}

TEST(StepResponseReadout, AFrozenPlotTakesNothing) {
    Rig rig;
    rig.readout.SetWindow(100);
    rig.Rest(0, 5);
    rig.Step(0, 10000);
    const Texts first = rig.readout.Texts();
    ASSERT_EQ(first[2], QStringLiteral("180 ms"));

    // Frozen, a leg out and half of the next pass unseen; the figures on show stay.
    rig.plot.Freeze();
    rig.readout.Follow(rig.plot);
    rig.Rest(10000, 3);
    rig.Step(10000, 20000);
    rig.Step(20000, 30000, 4);
    EXPECT_EQ(rig.readout.Texts(), first);

    // Un-frozen in the middle of that leg: its end alone is no leg, nor is it one from where
    // the axis stood before the freeze.
    rig.plot.EndFreeze();
    rig.readout.Follow(rig.plot);
    for (std::size_t i = 4; i < kResponse.size(); ++i) {
        rig.Tick(30000, static_cast<std::int32_t>(std::lround(20000 + 10000 * kResponse[i])),
                 i >= kSettledFrom);
    }
    rig.Rest(30000, 5);
    ASSERT_TRUE(rig.readout.Latest());
    EXPECT_EQ(rig.readout.Latest()->from, 0) << "still the leg before the freeze";
    EXPECT_EQ(rig.readout.Texts(), first);
}

TEST(StepResponseReadout, AGoThatEndsAFreezeIsMeasuredWhole) {
    Rig rig;
    rig.readout.SetWindow(100);
    rig.Rest(0, 5);
    rig.plot.Freeze();
    rig.readout.Follow(rig.plot);
    rig.Rest(0, 20); // seconds later, still standing settled at 0
    // Go: the move is sent and the freeze ends before the next reply.
    rig.plot.EndFreeze();
    rig.readout.Follow(rig.plot);
    rig.Step(0, 10000);
    ASSERT_TRUE(rig.readout.Latest());
    EXPECT_EQ(rig.readout.Latest()->from, 0);
    EXPECT_EQ(rig.readout.Latest()->target, 10000);
    // The freeze's 400 ms add nothing to the plot's time, nor to the figures; the leg starts at
    // the jump rather than a sample before it.
    EXPECT_EQ(rig.readout.Texts(), (Texts{"80.0 ms", "10.0 %", "160 ms", "10000 counts"}));
}

} // namespace
} // namespace velmora::machine
