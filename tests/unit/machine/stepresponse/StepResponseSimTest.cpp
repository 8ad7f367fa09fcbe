// Step responses of the simulated controller's servo loop, captured the way the plot samples
// them (the live servo record every 20 ms of machine time) while the axis moves out and back,
// and measured by the analyser.

#include "config/ParameterCommands.h"
#include "link/Commands.h"
#include "link/records/AxisTuningSample.h"
#include "link/records/MoveRecord.h"
#include "machine/stepresponse/StepResponse.h"
#include "unit/machine/triggers/SimController.h"

#include <gtest/gtest.h>
#include <limits>

namespace velmora::machine {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kY = 1;
// The band the analyser counts a leg settled in: 50 µm on the 2000 counts/mm scale.
constexpr std::uint32_t kSettleBand = 100;

class StepResponseSim : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(controller_.Connect());
        clock_->Advance(sim::Controller::kInitializationTime + 10ms);
        ASSERT_TRUE(config::ReadTuningSet(controller_.Link(), tuning_));
    }

    // Writes Kvp of Y, steps Y out by 10 mm and back (trapezoidal, at half the acceleration
    // limit), and returns both legs.
    std::vector<StepResponse> Legs(float kvp) {
        config::AxisTuningSet tuning = tuning_;
        tuning[kY].fVelKp = kvp;
        EXPECT_TRUE(config::WriteTuningSet(controller_.Link(), tuning));
        StepResponseTracker tracker(kSettleBand);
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
            move.acceleration[kY] = 500.0F;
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

// Kvp, the velocity loop's gain, as the analyser sees it. The factory gain steps cleanly. A low
// one lets the stage lag: it follows loosely (a larger peak error) and settles late. Four times
// the factory gain holds the motor so stiffly that the carriage rings on the drive: the overshoot
// rises well above the factory's and the ringing takes its time to die away.
TEST_F(StepResponseSim, KvpSetsHowTheStageFollowsAndRings) {
    const std::vector<StepResponse> factory = Legs(40.0F);
    ASSERT_EQ(factory.size(), 2U);
    EXPECT_EQ(factory[0].target - factory[0].from, 20000) << "10 mm out";
    EXPECT_EQ(factory[1].target - factory[1].from, -20000) << "and back";
    for (const StepResponse& leg : factory) {
        EXPECT_TRUE(leg.riseTime);
        EXPECT_LT(leg.overshootPercent, 0.3);
        ASSERT_TRUE(leg.settlingTime);
    }

    struct Row {
        const char* name;
        float kvp;
        double peakErrorOverFactory; // at least this many times the factory's
        double overshootOverFactory; // likewise
        double leastOvershoot;       // %
    };
    const Row rows[] = {
        {"low", 5.0F, 2.0, 0.0, 0.0},
        {"high", 160.0F, 1.0, 4.0, 0.5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<StepResponse> legs = Legs(row.kvp);
        ASSERT_EQ(legs.size(), 2U);
        for (std::size_t i = 0; i < legs.size(); ++i) {
            SCOPED_TRACE(i == 0 ? "out" : "back");
            EXPECT_GE(legs[i].peakError, row.peakErrorOverFactory * factory[i].peakError);
            EXPECT_GE(legs[i].overshootPercent,
                      row.overshootOverFactory * factory[i].overshootPercent);
            EXPECT_GE(legs[i].overshootPercent, row.leastOvershoot);
            EXPECT_GT(legs[i].settlingTime.value_or(std::numeric_limits<double>::infinity()),
                      *factory[i].settlingTime)
                << "settles later than the factory tuning";
        }
    }
}

} // namespace
} // namespace velmora::machine
