// The figures of test moves with known answers: 1 ms captures built here from closed forms whose
// settling time, ring frequency and decay are worked out by hand below, and the texts the Tuning
// view and the command line show of them.

#include "machine/stepresponse/StepAnalysis.h"

#include "machine/stepresponse/StepFiguresText.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace velmora::machine {
namespace {

using records::AxisTuningSample;

constexpr std::int64_t kMs = 1'000'000;
// The captures start at some controller time, not at 0: every figure is relative.
constexpr std::int64_t kClockAt = 7'000 * kMs;
constexpr std::uint32_t kBand = 4;

// One record a millisecond: the command rests at `from` until restMs, ramps linearly to `to`
// over moveMs (moving flag set), the position lagging `lag` counts behind it, then rests at `to`
// while the position is `to` + residual(tau) (rounded to counts, tau in s after the command
// end). The current is currentDuringMove during the move, then -currentPerCount x residual.
// The Settled flag is set from settledAtMs after the command end on, when given.
struct Synthetic {
    std::int32_t from = 0;
    std::int32_t to = 10000;
    int restMs = 50;
    int moveMs = 200;
    std::int32_t lag = 50;
    std::function<double(double)> residual = [](double) { return 0.0; };
    float currentDuringMove = 1.5F;
    double currentPerCount = 0.08;
    int tailMs = 700;
    std::optional<int> settledAtMs;
    // The axis faults at this many ms after the start of the move: the command holds where the
    // position is and the moving flag clears.
    std::optional<int> faultAtMs;
};

std::vector<AxisTuningSample> Capture(const Synthetic& g) {
    std::vector<AxisTuningSample> out;
    const int endMs = g.restMs + g.moveMs;
    const std::int32_t step = g.to - g.from;
    std::optional<std::int32_t> heldAt;
    for (int t = 0; t <= endMs + g.tailMs; ++t) {
        AxisTuningSample s;
        s.timeNs = kClockAt + t * kMs;
        if (g.faultAtMs && t >= g.restMs + *g.faultAtMs) {
            heldAt = heldAt.value_or(out.back().linPosSrc);
            s.linPosCmd = *heldAt;
            s.linPosSrc = *heldAt;
        } else if (t <= g.restMs) {
            s.linPosCmd = g.from;
            s.linPosSrc = g.from;
        } else if (t < endMs) {
            s.linPosCmd = g.from + static_cast<std::int32_t>(std::lround(
                                       static_cast<double>(step) * (t - g.restMs) / g.moveMs));
            s.linPosSrc = s.linPosCmd - (step > 0 ? g.lag : -g.lag);
            s.current = step > 0 ? g.currentDuringMove : -g.currentDuringMove;
            s.loopFlags = AxisTuningSample::kLoopMoving;
        } else {
            const double r = g.residual(static_cast<double>(t - endMs) * 1e-3);
            s.linPosCmd = g.to;
            s.linPosSrc = g.to + static_cast<std::int32_t>(std::lround(r));
            s.current =
                static_cast<float>(-g.currentPerCount * static_cast<double>(s.linPosSrc - g.to));
            if (g.settledAtMs && t - endMs >= *g.settledAtMs) {
                s.loopFlags = AxisTuningSample::kLoopSettled;
            }
        }
        s.linPosErr = s.linPosCmd - s.linPosSrc;
        if (heldAt) {
            s.loopFlags = 0;
            s.current = 0.0F;
        }
        out.push_back(s);
    }
    return out;
}

// The leg as a capture hands it over: from the last record at rest before the move.
std::vector<AxisTuningSample> Leg(const Synthetic& g) {
    std::vector<AxisTuningSample> all = Capture(g);
    all.erase(all.begin(), all.begin() + g.restMs);
    return all;
}

// An 18 Hz ring of the carriage after the command ends: r(tau) = A e^(-s tau) sin(w tau), with
// w = 2 pi 18 and s = 18 ln 2 (the amplitude halves every cycle), A scaled so the first peak is
// 25 counts. Its lobes (half cycles) peak at 25 x 2^(-k/2): 25, 17.7, 12.5, 8.8, 6.25, 4.4 ...,
// sampled and rounded 25, 18, 12, 9, 6, 4; the last record outside +-4 counts is on the way down
// from the 6.25 lobe at tau = 130 ms (r = 4.53), so it is settled from 131 ms. Zero crossings lie
// every 27.78 ms (w tau = k pi).
double Ring(double tau) {
    constexpr double kW = 2.0 * std::numbers::pi * 18.0;
    const double s = 18.0 * std::numbers::ln2;
    const double firstPeak = std::atan(kW / s) / kW;
    const double a = 25.0 / (std::exp(-s * firstPeak) * std::sin(kW * firstPeak));
    return a * std::exp(-s * tau) * std::sin(kW * tau);
}

// A step of 0.37 mm (740 counts on a 2000 counts/mm scale) that creeps in from 30 counts short
// with a 20 ms time constant: outside +-4 counts while 30 e^(-tau/20 ms) >= 4.5, the last record
// at tau = 37 ms (4.72), settled from 38 ms. It never passes the target.
double Creep(double tau) {
    return -30.0 * std::exp(-tau / 0.020);
}

TEST(StepAnalysis, ARingingAxisShowsItsRingAndSettlesLate) {
    Synthetic g;
    g.residual = Ring;
    g.settledAtMs = 151; // the controller's flag 20 ms after the error is inside its window
    const auto f = AnalyseStep(Leg(g), kBand, LegEnd::Settled, 10000);
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->interrupted);
    EXPECT_EQ(f->from, 0);
    EXPECT_EQ(f->target, 10000);
    EXPECT_DOUBLE_EQ(f->commandStart, 7.050);
    ASSERT_TRUE(f->moveTime);
    EXPECT_NEAR(*f->moveTime, 0.200, 1e-9);
    ASSERT_TRUE(f->settlingTime);
    EXPECT_NEAR(*f->settlingTime, 0.131, 1e-9);
    ASSERT_TRUE(f->controllerSettled);
    EXPECT_NEAR(*f->controllerSettled, 0.151, 1e-9);
    EXPECT_TRUE(f->SettlingAgrees());
    EXPECT_EQ(f->overshootCounts, 25);
    EXPECT_NEAR(*f->overshootPercent, 0.25, 1e-9);
    ASSERT_TRUE(f->ringing);
    EXPECT_NEAR(f->ringing->frequencyHz, 18.0, 0.3);
    // Five lobes beyond 4 counts, 25 down to 6 in two cycles: (6 / 25)^(1/2) = 0.49.
    EXPECT_EQ(f->ringing->halfCycles, 4);
    EXPECT_NEAR(f->ringing->decayPerCycle, std::sqrt(6.0 / 25.0), 1e-9);
    // 50 counts behind on the ramp's 199 records, none at the command's end: 50 sqrt(199/200).
    EXPECT_EQ(f->peakFollowingError, 50);
    EXPECT_NEAR(f->rmsFollowingError, 50.0 * std::sqrt(199.0 / 200.0), 1e-9);
    EXPECT_NEAR(f->peakCurrent, 0.08 * 25, 1e-6);

