// One simulated servo axis on its own, ticked at the servo rate: the drive train's resonance as a
// hot velocity loop brings it out, and the loop's behaviour at gains no engineer should write.

#include "sim/ServoAxis.h"

#include "sim/FactoryConfiguration.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace velmora::sim {
namespace {

constexpr std::size_t kY = 1;
constexpr double kTravelMin = -1.0;
constexpr double kTravelMax = 201.0;
constexpr double kHome = (kTravelMin + kTravelMax) / 2.0;
constexpr double kCountsPerMm = 2000.0; // the factory 0.5 µm scale
// A 10 mm step, trapezoidal, at half the factory acceleration limit.
constexpr double kStep = 10.0;
constexpr ProfileLimits kStepProfile{100.0, 500.0, std::numeric_limits<double>::infinity()};
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The Y axis as the factory sets it up, with the fault checks switched off so that the loop's
// own motion shows, unless a test keeps them.
struct Rig {
    explicit Rig(const config::AxisTuningParams& tuning, bool faultChecks = false) {
        define = FactoryDefineSet()[kY];
        if (!faultChecks) {
            define.uiSyncErrWindow = ServoAxis::kWindowDisabled;
            define.uiOverCurrentTime = 0;
        }
        Configure(tuning, faultChecks);
        axis.Enable();
        Run(0.1);
    }

    void Configure(config::AxisTuningParams tuning, bool faultChecks = false) {
        if (!faultChecks) {
            tuning.uiFollowingErrWindow = ServoAxis::kWindowDisabled;
        }
        axis.Configure(define, tuning);
    }

    // Ticks for seconds of machine time, calling each(axis) after every tick.
    template <typename Each> void Run(double seconds, Each each) {
        const int ticks = static_cast<int>(std::lround(seconds * ServoAxis::kTickRate));
        for (int i = 0; i < ticks; ++i) {
            timeNs += 500'000;
            axis.Tick(timeNs, nullptr);
            each(axis);
        }
    }
    void Run(double seconds) {
        Run(seconds, [](const ServoAxis&) {});
    }
    // Ticks until done(axis), for at most seconds; whether it came.
    template <typename Done> bool RunUntil(double seconds, Done done) {
        const int ticks = static_cast<int>(std::lround(seconds * ServoAxis::kTickRate));
        for (int i = 0; i < ticks && !done(axis); ++i) {
            Run(1.0 / ServoAxis::kTickRate);
        }
        return done(axis);
    }

