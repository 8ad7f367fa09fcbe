// The auto-tuner's measurement: the records on an even time base, the moves it plans inside the
// travel window, the measured response, and its verdict on a proof.

#include "machine/autotune/ExcitationPlan.h"
#include "machine/autotune/ProofVerdict.h"
#include "machine/autotune/ResponseEstimate.h"
#include "machine/autotune/UniformSeries.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace velmora::machine::autotune {
namespace {

// A record at t ns of a carriage at counts (the motor and the wind-up following from it).
records::AxisTuningSample Record(std::int64_t t, std::int32_t counts) {
    records::AxisTuningSample r;
    r.timeNs = t;
    r.linPosSrc = counts;
    r.linPosCmd = counts + 10;
    r.velPosSrc = counts * 2; // rotary 4000 counts on a 5 mm lead: 800 counts a mm
    r.syncErr = 3;
    r.current = static_cast<float>(counts) / 1000.0F;
    return r;
}

// Records of a ramp of 1 count per microsecond, read with jitter, twice, late and with a gap:
// the grid holds the ramp's values at whole milliseconds of controller time, and the gap starts
// a new segment.
TEST(UniformSeries, PlacesRecordsByTheirOwnTimeStamps) {
    const auto at = [](std::int64_t t) { return Record(t, static_cast<std::int32_t>(t / 1000)); };
    const std::vector<records::AxisTuningSample> records = {
        at(1'000'000),  at(1'900'000),  at(1'900'000), // read twice
        at(3'300'000),                                 // one read late, one missed
        at(3'100'000),                                 // older than the last: dropped
        at(4'000'000),  at(10'000'000),                // a gap of 6 ms
        at(11'000'000),
    };
    const EncoderScale scale{2000.0, 4000.0, 5.0};
    const std::vector<Segment> segments = ToSegments(records, scale);
    ASSERT_EQ(segments.size(), 2U);
    const Segment& first = segments[0];
    EXPECT_EQ(first.startNs, 1'000'000);
    ASSERT_EQ(first.Size(), 4U); // 1, 2, 3, 4 ms
    for (std::size_t k = 0; k < first.Size(); ++k) {
        const double counts = 1000.0 * static_cast<double>(k + 1);
        EXPECT_NEAR(first.carriage[k], counts / 2000.0, 1e-9) << k;
        EXPECT_NEAR(first.motor[k], 2.0 * counts * 5.0 / 4000.0, 1e-9) << k;
        EXPECT_NEAR(first.command[k], (counts + 10.0) / 2000.0, 1e-9) << k;
        EXPECT_NEAR(first.windUp[k], 3.0 / 2000.0, 1e-12) << k;
        EXPECT_NEAR(first.current[k], counts / 1000.0, 1e-6) << k;
    }
    EXPECT_EQ(segments[1].startNs, 10'000'000);
    EXPECT_EQ(segments[1].Size(), 2U);
    EXPECT_TRUE(ToSegments({}, scale).empty());
}

// Every planned target lies inside the window less its inset, whatever the window and wherever
// the axis starts; the first leg goes to the far end, gently, and the rest come back at the
// speed and acceleration allowed.
TEST(ExcitationPlan, KeepsEveryTargetInsideTheWindow) {
    struct Case {
        TravelWindow window;
        double from;
    };
    const Case cases[] = {
        {{100.0, 160.0}, 150.0}, {{100.0, 160.0}, 100.0}, {{100.0, 160.0}, 160.0},
        {{-0.5, 3.5}, 0.0},      {{20.0, 300.0}, 21.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        const TravelWindow ends = UsableEnds(c.window);
        const double inset = std::max(kLeastInset, kInsetShare * (c.window.high - c.window.low));
        EXPECT_NEAR(ends.low, c.window.low + inset, 1e-12);
        EXPECT_NEAR(ends.high, c.window.high - inset, 1e-12);
        const PlannedLeg first = FirstLeg(c.from, c.window, 100.0, 1000.0);
        EXPECT_EQ(first.target, c.from - ends.low >= ends.high - c.from ? ends.low : ends.high);
        EXPECT_EQ(first.speed, 50.0);
        EXPECT_EQ(first.acceleration, 250.0);
        const auto legs = ExcitationLegs(first.target, c.window, 100.0, 1000.0);
        ASSERT_GE(legs.size(), 6U);
        double at = first.target;
        for (const PlannedLeg& leg : legs) {
            EXPECT_GE(leg.target, ends.low);
            EXPECT_LE(leg.target, ends.high);
            EXPECT_NE(leg.target, at) << "every leg moves";
            EXPECT_LE(leg.speed, 100.0);
            EXPECT_LE(leg.acceleration, 1000.0);
            at = leg.target;
        }
    }
}

// A rigid mass gaining 400 mm/s^2 per amp under a current of two sines: the estimate is
// 400 / (j w) at both, and says the current holds next to nothing in between.
TEST(ResponseEstimate, RecoversARigidMass) {
    constexpr double kAccelPerAmp = 400.0;
    constexpr double kDt = 0.001;
    const double w1 = 2.0 * std::numbers::pi * 5.0;
    const double w2 = 2.0 * std::numbers::pi * 40.0;
    Segment s;
    for (int k = 0; k < 4000; ++k) {
        const double t = k * kDt;
        s.current.push_back(std::sin(w1 * t) + 0.5 * std::sin(w2 * t));
        // The position of the mass under that current (its motion's constant terms left out).
        s.motor.push_back(-kAccelPerAmp *
                          (std::sin(w1 * t) / (w1 * w1) + 0.5 * std::sin(w2 * t) / (w2 * w2)));
        s.carriage.push_back(s.motor.back());
        s.windUp.push_back(0.0);
        s.command.push_back(0.0);
    }
    const std::vector<double> hz = {5.0, 20.0, 40.0};
    const auto points = EstimateMotorResponse(std::span(&s, 1), hz);
    ASSERT_EQ(points.size(), 3U);
    for (const std::size_t i : {std::size_t{0}, std::size_t{2}}) {
        const double w = 2.0 * std::numbers::pi * hz[i];
        // Central differences read the speed a little low at 40 Hz (sin(w dt) / (w dt)).
        const double expected = kAccelPerAmp / w * std::sin(w * kDt) / (w * kDt);
        EXPECT_NEAR(std::abs(points[i].value), expected, 0.01 * expected) << hz[i];
        EXPECT_NEAR(std::arg(points[i].value), -std::numbers::pi / 2.0, 0.02) << hz[i];
    }
    EXPECT_LT(points[1].power, 1e-3 * points[2].power);
    EXPECT_EQ(LogFrequencies(1.0, 100.0, 3), (std::vector<double>{1.0, 10.0, 100.0}));
}

StepFigures Figures(std::optional<double> settling, double overshootPercent, bool ringing = false,
                    double peakCurrent = 1.0, bool interrupted = false) {
    StepFigures f;
    f.settlingTime = settling;
    f.overshootPercent = overshootPercent;
    if (ringing) {
        f.ringing = Ringing{18.0, 0.8, 6};
    }
    f.peakCurrent = peakCurrent;
    f.interrupted = interrupted;
    return f;
}

TEST(ProofVerdict, KeepsOnlyGainsThatDidBetterOnTheSameMove) {
    struct Case {
        const char* name;
        StepFigures before;
        StepFigures after;
        bool better;
        const char* reasonHas;
    };
    const Case cases[] = {
        {"settles sooner", Figures(0.2, 1.0), Figures(0.1, 1.0), true, "settles in 100 ms"},
        {"settles later", Figures(0.1, 1.0), Figures(0.2, 0.0), false, "old ones in 100 ms"},
        {"settles where the old did not", Figures(std::nullopt, 1.0), Figures(0.3, 1.0), true,
         "did not settle"},
        {"does not settle", Figures(0.2, 1.0), Figures(std::nullopt, 1.0), false, "did not settle"},
        {"overshoots", Figures(0.2, 1.0), Figures(0.1, 7.0), false, "overshoot by 7.00 %"},
        {"overshoots less than the old", Figures(0.2, 9.0), Figures(0.1, 8.0), true, "100 ms"},
        {"ends the ringing a little later", Figures(0.2, 1.0, true), Figures(0.21, 1.0), true,
         "ringing"},
        {"ends the ringing much later", Figures(0.2, 1.0, true), Figures(0.3, 1.0), false,
         "300 ms"},
        {"reaches the current limit", Figures(0.2, 1.0), Figures(0.1, 1.0, false, 4.0), false,
         "current limit"},
        {"interrupted", Figures(0.2, 1.0), Figures(0.1, 1.0, false, 1.0, true), false,
         "did not finish"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Verdict v = JudgeProof(c.before, c.after, 4.0);
        EXPECT_EQ(v.better, c.better);
        EXPECT_TRUE(v.reason.contains(QLatin1String(c.reasonHas))) << v.reason.toStdString();
    }
}

} // namespace
} // namespace velmora::machine::autotune
