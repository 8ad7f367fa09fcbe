// Test moves of the simulated controller captured by the servo sampler's own thread, cut into
// legs and analysed: the simulator runs on a clock the test steps a millisecond at a time, and
// each step waits until the sampler has read the record of that millisecond, so the capture is
// the one a fast link gives and the same every run.

#include "config/ParameterCommands.h"
#include "link/Commands.h"
#include "link/records/MoveRecord.h"
#include "machine/stepresponse/MoveCapture.h"
#include "machine/stepresponse/ServoSampler.h"
#include "machine/stepresponse/StepAnalysis.h"
#include "unit/machine/triggers/SimController.h"

#include <gtest/gtest.h>
#include <thread>

namespace velmora::machine {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kX = 0;
constexpr double kStepMm = 20.0;

class StepCaptureSim : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(controller_.Connect());
        clock_->Advance(sim::Controller::kInitializationTime + 10ms);
        ASSERT_TRUE(config::ReadTuningSet(controller_.Link(), tuning_));
        ASSERT_TRUE(config::ReadDefineSet(controller_.Link(), define_));
    }

    // One millisecond of machine time, then the sampler's read of it.
    bool Step(ServoSampler& sampler) {
        const std::uint64_t before = sampler.Taken();
        clock_->Advance(1ms);
        // The sampler reads every millisecond of real time; the wait only guards against a
        // sampler that stopped reading.
        for (int i = 0; i < 20000 && sampler.Taken() == before; ++i) {
            std::this_thread::sleep_for(100us);
        }
        return sampler.Taken() > before;
    }

    // Writes Kvp of X, moves X out by 20 mm at its trajectory limits with a Go as the tool
    // sends it, and returns the leg the capture made of it with its figures.
    std::optional<StepFigures> GoWithKvp(float kvp, CapturedLeg* captured = nullptr) {
        config::AxisTuningSet tuning = tuning_;
        tuning[kX].fVelKp = kvp;
        EXPECT_TRUE(config::WriteTuningSet(controller_.Link(), tuning));
        ServoSampler sampler(ReadAxisSampleFrom(controller_.Link()));
        MoveCapture capture(tuning[kX].uiSettleCountWindow);
        EXPECT_TRUE(sampler.Start(static_cast<int>(kX)));
        std::vector<records::AxisTuningSample> drained;
        std::optional<CapturedLeg> leg;
        const auto drain = [&] {
            drained.clear();
            sampler.Drain(drained);
            for (const records::AxisTuningSample& s : drained) {
                if (auto done = capture.Take(s)) {
                    leg = std::move(done);
                }
            }
        };
        for (int i = 0; i < 50; ++i) {
            EXPECT_TRUE(Step(sampler));
        }
        drain();
        const double res = define_[kX].uiLinearResolution;
        const double target = drained.back().linPosSrc / res + kStepMm;
        const auto targetCounts = static_cast<std::int32_t>(std::lround(target * res));
        capture.Commanded(targetCounts);
        records::MoveRecord move;
        move.axisMask = 1U << kX;
        move.target[kX] = target;
        move.velocity[kX] = define_[kX].fTrajSpeedLimit;
        move.acceleration[kX] = define_[kX].fTrajAccDecLimit;
        move.jerk[kX] = define_[kX].fTrajJerkLimit;
        std::array<std::uint8_t, records::MoveRecord::kSize> bytes{};
        records::EncodeMoveRecord(move, bytes);
        EXPECT_TRUE(link::CMD_MOVE(controller_.Link(), bytes));
        for (int ms = 0; ms < 12000 && !leg; ++ms) {
            if (!Step(sampler)) {
                ADD_FAILURE() << "the sampler stopped reading";
                break;
            }
            if (ms % 20 == 0) {
                drain(); // as the view drains on its 20 ms tick
            }
        }
        drain();
        sampler.Stop();
        EXPECT_EQ(sampler.Overflowed(), 0U);
        if (!leg) {
            ADD_FAILURE() << "no leg";
            return std::nullopt;
        }
        // A record a millisecond, none twice.
        for (std::size_t i = 1; i < leg->records.size(); ++i) {
            EXPECT_EQ(leg->records[i].timeNs - leg->records[i - 1].timeNs, 1'000'000);
        }
        if (captured != nullptr) {
            *captured = *leg;
        }
        return AnalyseStep(leg->records, capture.Band(), leg->end, leg->commandedTarget);
    }

    std::shared_ptr<sim::SteppedClock> clock_ = std::make_shared<sim::SteppedClock>();
    test::SimController controller_{std::make_shared<sim::SimulatedMachine>(clock_)};
    config::AxisTuningSet tuning_{};
    config::AxisDefineSet define_{};
};

