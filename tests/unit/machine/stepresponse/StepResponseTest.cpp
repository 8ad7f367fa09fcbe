// Step-response figures of sample sets with known answers: first- and second-order responses
// generated here, legs of a cycle, captures that start or end mid-move.

#include "machine/stepresponse/StepResponse.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>

namespace velmora::machine {
namespace {

constexpr double kPi = std::numbers::pi;

// A command that jumps from `from` to `to` at stepAt (s) and a response y(t - stepAt) in
// parts of the step, sampled every dt from 0 to until; settled once the command has rested at
// the target for settleAfter seconds.
struct Generated {
    std::int32_t from = 0;
    std::int32_t to = 10000;
    double stepAt = 0.1;
    double dt = 0.001;
    double until = 1.0;
    std::function<double(double)> y;
    double settleAfter = 1e9;
};

std::vector<StepSample> Samples(const Generated& g) {
    std::vector<StepSample> out;
    const double step = g.to - g.from;
    for (int i = 0; i * g.dt <= g.until + 1e-12; ++i) {
        const double t = i * g.dt;
        StepSample s;
        s.time = t;
        const bool after = t >= g.stepAt;
        s.linPosCmd = after ? g.to : g.from;
        s.linPosSrc = static_cast<std::int32_t>(
            std::lround(g.from + (after ? step * g.y(t - g.stepAt) : 0.0)));
        s.linPosErr = s.linPosCmd - s.linPosSrc;
        s.settled = after && t - g.stepAt >= g.settleAfter;
        out.push_back(s);
    }
    return out;
}

std::vector<StepResponse> Legs(StepResponseTracker& tracker, const std::vector<StepSample>& in,
                               bool finish = true) {
    std::vector<StepResponse> legs;
    for (const StepSample& s : in) {
        if (auto leg = tracker.Take(s)) {
            legs.push_back(*leg);
        }
    }
    if (finish) {
        if (auto leg = tracker.Finish()) {
            legs.push_back(*leg);
        }
    }
    return legs;
}

// y(t) of a second-order system with damping zeta and natural frequency wn (rad/s).
std::function<double(double)> SecondOrder(double zeta, double wn) {
    return [zeta, wn](double t) {
        const double wd = wn * std::sqrt(1.0 - zeta * zeta);
        const double phi = std::acos(zeta);
        return 1.0 -
               std::exp(-zeta * wn * t) / std::sqrt(1.0 - zeta * zeta) * std::sin(wd * t + phi);
    };
}

// The last time |y - 1| exceeds share, by dense evaluation of the closed form.
double LastOutside(const std::function<double(double)>& y, double share, double until) {
    double last = 0.0;
    for (double t = 0.0; t <= until; t += 1e-6) {
        if (std::abs(y(t) - 1.0) > share) {
            last = t;
        }
    }
    return last;
}

TEST(StepResponse, FirstOrderResponses) {
    const double tau = 0.020;
    struct Case {
        std::int32_t from;
        std::int32_t to;
    };
    // Up and down: the figures do not depend on the direction or where the leg starts.
    for (const Case c : {Case{0, 10000}, Case{50000, 40000}, Case{-3000, 7000}}) {
        Generated g;
        g.from = c.from;
        g.to = c.to;
        g.y = [tau](double t) { return 1.0 - std::exp(-t / tau); };
        StepResponseTracker tracker(50);
        const auto legs = Legs(tracker, Samples(g));
        ASSERT_EQ(legs.size(), 1U) << c.from;
        const StepResponse& r = legs[0];
        EXPECT_EQ(r.from, c.from);
        EXPECT_EQ(r.target, c.to);
        EXPECT_NEAR(r.start, g.stepAt - g.dt, 1e-9) << "the last sample at rest";
        ASSERT_TRUE(r.riseTime);
        EXPECT_NEAR(*r.riseTime, tau * std::log(9.0), 0.001);
        EXPECT_EQ(r.overshootPercent, 0.0);
        // Within 50 of 10000 counts: exp(-t/tau) <= 0.005, counted from the leg's start.
        ASSERT_TRUE(r.settlingTime);
        EXPECT_NEAR(*r.settlingTime, tau * std::log(200.0) + g.dt, 0.002);
        EXPECT_EQ(r.peakError, 10000) << "the whole step at the jump";
    }
}

TEST(StepResponse, SecondOrderOvershootRiseAndSettling) {
    struct Case {
        double zeta;
        double hz;
    };
    for (const Case c : {Case{0.3, 10.0}, Case{0.6, 5.0}, Case{0.15, 20.0}}) {
        Generated g;
        g.y = SecondOrder(c.zeta, 2.0 * kPi * c.hz);
        g.until = 3.0;
        StepResponseTracker tracker(100); // 1 % of the step
        const auto legs = Legs(tracker, Samples(g));
        ASSERT_EQ(legs.size(), 1U);
        const StepResponse& r = legs[0];
        const double overshoot = 100.0 * std::exp(-c.zeta * kPi / std::sqrt(1.0 - c.zeta * c.zeta));
        EXPECT_NEAR(r.overshootPercent, overshoot, 0.1) << c.zeta;
        // 10 % and 90 % of the closed form, found densely.
        double t10 = 0.0;
        double t90 = 0.0;
        for (double t = 0.0; t90 == 0.0; t += 1e-6) {
            if (t10 == 0.0 && g.y(t) >= 0.1) {
                t10 = t;
            }
            if (g.y(t) >= 0.9) {
                t90 = t;
            }
        }
        ASSERT_TRUE(r.riseTime);
        EXPECT_NEAR(*r.riseTime, t90 - t10, 0.0005) << c.zeta;
        ASSERT_TRUE(r.settlingTime);
        EXPECT_NEAR(*r.settlingTime, LastOutside(g.y, 0.01, 3.0) + g.dt, 0.002) << c.zeta;
    }
}

TEST(StepResponse, CoarseSamplesAndRampedCommands) {
    // A ramped command at the plot's 60 ms update period: the leg starts where the command
    // left rest; the response lags the ramp by tau.
    std::vector<StepSample> in;
    const double tau = 0.05;
    for (int i = 0; i <= 50; ++i) {
        const double t = i * 0.06;
        const double ramp = std::clamp((t - 0.3) / 0.6, 0.0, 1.0);
        StepSample s;
        s.time = t;
        s.linPosCmd = static_cast<std::int32_t>(std::lround(20000 * ramp));
        const double lagged = std::clamp((t - 0.3 - tau) / 0.6, 0.0, 1.0);
        s.linPosSrc = static_cast<std::int32_t>(std::lround(20000 * lagged));
        s.linPosErr = s.linPosCmd - s.linPosSrc;
        s.settled = t > 1.2;
        in.push_back(s);
    }
    StepResponseTracker tracker(10);
    const auto legs = Legs(tracker, in);
    ASSERT_EQ(legs.size(), 1U);
    EXPECT_NEAR(legs[0].start, 0.3, 1e-9);
    ASSERT_TRUE(legs[0].riseTime);
    EXPECT_NEAR(*legs[0].riseTime, 0.8 * 0.6, 0.001);
    EXPECT_NEAR(legs[0].end, 1.26, 1e-9) << "ended by the first settled sample at the target";
    ASSERT_TRUE(legs[0].settlingTime);
    EXPECT_NEAR(*legs[0].settlingTime, 0.96 - 0.3, 1e-9);
    EXPECT_EQ(legs[0].peakError, 1667); // tau / 0.6 of the step
}

TEST(StepResponse, EveryLegOfACycleOnce) {
    // Out and back twice; each leg is left as soon as the command rests, before settling.
    std::vector<StepSample> in;
    const std::array<std::int32_t, 5> targets = {0, 8000, 0, 8000, 0};
    double t = 0.0;
    std::int32_t src = 0;
    for (; t < 0.09; t += 0.02) {
        in.push_back({t, 0, 0, 0, true}); // at rest before the first leg
    }
    for (std::size_t leg = 1; leg < targets.size(); ++leg) {
        for (int i = 0; i < 30; ++i, t += 0.02) {
            const std::int32_t cmd = i == 0 ? targets[leg - 1] : targets[leg];
            src += (cmd - src) / 3;
            in.push_back({t, cmd, src, cmd - src, false});
        }
    }
    StepResponseTracker tracker(5);
    const auto legs = Legs(tracker, in);
    ASSERT_EQ(legs.size(), 4U);
    for (std::size_t i = 0; i < legs.size(); ++i) {
        EXPECT_EQ(legs[i].from, targets[i]) << i;
        EXPECT_EQ(legs[i].target, targets[i + 1]) << i;
        EXPECT_NEAR(legs[i].start, 0.1 + 0.6 * static_cast<double>(i), 1e-9) << i;
        EXPECT_EQ(legs[i].overshootPercent, 0.0);
        EXPECT_TRUE(legs[i].riseTime);
    }
}

TEST(StepResponse, WhatCannotBeMeasured) {
    // A capture that starts mid-move: that leg has no start and is not reported.
    std::vector<StepSample> in;
    for (int i = 0; i < 20; ++i) {
        const std::int32_t cmd = std::min(i * 500, 5000);
        in.push_back({i * 0.02, cmd, cmd, 0, i > 15});
    }
    StepResponseTracker tracker(5);
    EXPECT_TRUE(Legs(tracker, in).empty());

    // Ringing that never calms down within the window, ended by the capture.
    Generated ringing;
    ringing.y = [](double t) { return 1.0 + 0.2 * std::sin(2.0 * kPi * 8.0 * t); };
    ringing.until = 0.5;
    tracker.Clear();
    auto legs = Legs(tracker, Samples(ringing));
    ASSERT_EQ(legs.size(), 1U);
    EXPECT_FALSE(legs[0].settlingTime);
    EXPECT_NEAR(legs[0].overshootPercent, 20.0, 0.1);
    EXPECT_TRUE(StepResponseText(legs[0]).contains(QLatin1String("not settled")));

    // A response that never reaches 90 % has no rise time.
    Generated stuck;
    stuck.y = [](double t) { return std::min(t * 10.0, 0.5); };
    tracker.Clear();
    legs = Legs(tracker, Samples(stuck));
    ASSERT_EQ(legs.size(), 1U);
    EXPECT_FALSE(legs[0].riseTime);
    EXPECT_TRUE(StepResponseText(legs[0]).startsWith(QLatin1String("Rise -")));

    // A move still under way when the capture ends gives nothing.
    tracker.Clear();
    for (int i = 0; i < 10; ++i) {
        tracker.Take({i * 0.02, i < 5 ? 0 : i * 100, 0, 0, false});
    }
    EXPECT_FALSE(tracker.Finish());
}

TEST(StepResponse, ALegThatNeverSettlesIsGivenUpAndTheNextOneMeasured) {
    StepResponseTracker tracker(5);
    double t = 0.0;
    const auto take = [&tracker, &t](std::int32_t cmd, std::int32_t src, bool settled) {
        t += 0.02;
        return tracker.Take({t, cmd, src, cmd - src, settled});
    };
    for (int i = 0; i < 5; ++i) {
        take(0, 0, true);
    }
    // The command rests at 1000 but the axis never gets there.
    for (std::size_t i = 0; i < StepResponseTracker::kMaxLegSamples + 10; ++i) {
        EXPECT_FALSE(take(1000, 500, false)) << i;
    }
    // Freed, the axis follows the next command: the leg given up is not measured when the
    // command leaves, the next one is, from where the command rested.
    EXPECT_FALSE(take(2000, 500, false));
    take(2000, 1500, false);
    take(2000, 2000, false);
    const auto leg = take(2000, 2000, true);
    ASSERT_TRUE(leg);
    EXPECT_EQ(leg->from, 1000);
    EXPECT_EQ(leg->target, 2000);
    EXPECT_EQ(leg->peakError, 1500);
}

TEST(StepResponse, Text) {
    StepResponse r;
    r.riseTime = 0.01234;
    r.overshootPercent = 4.06;
    r.settlingTime = 0.0852;
    r.peakError = 37;
    EXPECT_EQ(
        StepResponseText(r),
        QStringLiteral("Rise 12.3 ms  Overshoot 4.1 %  Settling 85 ms  Peak error 37 counts"));
}

} // namespace
} // namespace velmora::machine