    config::AxisDefineParams define;
    ServoAxis axis{kTravelMin, kTravelMax};
    std::int64_t timeNs = 0;
};

config::AxisTuningParams FactoryTuning() {
    return FactoryTuningSet()[kY];
}

config::AxisTuningParams WithKvp(float kvp) {
    config::AxisTuningParams tuning = FactoryTuning();
    tuning.fVelKp = kvp;
    return tuning;
}

// How the error moves in the half second after the command came to rest.
struct Aftermath {
    int signChanges = 0; // of the position error, beyond the few counts the stage creeps by
    double early = 0.0;  // largest |error| in the first 100 ms, counts
    double late = 0.0;   // largest |error| in the last 100 ms, counts
    double largestCurrent = 0.0;
    double largestWindUp = 0.0; // |SyncErr|, counts
};

Aftermath StepAndWatch(Rig& rig) {
    const double target = kHome + kStep;
    EXPECT_TRUE(rig.axis.MoveTo(target, kStepProfile));
    EXPECT_TRUE(rig.RunUntil(1.0, [](const ServoAxis& axis) { return axis.MotionDone(); }));
    Aftermath a;
    int sign = 0;
    int tick = 0;
    rig.Run(0.5, [&](const ServoAxis& axis) {
        const double error = (axis.PositionMm() - target) * kCountsPerMm;
        if (std::abs(error) >= 5.0) {
            const int now = error > 0.0 ? 1 : -1;
            a.signChanges += sign != 0 && now != sign ? 1 : 0;
            sign = now;
        }
        if (tick < 200) {
            a.early = std::max(a.early, std::abs(error));
        } else if (tick >= 800) {
            a.late = std::max(a.late, std::abs(error));
        }
        a.largestCurrent = std::max(a.largestCurrent, std::abs(axis.Current()));
        a.largestWindUp =
            std::max(a.largestWindUp, std::abs(static_cast<double>(axis.Sample().syncErr)));
        ++tick;
    });
    return a;
}

// The factory loop settles a step without ringing. Four times its Kvp holds the motor so stiffly
// that the carriage swings on the drive almost undamped: the error rings at the drive's resonance,
// slowly enough for the 20 ms plot to show it, and dies away. Eight times keeps it going, held by
// the current limit.
TEST(ServoAxisResonance, AHotVelocityLoopRingsAtTheDrivesResonance) {
    struct Case {
        const char* name;
        float kvp;
        int fewestSignChanges;
        int mostSignChanges;
        bool diesAway;
    };
    const Case cases[] = {
        {"factory", 40.0F, 0, 2, true},
        {"4x", 160.0F, 6, 22, true},
        {"8x", 320.0F, 12, 22, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(WithKvp(c.kvp));
        const Aftermath a = StepAndWatch(rig);
        EXPECT_GE(a.signChanges, c.fewestSignChanges);
        // Below the 25 Hz that a plot sampled every 20 ms can show (22 Hz over half a second).
        EXPECT_LE(a.signChanges, c.mostSignChanges);
        if (c.diesAway) {
            EXPECT_LE(a.late, std::max(5.0, a.early / 3.0));
        } else {
            EXPECT_GT(a.early, 200.0) << "a visible swing, 0.1 mm";
            EXPECT_GT(a.late, a.early / 2.0);
        }
        EXPECT_LE(a.largestCurrent, rig.define.fAmplifierCurrentLimit);
        EXPECT_LT(a.largestWindUp, 2000.0) << "the drive winds up by less than a millimetre";
    }
}

// With the factory windows a loop that keeps ringing winds the drive up beyond the
// synchronization window: the axis faults and loses its drive instead of shaking on.
TEST(ServoAxisResonance, AGrosslyHotLoopTripsTheSynchronizationWindow) {
    Rig rig(WithKvp(320.0F), true);
    ASSERT_TRUE(rig.axis.MoveTo(kHome + kStep, kStepProfile));
    rig.Run(2.0);
    EXPECT_EQ(rig.axis.Faults(), static_cast<std::uint16_t>(AxisFault::Synchronization));
    EXPECT_FALSE(rig.axis.DriveOn());

    Rig factory(FactoryTuning(), true);
    ASSERT_TRUE(factory.axis.MoveTo(kHome + kStep, kStepProfile));
    factory.Run(2.0);
    EXPECT_EQ(factory.axis.Faults(), 0);
    EXPECT_NE(factory.axis.StatusWord() & (1U << 2), 0U) << "settled";
}

// A velocity loop far too hot for the drive chatters between the current limits; held there for
// the over-current time, the axis faults with an over-current rather than a stall (the stage
// does not stand still against it).
TEST(ServoAxisResonance, AChatteringLoopTripsTheOverCurrentCheck) {
    Rig rig(WithKvp(20000.0F), true);
    rig.define.uiSyncErrWindow = ServoAxis::kWindowDisabled;
    rig.Configure(WithKvp(20000.0F), true);
    ASSERT_TRUE(rig.axis.MoveTo(kHome + kStep, kStepProfile));
    EXPECT_TRUE(rig.RunUntil(2.0, [](const ServoAxis& axis) { return axis.Faults() != 0; }));
    EXPECT_EQ(rig.axis.Faults(), static_cast<std::uint16_t>(AxisFault::Overcurrent));
}

bool Finite(const records::AxisTuningSample& s) {
    return std::isfinite(s.cmdVel) && std::isfinite(s.posInteg) && std::isfinite(s.velRef) &&
           std::isfinite(s.velLimited) && std::isfinite(s.velLpf) && std::isfinite(s.velErr) &&
           std::isfinite(s.velInteg) && std::isfinite(s.pwmDutyCmd) && std::isfinite(s.current);
}

// Gains and limits no one should write (the Tuning view and the CLI take any float): the loop
// stays finite and within the current limit, the axis does not run away, and once the factory
// tuning is back the axis moves and settles again, with nothing left over in its integrators.
TEST(ServoAxisResonance, NonsenseGainsStayFiniteAndBounded) {
    struct Case {
        const char* name;
        void (*edit)(config::AxisTuningParams&);
    };
    const Case cases[] = {
        {"Kvp 8x", [](config::AxisTuningParams& t) { t.fVelKp *= 8.0F; }},
        {"Kvp 1e6", [](config::AxisTuningParams& t) { t.fVelKp = 1e6F; }},
        {"Kvp inf", [](config::AxisTuningParams& t) { t.fVelKp = static_cast<float>(kInf); }},
        {"Kvp NaN", [](config::AxisTuningParams& t) { t.fVelKp = static_cast<float>(kNaN); }},
        {"Kpp 1e6", [](config::AxisTuningParams& t) { t.fPosKp = 1e6F; }},
        {"Kpp NaN", [](config::AxisTuningParams& t) { t.fPosKp = static_cast<float>(kNaN); }},
        {"Kvi inf", [](config::AxisTuningParams& t) { t.fVelKi = static_cast<float>(kInf); }},
        {"Kpi NaN", [](config::AxisTuningParams& t) { t.fPosKi = static_cast<float>(kNaN); }},
        {"Kvff NaN", [](config::AxisTuningParams& t) { t.fKvff = static_cast<float>(kNaN); }},
        {"negative integral limits",
         [](config::AxisTuningParams& t) {
             t.fPosIntegLimit = -500.0F;
             t.fVelIntegLimit = -20000.0F;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        config::AxisTuningParams tuning = FactoryTuning();
        c.edit(tuning);
        Rig rig(tuning);
        ASSERT_TRUE(rig.axis.MoveTo(kHome + kStep, kStepProfile));
        bool finite = true;
        double farthest = 0.0;
        double largestCurrent = 0.0;
        rig.Run(2.0, [&](const ServoAxis& axis) {
            finite = finite && std::isfinite(axis.PositionMm()) &&
                     std::isfinite(axis.VelocityMm()) && Finite(axis.Sample());
            farthest = std::max(farthest, std::abs(axis.PositionMm() - kHome));
            largestCurrent = std::max(largestCurrent, std::abs(axis.Current()));
        });
        EXPECT_TRUE(finite);
        EXPECT_LT(farthest, 2.0 * kStep);
        EXPECT_LE(largestCurrent, rig.define.fAmplifierCurrentLimit);

        // What the dead loop wound into the integrators is clamped and unwinds.
        rig.Configure(FactoryTuning());
        ASSERT_TRUE(rig.axis.MoveTo(kHome, kStepProfile));
        EXPECT_TRUE(rig.RunUntil(5.0, [](const ServoAxis& axis) {
            return (axis.StatusWord() & (1U << 2)) != 0;
        })) << "settled";
        EXPECT_NEAR(rig.axis.PositionMm(), kHome, 0.005);
    }
}

// A current limit written as nonsense while the drive is on lets no current through (the clamp
// the loop relies on would otherwise be undefined or unbounded).
TEST(ServoAxisResonance, ANonsenseCurrentLimitLetsNoCurrentThrough) {
    for (const float limit : {-4.0F, static_cast<float>(kNaN)}) {
        SCOPED_TRACE(limit);
        Rig rig(FactoryTuning());
        ASSERT_TRUE(rig.axis.MoveTo(kHome + kStep, kStepProfile));
        rig.define.fAmplifierCurrentLimit = limit;
        rig.Configure(FactoryTuning());
        double largestCurrent = 0.0;
        rig.Run(0.5, [&](const ServoAxis& axis) {
            largestCurrent = std::max(largestCurrent, std::abs(axis.Current()));
        });
        EXPECT_EQ(largestCurrent, 0.0);
        EXPECT_TRUE(std::isfinite(rig.axis.PositionMm()));
    }
}

} // namespace
} // namespace velmora::sim