    const auto texts = StepFigureTexts(f);
    EXPECT_EQ(texts[0], QStringLiteral("200.0 ms"));
    EXPECT_EQ(texts[1], QStringLiteral("131 ms within \u00B14 counts"));
    EXPECT_EQ(texts[2], QStringLiteral("+0.25 % (+25 counts)"));
    EXPECT_EQ(texts[3], QStringLiteral("18.0 Hz, decay 0.49 a cycle"));
    EXPECT_EQ(texts[4], QStringLiteral("peak 50, RMS 49.9 counts"));
    EXPECT_EQ(texts[5], QStringLiteral("2.00 A"));
    EXPECT_EQ(StepFiguresLine(*f),
              QStringLiteral("Move time 200.0 ms  Settling time 131 ms within \u00B14 counts  "
                             "Overshoot +0.25 % (+25 counts)  Ringing 18.0 Hz, decay 0.49 a "
                             "cycle  Following error peak 50, RMS 49.9 counts  Peak current "
                             "2.00 A"));
}

// The same ring read against a band wider than it rings (30 counts): no ring, settled at once.
// And against a controller whose flag rose at the command end (its own window is wide): the
// flag and the band disagree, and the text shows both.
TEST(StepAnalysis, BandAndControllerFlagAreWeighedApart) {
    Synthetic g;
    g.residual = Ring;
    g.settledAtMs = 0;
    const auto wide = AnalyseStep(Leg(g), 30, LegEnd::Settled);
    ASSERT_TRUE(wide);
    EXPECT_FALSE(wide->ringing);
    EXPECT_EQ(wide->settlingTime, 0.0);
    EXPECT_TRUE(wide->SettlingAgrees());
    EXPECT_EQ(StepFigureTexts(wide)[3], QStringLiteral("none"));

    const auto narrow = AnalyseStep(Leg(g), kBand, LegEnd::Settled);
    ASSERT_TRUE(narrow);
    EXPECT_FALSE(narrow->SettlingAgrees());
    EXPECT_EQ(StepFigureTexts(narrow)[1],
              QStringLiteral("131 ms within \u00B14 counts, controller 0 ms"));
}

