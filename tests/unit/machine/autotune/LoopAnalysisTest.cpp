// The auto-tuner's model of the loops, their margins and the gains it designs on a model.

#include "machine/autotune/GainDesign.h"
#include "machine/autotune/LoopModel.h"
#include "machine/autotune/StabilityMargins.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace velmora::machine::autotune {
namespace {
constexpr double kTwoPi = 2.0 * std::numbers::pi;

Complex At(double hz) {
    return {0.0, kTwoPi * hz};
}

// The mechanics: a rigid mass far below the drive's swing, the motor alone far above it, the
// carriage following the motor below the swing and peaking at it.
TEST(LoopModel, MechanicsActAsTwoMassesOnASpring) {
    struct Case {
        const char* name;
        PlantModel plant;
    };
    const Case cases[] = {
        {"factory", {}},
        {"heavy and soft", {150.0, 0.3, 6.0, 0.02, 15.0, 2.0}},
        {"light and stiff", {1000.0, 0.4, 40.0, 0.005, 5.0, 1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlantModel& p = c.plant;
        const double low = p.swingHz / 20.0;
        // Rigid: speed per amp = accelPerAmp / (j omega + viscous).
        const double rigid = p.accelPerAmp / std::abs(At(low) + p.viscous);
        EXPECT_NEAR(std::abs(MotorResponse(p, At(low))), rigid, 0.03 * rigid);
        // Far above the swing only the motor's share moves with the current.
        const double high = p.swingHz * 20.0;
        EXPECT_NEAR(std::abs(MotorResponse(p, At(high))) * kTwoPi * high,
                    p.accelPerAmp / p.motorShare, 0.03 * p.accelPerAmp / p.motorShare);
        // The carriage follows the motor slowly and swings on the drive at its frequency.
        EXPECT_NEAR(std::abs(CarriageOverMotor(p, At(low))), 1.0, 0.01);
        // The guides' viscous friction damps the swing too.
        const double damping =
            p.swingDamping + p.viscous / (1.0 - p.motorShare) / (2.0 * kTwoPi * p.swingHz);
        EXPECT_GT(std::abs(CarriageOverMotor(p, At(p.swingHz))), 0.4 / damping);
        EXPECT_LT(std::abs(CarriageOverMotor(p, At(3.0 * p.swingHz))), 0.2);
    }
}

// Margins of loops whose margins are known in closed form: an integrator behind a delay T has
// its gain crossover at its gain wc with phase -90 - wc T, and its phase at -180 where
// w = pi / (2 T), with the gain wc / w there.
TEST(StabilityMargins, MatchLoopsKnownInClosedForm) {
    struct Case {
        double crossoverHz;
        double delay;
    };
    const Case cases[] = {{10.0, 0.005}, {10.0, 0.015}, {2.0, 0.01}, {50.0, 0.002}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        const double wc = kTwoPi * c.crossoverHz;
        const Margins m = MarginsOf([&](Complex s) { return wc / s * std::exp(-s * c.delay); });
        ASSERT_TRUE(m.phaseMarginDeg);
        EXPECT_NEAR(*m.phaseMarginDeg, 90.0 - wc * c.delay * 180.0 / std::numbers::pi, 0.5);
        ASSERT_TRUE(m.crossoverHz);
        EXPECT_NEAR(*m.crossoverHz, c.crossoverHz, 0.01 * c.crossoverHz);
        ASSERT_TRUE(m.gainMarginDb);
        EXPECT_NEAR(*m.gainMarginDb, -20.0 * std::log10(wc * 2.0 * c.delay / std::numbers::pi),
                    0.1);
    }
    // Without a delay the phase never reaches -180: the gain margin is unlimited.
    const Margins pure = MarginsOf([](Complex s) { return 30.0 / s; });
    EXPECT_FALSE(pure.gainMarginDb);
    EXPECT_NEAR(*pure.phaseMarginDeg, 90.0, 0.1);
    EXPECT_TRUE(Meets(pure, {}));
    EXPECT_NEAR(pure.closedLoopPeakDb, 0.0, 0.01);
}

// K / (s (s + 1) (s + 2)): the phase reaches -180 at sqrt(2) rad/s where the gain is K / 6; K = 10
// is unstable and meets no limits, K = 2 keeps 9.5 dB but only 32 degrees.
TEST(StabilityMargins, TellAnUnstableOrThinLoop) {
    const auto loop = [](double k) {
        return [k](Complex s) { return k / (s * (s + 1.0) * (s + 2.0)); };
    };
    const Margins unstable = MarginsOf(loop(10.0));
    ASSERT_TRUE(unstable.gainMarginDb);
    EXPECT_NEAR(*unstable.gainMarginDb, 20.0 * std::log10(0.6), 0.1);
    EXPECT_LT(*unstable.phaseMarginDeg, 20.0); // the phase is 197 degrees behind there
    EXPECT_FALSE(Meets(unstable, {}));

    const Margins thin = MarginsOf(loop(2.0));
    EXPECT_NEAR(*thin.gainMarginDb, 20.0 * std::log10(3.0), 0.1);
    EXPECT_NEAR(*thin.phaseMarginDeg, 32.6, 1.0);
    EXPECT_FALSE(Meets(thin, {}));
    EXPECT_TRUE(Meets(thin, {30.0, 6.0, 8.0, 10.0}));

    // A loop that never reaches a gain of 1 has no crossover and meets nothing.
    EXPECT_FALSE(Meets(MarginsOf([](Complex s) { return 1e-6 / s; }), {}));
}

// On every model the design keeps its preset's margins on both loops, and never less than
// 45 degrees, 6 dB and a 3 dB peak; a gentler preset is never stiffer; the acceleration
// feed-forward is the fitted mass on the rated one.
TEST(GainDesign, KeepsThePresetsMarginsOnEveryModel) {
    struct Case {
        const char* name;
        PlantModel plant;
    };
    const Case cases[] = {
        {"factory", {}},
        {"three times the mass", {500.0 / 3.0, 0.3, 18.0 / std::sqrt(3.0), 0.01, 5.0, 0.7}},
        {"half the mass, stiff drive", {1000.0, 0.3, 18.0 * std::sqrt(6.0), 0.01, 30.0, 4.0}},
        {"soft, hardly damped drive", {500.0, 0.3, 18.0 * std::sqrt(0.3), 0.0025, 15.0, 2.0}},
        {"heavy motor side", {400.0, 0.6, 25.0, 0.01, 15.0, 2.0}},
    };
    const MarginLimits floor{45.0, 6.0, 3.0, 6.0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double gentlerKpp = 0.0;
        for (const TunePreset preset :
             {TunePreset::Gentle, TunePreset::Standard, TunePreset::Stiff}) {
            SCOPED_TRACE(PresetName(preset).toStdString());
            const auto design = DesignGains(c.plant, preset);
            ASSERT_TRUE(design);
            const Design again = Evaluate(c.plant, design->gains);
            EXPECT_TRUE(Meets(again.velocity, LimitsOf(preset)));
            EXPECT_TRUE(Meets(again.position, LimitsOf(preset)));
            EXPECT_TRUE(Meets(again.velocity, floor));
            EXPECT_TRUE(Meets(again.position, floor));
            EXPECT_GE(design->gains.kpp, gentlerKpp);
            gentlerKpp = design->gains.kpp;
            EXPECT_NEAR(design->gains.kaff, kRatedAccelPerAmp / c.plant.accelPerAmp, 1e-9);
            EXPECT_EQ(design->gains.kvff, 1.0);
            EXPECT_GT(design->gains.kvi, 0.0);
            EXPECT_GT(design->gains.kpi, 0.0);
            EXPECT_GE(design->gains.lpfHz, 400U);
        }
    }
}

TEST(GainDesign, NamesItsPresets) {
    for (const TunePreset preset : {TunePreset::Gentle, TunePreset::Standard, TunePreset::Stiff}) {
        EXPECT_EQ(PresetNamed(PresetName(preset)), preset);
    }
    EXPECT_EQ(PresetNamed(QStringLiteral("Stiff")), TunePreset::Stiff);
    EXPECT_FALSE(PresetNamed(QStringLiteral("fast")));
}

} // namespace
} // namespace velmora::machine::autotune
