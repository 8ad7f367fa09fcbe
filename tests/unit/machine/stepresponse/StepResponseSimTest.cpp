// Step responses of the simulated controller's servo loop, captured the way the plot samples
// them (the live servo record every 20 ms of machine time) while the axis moves out and back.

#include "config/ParameterCommands.h"
#include "link/Commands.h"
#include "link/records/AxisTuningSample.h"
#include "link/records/MoveRecord.h"
#include "machine/stepresponse/StepResponse.h"
#include "unit/machine/triggers/SimController.h"

#include <gtest/gtest.h>
#include <limits>
#include <map>

namespace velmora::machine {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kY = 1;

class StepResponseSim : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(controller_.Connect());
        clock_->Advance(sim::Controller::kInitializationTime + 10ms);
        ASSERT_TRUE(config::ReadTuningSet(controller_.Link(), tuning_));
    }

    // Writes Kvp of Y, moves Y out by 10 mm and back, and returns both legs.
    std::vector<StepResponse> Legs(float kvp) {
        config::AxisTuningSet tuning = tuning_;
        tuning[kY].fVelKp = kvp;
        tuning[kY].uiFollowingErrWindow = 400; // 0.2 mm on the 2000 counts/mm scale
        EXPECT_TRUE(config::WriteTuningSet(controller_.Link(), tuning));
        StepResponseTracker tracker(tuning[kY].uiFollowingErrWindow);
        std::vector<StepResponse> legs;
        const auto capture = [&](int ticks) {
            for (int i = 0; i < ticks; ++i) {
                clock_->Advance(20ms);
                std::array<std::uint8_t, link::kLongReplySize> reply{};
                ASSERT_TRUE(link::CMD_READ_AXIS_FEEDBACK(controller_.Link(), reply));
                const records::AxisTuningSample s = records::DecodeAxisTuningSample(
                    std::span(reply)
                        .subspan(records::AxisTuningSampleOffset(kY))
                        .first<records::AxisTuningSample::kSize>());
                const StepSample sample{
                    static_cast<double>(s.timeNs) * 1e-9, s.linPosCmd, s.linPosSrc, s.linPosErr,
                    (s.loopFlags & records::AxisTuningSample::kLoopSettled) != 0};
                if (auto leg = tracker.Take(sample)) {
                    legs.push_back(*leg);
                }
            }
        };
        capture(10);
        const double home = 100.0; // where the simulated Y axis stands after start-up
        for (const double target : {home + 10.0, home}) {
            records::MoveRecord move;
            move.axisMask = 1U << kY;
            move.target[kY] = target;
            move.velocity[kY] = 100.0F;
            move.acceleration[kY] = 2000.0F;
            move.jerk[kY] = std::numeric_limits<float>::infinity();
            std::array<std::uint8_t, records::MoveRecord::kSize> bytes{};
            records::EncodeMoveRecord(move, bytes);
            EXPECT_TRUE(link::CMD_MOVE(controller_.Link(), bytes));
            capture(75);
        }
        if (auto leg = tracker.Finish()) {
            legs.push_back(*leg);
        }
        return legs;
    }

    std::shared_ptr<sim::SteppedClock> clock_ = std::make_shared<sim::SteppedClock>();
    test::SimController controller_{std::make_shared<sim::SimulatedMachine>(clock_)};
    config::AxisTuningSet tuning_{};
};

// The velocity loop's gain is what the simulated servo answers to: with the factory
// feed-forward the trajectory sets the rise, and Kvp sets how far the stage lags the command. A
// low Kvp follows loosely (a larger peak error), a higher one more tightly; both legs of the
// move come back, each settled.
TEST_F(StepResponseSim, AHigherKvpFollowsTheCommandMoreTightly) {
    std::map<float, std::vector<StepResponse>> byKvp;
    for (const float kvp : {5.0F, 40.0F, 160.0F}) {
        byKvp[kvp] = Legs(kvp);
        const auto& legs = byKvp[kvp];
        ASSERT_EQ(legs.size(), 2U) << kvp;
        EXPECT_EQ(legs[0].target - legs[0].from, 20000) << "10 mm out";
        EXPECT_EQ(legs[1].target - legs[1].from, -20000) << "and back";
        for (const StepResponse& leg : legs) {
            EXPECT_TRUE(leg.riseTime) << kvp;
            EXPECT_TRUE(leg.settlingTime) << kvp;
            EXPECT_GT(leg.peakError, 0) << kvp;
        }
    }
    for (std::size_t i = 0; i < 2; ++i) {
        const std::int32_t loose = byKvp[5.0F][i].peakError;
        const std::int32_t factory = byKvp[40.0F][i].peakError;
        const std::int32_t tight = byKvp[160.0F][i].peakError;
        EXPECT_GT(loose, 2 * factory) << i;
        EXPECT_LE(tight, factory) << i;
        EXPECT_GE(byKvp[5.0F][i].overshootPercent, byKvp[40.0F][i].overshootPercent) << i;
    }
}

} // namespace
} // namespace velmora::machine
