// The trajectory generator on its own: point moves of every length arrive on the target without
// a jump in speed beyond the limits and without creeping, whatever the profile.

#include "sim/Trajectory.h"

#include <cmath>
#include <gtest/gtest.h>

namespace velmora::sim {
namespace {

struct MoveCase {
    const char* name;
    double distance; // mm
    double jerk;     // mm/s^3; infinity: trapezoidal
};

class TrajectoryMoveTest : public testing::TestWithParam<MoveCase> {};

TEST_P(TrajectoryMoveTest, ArrivesWithinTheLimits) {
    const MoveCase& c = GetParam();
    constexpr double kDt = 0.001;
    // The factory limits of the X axis.
    const ProfileLimits limits{200.0, 1000.0, c.jerk};
    Trajectory t;
    t.Hold(150.0);
    const double target = 150.0 + c.distance;
    t.MoveTo(target, limits);
    double previousVelocity = 0.0;
    double largestStep = 0.0;
    double overshoot = 0.0;
    int ticks = 0;
    while (!t.Done() && ticks < 20000) {
        t.Step(kDt);
        largestStep = std::max(largestStep, std::abs(t.Velocity() - previousVelocity));
        overshoot = std::max(overshoot, (t.Position() - target) * (c.distance > 0 ? 1.0 : -1.0));
        previousVelocity = t.Velocity();
        ++ticks;
    }
    ASSERT_TRUE(t.Done()) << "still moving at " << t.Position();
    // No slower than a profile that reaches the speed limit: a move never creeps in.
    const double rampTime = std::isinf(c.jerk) ? 0.0 : limits.acceleration / c.jerk;
    const double bound = std::abs(c.distance) / limits.velocity +
                         limits.velocity / limits.acceleration + rampTime + 0.05;
    EXPECT_LE(ticks * kDt, bound);
    EXPECT_DOUBLE_EQ(t.Position(), target);
    // The last tick may snap the remaining creep to rest, never a stop from speed.
    EXPECT_LE(largestStep, limits.acceleration * kDt * 1.05);
    EXPECT_LE(overshoot, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, TrajectoryMoveTest,
    testing::Values(MoveCase{"SCurve1mm", 1.0, 20000.0}, MoveCase{"SCurve5mm", 5.0, 20000.0},
                    MoveCase{"SCurve25mm", 25.0, 20000.0}, MoveCase{"SCurve45mm", 45.0, 20000.0},
                    MoveCase{"SCurve100mmBack", -100.0, 20000.0},
                    MoveCase{"SCurveSoftJerk30mm", 30.0, 2000.0},
                    MoveCase{"Trapezoid25mm", 25.0, INFINITY},
                    MoveCase{"Trapezoid300mmBack", -300.0, INFINITY}),
    [](const testing::TestParamInfo<MoveCase>& param) { return std::string(param.param.name); });

} // namespace
} // namespace velmora::sim