// 0.37 mm: a small step is measured against the settling band, not against the 4000-count
// following-error window that any step under 2 mm is "inside" from the start.
TEST(StepAnalysis, ATinyStepSettlesByTheBand) {
    Synthetic g;
    g.to = 740;
    g.moveMs = 100;
    g.lag = 20;
    g.residual = Creep;
    g.settledAtMs = 48;
    const auto f = AnalyseStep(Leg(g), kBand, LegEnd::Settled, 740);
    ASSERT_TRUE(f);
    EXPECT_NEAR(*f->moveTime, 0.100, 1e-9);
    ASSERT_TRUE(f->settlingTime);
    EXPECT_NEAR(*f->settlingTime, 0.038, 1e-9);
    EXPECT_TRUE(f->SettlingAgrees());
    EXPECT_EQ(f->overshootCounts, 0);
    EXPECT_FALSE(f->ringing);
    // 20 counts behind on 99 records, 30 short at the command's end.
    EXPECT_EQ(f->peakFollowingError, 30);
    EXPECT_NEAR(f->rmsFollowingError, std::sqrt((99 * 400.0 + 900.0) / 100.0), 1e-9);
    const auto texts = StepFigureTexts(f);
    EXPECT_EQ(texts[1], QStringLiteral("38 ms within \u00B14 counts"));
    EXPECT_EQ(texts[2], QStringLiteral("+0.00 % (+0 counts)"));
}

// A step down that stops 12 counts short and stays there: negative overshoot, never settled in
// the band while the controller (with its wider window) says it is.
TEST(StepAnalysis, AStepThatStopsShort) {
    Synthetic g;
    g.from = 10000;
    g.to = 0;
    g.residual = [](double) { return 12.0; };
    g.settledAtMs = 5;
    const auto f = AnalyseStep(Leg(g), kBand, LegEnd::TimeUp, 0);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->overshootCounts, -12);
    EXPECT_NEAR(*f->overshootPercent, -0.12, 1e-9);
    EXPECT_FALSE(f->settlingTime);
    EXPECT_FALSE(f->SettlingAgrees());
    const auto texts = StepFigureTexts(f);
    EXPECT_EQ(texts[1], QStringLiteral("not settled within \u00B14 counts, controller 5 ms"));
    EXPECT_EQ(texts[2], QStringLiteral("-0.12 % (-12 counts)"));
}

// The error inside the band only for the last stretch before the next move, shorter than the
// hold: not counted as settled.
TEST(StepAnalysis, InsideTheBandBrieflyIsNotSettled) {
    Synthetic g;
    g.residual = [](double tau) { return tau < 0.060 ? 10.0 : 0.0; };
    g.tailMs = 120; // the next move 120 ms after this one's end
    const auto f = AnalyseStep(Leg(g), kBand, LegEnd::NextMove, 10000);
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->settlingTime);
    g.tailMs = 170;
    EXPECT_NEAR(*AnalyseStep(Leg(g), kBand, LegEnd::NextMove, 10000)->settlingTime, 0.060, 1e-9);
}

// A move the axis did not finish: the fault 100 ms into it holds the command where the axis is.
// Only the figures of the move so far are given: its errors over the leg and its current.
TEST(StepAnalysis, AMoveThatEndsInAFault) {
    Synthetic g;
    g.faultAtMs = 100;
    g.tailMs = 0;
    // The leg ends 110 ms after the command start, when the fault was reported.
    std::vector<AxisTuningSample> leg = Leg(g);
    leg.resize(111);
    for (const LegEnd end : {LegEnd::Fault, LegEnd::TimeUp}) {
        const auto f = AnalyseStep(leg, kBand, end, 10000);
        ASSERT_TRUE(f);
        EXPECT_TRUE(f->interrupted);
        EXPECT_FALSE(f->moveTime);
        EXPECT_FALSE(f->settlingTime);
        EXPECT_FALSE(f->overshootCounts);
        EXPECT_FALSE(f->ringing);
        // 50 counts behind on the ramp's 99 records, none once held: 50 sqrt(99/110).
        EXPECT_EQ(f->peakFollowingError, 50);
        EXPECT_NEAR(f->rmsFollowingError, 50.0 * std::sqrt(99.0 / 110.0), 1e-9);
        EXPECT_NEAR(f->peakCurrent, 1.5, 1e-6);
    }
    const auto texts = StepFigureTexts(AnalyseStep(leg, kBand, LegEnd::Fault, 10000));
    EXPECT_EQ(texts[0], QStringLiteral("did not finish (fault)"));
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(texts[i], QStringLiteral("-"));
    }
    EXPECT_EQ(texts[4], QStringLiteral("peak 50, RMS 47.4 counts"));
}

// Records in which the command never moves (a fault clearing that holds the axis where it is, a
// capture of an axis at rest) are no step: no figures, "-" in every field.
TEST(StepAnalysis, NoMoveNoFigures) {
    Synthetic g;
    g.to = 0;
    g.moveMs = 0;
    EXPECT_FALSE(AnalyseStep(Leg(g), kBand, LegEnd::Settled));
    EXPECT_FALSE(AnalyseStep({}, kBand, LegEnd::Settled));
    for (const QString& text : StepFigureTexts(std::nullopt)) {
        EXPECT_EQ(text, QStringLiteral("-"));
    }
}

} // namespace
} // namespace velmora::machine
