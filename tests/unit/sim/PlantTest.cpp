// The axis mechanics changed by factors of the factory's: what each factor does to the drive
// train, the control command that sets them and the draw from a seed.

#include "sim/ControlCommands.h"
#include "sim/DriveTrain.h"
#include "sim/PlantDraw.h"

#include <cmath>
#include <gtest/gtest.h>

namespace velmora::sim {
namespace {
using namespace std::chrono_literals;

constexpr double kDt = 0.0005; // the servo tick

// How far a drive train at rest moves under a steady current for a while (mm, the carriage).
double TravelUnder(const PlantFactors& factors, double current, double seconds) {
    DriveTrain drive(0.0);
    drive.SetFactors(factors);
    for (double t = 0.0; t < seconds; t += kDt) {
        drive.Step(current, kDt);
    }
    return drive.CarriagePosition();
}

// The drive's free swing after a short push (motor and carriage against each other, no current
// after it): its frequency from the wind-up's zero crossings over a second, and the wind-up's
// largest swing in the first and the last 100 ms.
struct Swing {
    double hz = 0.0;
    double early = 0.0;
    double late = 0.0;
};

Swing FreeSwing(PlantFactors factors) {
    factors.friction = 0.1; // little enough not to stop the swing within the second
    DriveTrain drive(0.0);
    drive.SetFactors(factors);
    for (int i = 0; i < 10; ++i) {
        drive.Step(2.0, kDt);
    }
    Swing s;
    int crossings = 0;
    double firstCrossing = 0.0;
    double lastCrossing = 0.0;
    double before = drive.WindUp();
    constexpr int kTicks = 2000;
    for (int i = 0; i < kTicks; ++i) {
        drive.Step(0.0, kDt);
        const double now = drive.WindUp();
        if ((before < 0.0) != (now < 0.0)) {
            lastCrossing = i * kDt;
            firstCrossing = crossings == 0 ? lastCrossing : firstCrossing;
            ++crossings;
        }
        before = now;
        if (i < 200) {
            s.early = std::max(s.early, std::abs(now));
        } else if (i >= kTicks - 200) {
            s.late = std::max(s.late, std::abs(now));
        }
    }
    s.hz = crossings > 1 ? (crossings - 1) / 2.0 / (lastCrossing - firstCrossing) : 0.0;
    return s;
}

// Each factor changes what it names and leaves the rest: the whole mass's acceleration per amp,
// the free swing of motor against carriage (the factory's 18 Hz with the motor held is
// 18 / sqrt(0.3) = 32.9 Hz with both free), how fast that swing dies, and the breakaway current.
TEST(PlantFactors, EachFactorChangesItsOwnPartOfTheMechanics) {
    const PlantFactors factory;
    // The travel under a current compares the masses with friction all but gone (friction is a
    // force, the same whatever the mass).
    const auto slippery = [](PlantFactors f) {
        f.friction = 0.1;
        return f;
    };
    const double factoryTravel = TravelUnder(slippery(factory), 1.0, 0.2);
    const Swing factorySwing = FreeSwing(factory);
    EXPECT_NEAR(factorySwing.hz, DriveTrain::kCarriageHz / std::sqrt(0.3), 0.5);
    EXPECT_DOUBLE_EQ(DriveTrain(0.0).CarriageHz(), DriveTrain::kCarriageHz);

    struct Case {
        const char* name;
        PlantFactors factors;
        double travelRatio; // against the factory's under the same current
        double swingRatio;  // free swing frequency against the factory's
    };
    const Case cases[] = {
        {"mass 2", {2.0, 1.0, 1.0, 1.0}, 0.5, 1.0 / std::sqrt(2.0)},
        {"mass 0.5", {0.5, 1.0, 1.0, 1.0}, 2.0, std::sqrt(2.0)},
        {"stiffness 3", {1.0, 3.0, 1.0, 1.0}, 1.0, std::sqrt(3.0)},
        {"stiffness 0.3", {1.0, 0.3, 1.0, 1.0}, 1.0, std::sqrt(0.3)},
        {"damping 2", {1.0, 1.0, 1.0, 2.0}, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(TravelUnder(slippery(c.factors), 1.0, 0.2) / factoryTravel, c.travelRatio,
                    0.03 * c.travelRatio);
        EXPECT_NEAR(FreeSwing(c.factors).hz / factorySwing.hz, c.swingRatio, 0.03 * c.swingRatio);
        DriveTrain drive(0.0);
        drive.SetFactors(c.factors);
        EXPECT_NEAR(drive.CarriageHz(), DriveTrain::kCarriageHz * c.swingRatio,
                    1e-9 + 0.03 * DriveTrain::kCarriageHz);
    }

    // The drive's own damping: twice the ratio, the swing dies much faster.
    const Swing damped = FreeSwing({1.0, 1.0, 1.0, 2.0});
    EXPECT_LT(damped.late / damped.early, factorySwing.late / factorySwing.early * 0.6);

    // Friction: the screw's 10 mm/s^2 of the whole mass (0.02 A) holds the motor against a
    // smaller current; three times the friction holds it against 0.05 A, which moves the factory.
    EXPECT_GT(TravelUnder(factory, 0.05, 0.2), 0.001);
    EXPECT_EQ(TravelUnder({1.0, 1.0, 3.0, 1.0}, 0.05, 0.2), 0.0);
    EXPECT_EQ(TravelUnder(factory, 0.015, 0.2), 0.0);
}

TEST(PlantDraw, IsTheSameForASeedAndStaysInItsRanges) {
    EXPECT_EQ(DrawPlants(7), DrawPlants(7));
    EXPECT_NE(DrawPlants(7), DrawPlants(8));
    PlantFactors low{10, 10, 10, 10};
    PlantFactors high{0, 0, 0, 0};
    for (std::uint32_t seed = 0; seed < 200; ++seed) {
        for (const PlantFactors& p : DrawPlants(seed)) {
            const double values[] = {p.mass, p.stiffness, p.friction, p.damping};
            const FactorRange ranges[] = {kDrawnMass, kDrawnStiffness, kDrawnFriction,
                                          kDrawnDamping};
            for (std::size_t i = 0; i < 4; ++i) {
                EXPECT_GE(values[i], ranges[i].low);
                EXPECT_LE(values[i], ranges[i].high);
            }
            low = {std::min(low.mass, p.mass), std::min(low.stiffness, p.stiffness),
                   std::min(low.friction, p.friction), std::min(low.damping, p.damping)};
            high = {std::max(high.mass, p.mass), std::max(high.stiffness, p.stiffness),
                    std::max(high.friction, p.friction), std::max(high.damping, p.damping)};
        }
    }
    // 600 draws reach near both ends of every range.
    EXPECT_LT(low.mass, 0.55);
    EXPECT_GT(high.mass, 2.7);
    EXPECT_LT(low.stiffness, 0.35);
    EXPECT_GT(high.stiffness, 2.6);
    EXPECT_LT(low.damping, 0.55);
    EXPECT_GT(high.damping, 1.8);
}

class PlantCommand : public ::testing::Test {
protected:
    PlantFactors Plant(std::size_t axis) {
        return machine_.WithController([&](Controller& c) { return c.Plant(axis); });
    }

    std::shared_ptr<SteppedClock> clock_ = std::make_shared<SteppedClock>();
    SimulatedMachine machine_{clock_, 3};
};

TEST_F(PlantCommand, SetsAndPrintsAnAxissFactors) {
    const ControlResult shown = RunControlCommand(machine_, "plant X");
    ASSERT_TRUE(shown.ok) << shown.message;
    EXPECT_EQ(shown.message,
              "X: mass 1, stiffness 1, friction 1, damping 1 (carriage swing 18 Hz)");

    const ControlResult set = RunControlCommand(machine_, "plant y mass 2 stiffness 0.5");
    ASSERT_TRUE(set.ok) << set.message;
    EXPECT_EQ(Plant(1), (PlantFactors{2.0, 0.5, 1.0, 1.0}));
    EXPECT_EQ(set.message, "Y: mass 2, stiffness 0.5, friction 1, damping 1 (carriage swing 9 Hz)");
    // A later command changes only what it names.
    ASSERT_TRUE(RunControlCommand(machine_, "plant Y damping 1.5").ok);
    EXPECT_EQ(Plant(1), (PlantFactors{2.0, 0.5, 1.0, 1.5}));
    EXPECT_EQ(Plant(0), PlantFactors{});

    // The mechanics are the machine's: a restart keeps them.
    ASSERT_TRUE(RunControlCommand(machine_, "restart").ok);
    clock_->Advance(2s);
    EXPECT_EQ(Plant(1), (PlantFactors{2.0, 0.5, 1.0, 1.5}));

    const ControlResult drawn = RunControlCommand(machine_, "plant seed 11");
    ASSERT_TRUE(drawn.ok) << drawn.message;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(Plant(axis), DrawPlants(11)[axis]);
    }
    EXPECT_NE(drawn.message.find("Z: mass "), std::string::npos) << drawn.message;
}

TEST_F(PlantCommand, RefusesWhatIsNoMachineAndChangesNothing) {
    ASSERT_TRUE(RunControlCommand(machine_, "plant z friction 2").ok);
    const char* const refused[] = {
        "plant",
        "plant w",
        "plant z mass",
        "plant z mass 0",
        "plant z mass -1",
        "plant z stiffness 11",
        "plant z damping nan",
        "plant z friction inf",
        "plant z inertia 2",
        "plant z mass 2 friction",
        "plant seed",
        "plant seed -3",
    };
    for (const char* line : refused) {
        SCOPED_TRACE(line);
        const ControlResult r = RunControlCommand(machine_, line);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.message.find("usage: plant"), std::string::npos) << r.message;
        EXPECT_EQ(Plant(2), (PlantFactors{1.0, 1.0, 2.0, 1.0}));
    }
}

} // namespace
} // namespace velmora::sim