// The factory Kvp steps cleanly, without a ring. Stiffer velocity loops hold the motor so that
// the carriage rings on the screw at the mechanics' 18 Hz: at four times the factory gain the
// ring dies quickly (the simulator's 20 mm move then settles about as fast as the factory's),
// at six times it decays slowly and keeps the error outside the settling band far longer, and
// at ten times (the 400 of the report) it grows and the axis never settles.
TEST_F(StepCaptureSim, StiffVelocityGainsRingAtTheCarriageFrequency) {
    const float factoryKvp = tuning_[kX].fVelKp;
    CapturedLeg leg;
    const auto factory = GoWithKvp(factoryKvp, &leg);
    ASSERT_TRUE(factory);
    EXPECT_EQ(leg.end, LegEnd::Settled);
    EXPECT_FALSE(factory->interrupted);
    EXPECT_EQ(factory->target - factory->from, 40000) << "20 mm on the 2000 counts/mm scale";
    ASSERT_TRUE(factory->settlingTime);
    EXPECT_TRUE(factory->SettlingAgrees());
    EXPECT_FALSE(factory->ringing);
    ASSERT_TRUE(factory->moveTime);

    struct Row {
        float times;
        double leastDecay; // per cycle
        double mostDecay;
        double settlingOverFactory; // at least this many times the factory's; 0: not settled
    };
    const Row rows[] = {
        {4.0F, 0.1, 0.6, 0.8},
        {6.0F, 0.6, 1.0, 2.0},
        {10.0F, 1.0, 2.0, 0.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.times);
        const auto stiff = GoWithKvp(factoryKvp * row.times);
        ASSERT_TRUE(stiff);
        ASSERT_TRUE(stiff->ringing);
        EXPECT_NEAR(stiff->ringing->frequencyHz, 18.0, 1.0);
        EXPECT_GT(stiff->ringing->decayPerCycle, row.leastDecay);
        EXPECT_LT(stiff->ringing->decayPerCycle, row.mostDecay);
        if (row.settlingOverFactory > 0.0) {
            ASSERT_TRUE(stiff->settlingTime);
            EXPECT_GE(*stiff->settlingTime, row.settlingOverFactory * *factory->settlingTime);
        } else {
            EXPECT_FALSE(stiff->settlingTime);
        }
        // The same trajectory: the move time does not depend on the gains.
        EXPECT_NEAR(*stiff->moveTime, *factory->moveTime, 0.002);
    }
}

// The sampler against a simulator on real time: records keep coming, each newer than the one
// before, and a stopped sampler takes no more.
TEST(ServoSamplerRealTime, TakesEachRecordOnce) {
    auto machine = std::make_shared<sim::SimulatedMachine>(std::make_shared<sim::RealTimeClock>());
    test::SimController controller(machine);
    ASSERT_TRUE(controller.Connect());
    ServoSampler sampler(ReadAxisSampleFrom(controller.Link()));
    ASSERT_TRUE(sampler.Start(1));
    EXPECT_FALSE(sampler.Start(3));
    std::vector<records::AxisTuningSample> taken;
    for (int i = 0; i < 100000 && taken.size() < 300; ++i) {
        sampler.Drain(taken);
        std::this_thread::sleep_for(1ms);
    }
    sampler.Stop();
    EXPECT_FALSE(sampler.Running());
    sampler.Drain(taken);
    ASSERT_GE(taken.size(), 300U);
    EXPECT_EQ(sampler.Taken(), taken.size());
    EXPECT_EQ(sampler.FailedReads(), 0U);
    for (std::size_t i = 1; i < taken.size(); ++i) {
        EXPECT_GT(taken[i].timeNs, taken[i - 1].timeNs);
    }
    std::vector<records::AxisTuningSample> after;
    sampler.Drain(after);
    EXPECT_TRUE(after.empty());
}

} // namespace
} // namespace velmora::machine
