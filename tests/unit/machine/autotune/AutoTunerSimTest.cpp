// The auto-tuner against the simulated controller on a clock the tuner itself steps: the fit of
// machines changed by their plant factors, the design's margins on the fitted model, the proof
// that puts the old gains back when the new ones do worse, every abort, and the travel window.

#include "config/ParameterCommands.h"
#include "machine/autotune/AutoTuner.h"
#include "machine/autotune/LinkTunerPort.h"
#include "sim/ControlCommands.h"
#include "unit/machine/triggers/SimController.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace velmora::machine::autotune {
namespace {
using namespace std::chrono_literals;

constexpr int kX = 0;
constexpr TravelWindow kWindow{120.0, 180.0};
constexpr double kCountsPerMm = 2000.0;

// The tuner's time is the simulator's: each wait steps it.
class SteppedTunerClock : public TunerClock {
public:
    explicit SteppedTunerClock(std::shared_ptr<sim::SteppedClock> clock)
        : clock_(std::move(clock)) {}
    void Wait(std::chrono::microseconds time) override { clock_->Advance(time); }

private:
    std::shared_ptr<sim::SteppedClock> clock_;
};

// The port over the link, keeping every target the tuner sent and calling a hook once each move
// (counted from 1) is under way, so a test can change the machine at a chosen point of the run.
class WatchedPort : public LinkTunerPort {
public:
    using LinkTunerPort::LinkTunerPort;
    bool Move(const records::MoveRecord& move) override {
        targets.push_back(move.target.at(kX));
        const bool sent = LinkTunerPort::Move(move);
        if (afterMove) {
            afterMove(static_cast<int>(targets.size()));
        }
        return sent;
    }
    bool StopMotion() override {
        ++stops;
        return LinkTunerPort::StopMotion();
    }

    std::vector<double> targets;
    std::function<void(int)> afterMove;
    int stops = 0;
};

class AutoTunerSim : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(controller_.Connect());
        clock_->Advance(sim::Controller::kInitializationTime + 10ms);
        ASSERT_TRUE(config::ReadTuningSet(controller_.Link(), factory_));
    }

    void Control(const std::string& line) {
        const sim::ControlResult r = sim::RunControlCommand(*machine_, line);
        ASSERT_TRUE(r.ok) << line << ": " << r.message;
    }

    TuneReport Tune(TunePreset preset = TunePreset::Standard, bool keep = false) {
        TuneRequest request;
        request.axis = kX;
        request.window = kWindow;
        request.preset = preset;
        request.keep = keep;
        return tuner_.Run(request);
    }

    config::AxisTuningSet GainsNow() {
        config::AxisTuningSet set{};
        EXPECT_TRUE(config::ReadTuningSet(controller_.Link(), set));
        return set;
    }

    // The carriage (mm) after a further stretch of machine time.
    double PositionAfter(std::chrono::milliseconds time) {
        clock_->Advance(time);
        return machine_->WithController([](sim::Controller& c) { return c.Axis(kX).PositionMm(); });
    }

    // Every target sent and every record measured lies inside the window.
    void ExpectInsideTheWindow(const TuneReport& report) {
        for (const double target : port_.targets) {
            EXPECT_GE(target, kWindow.low);
            EXPECT_LE(target, kWindow.high);
        }
        const auto inside = [](const std::vector<records::AxisTuningSample>& records) {
            for (const records::AxisTuningSample& r : records) {
                EXPECT_GE(r.linPosCmd, kWindow.low * kCountsPerMm);
                EXPECT_LE(r.linPosCmd, kWindow.high * kCountsPerMm);
                EXPECT_GE(r.linPosSrc, kWindow.low * kCountsPerMm);
                EXPECT_LE(r.linPosSrc, kWindow.high * kCountsPerMm);
            }
        };
        inside(report.excitation);
        inside(report.oldMove.records);
        inside(report.newMove.records);
    }

    std::shared_ptr<sim::SteppedClock> clock_ = std::make_shared<sim::SteppedClock>();
    std::shared_ptr<sim::SimulatedMachine> machine_ =
        std::make_shared<sim::SimulatedMachine>(clock_);
    test::SimController controller_{machine_};
    WatchedPort port_{controller_.Link()};
    SteppedTunerClock tunerClock_{clock_};
    AutoTuner tuner_{port_, tunerClock_};
    config::AxisTuningSet factory_{};
};

// Machines the tuner has not seen: the fit finds the whole mass's acceleration per amp within
// 10 %, the drive's swing within 5 %, the motor's share within 0.1 and the Coulomb friction
// within 40 %; the design keeps the margins on the fitted model; the run keeps to its budgets
// and to the window; and without keep the factory gains are in force again at the end.
TEST_F(AutoTunerSim, FitsMachinesItHasNotSeenAndDesignsWithinTheMargins) {
    struct Case {
        const char* plant;
        double mass;
        double stiffness;
        double friction;
    };
    const Case cases[] = {
        {"mass 1 stiffness 1 friction 1 damping 1", 1.0, 1.0, 1.0},
        {"mass 2.5 stiffness 1 friction 1 damping 1", 2.5, 1.0, 1.0},
        {"mass 0.6 stiffness 2 friction 0.5 damping 1", 0.6, 2.0, 0.5},
        {"mass 1.5 stiffness 0.4 friction 2.5 damping 0.5", 1.5, 0.4, 2.5},
        {"mass 3 stiffness 3 friction 0.3 damping 2", 3.0, 3.0, 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plant);
        Control(std::string("plant x ") + c.plant);
        port_.targets.clear();
        const TuneReport report = Tune();
        ASSERT_TRUE(report.fit) << report.reason.toStdString();
        const PlantModel& m = report.fit->model;
        const double accelPerAmp = 500.0 / c.mass;
        const double swingHz = 18.0 * std::sqrt(c.stiffness / c.mass);
        const double coulomb = 15.0 * c.friction / c.mass;
        EXPECT_NEAR(m.accelPerAmp, accelPerAmp, 0.1 * accelPerAmp);
        EXPECT_NEAR(m.swingHz, swingHz, 0.05 * swingHz);
        EXPECT_NEAR(m.motorShare, 0.3, 0.1);
        EXPECT_NEAR(m.coulomb, coulomb, 0.4 * coulomb);
        ASSERT_TRUE(report.design) << report.reason.toStdString();
        const Design again = Evaluate(m, report.design->gains);
        EXPECT_TRUE(Meets(again.velocity, LimitsOf(TunePreset::Standard)));
        EXPECT_TRUE(Meets(again.position, LimitsOf(TunePreset::Standard)));
        EXPECT_TRUE(report.outcome == TuneOutcome::Better ||
                    report.outcome == TuneOutcome::NotBetter)
            << report.reason.toStdString();
        ASSERT_TRUE(report.oldMove.figures);
        ASSERT_TRUE(report.newMove.figures);
        EXPECT_LE(report.moves, kMovesBudget);
        EXPECT_LE(report.machineSeconds, kMachineSecondsBudget);
        ExpectInsideTheWindow(report);
        EXPECT_FALSE(report.newGainsKept);
        EXPECT_TRUE(report.oldGainsInForce);
        EXPECT_EQ(GainsNow(), factory_);
    }
}

// Asked to keep them, the tuner leaves gains that proved better in the controller's working
// copy; on a heavy machine the factory gains are sluggish and the tuned ones settle sooner.
TEST_F(AutoTunerSim, KeepsGainsThatProvedBetterWhenAsked) {
    Control("plant x mass 3 stiffness 1 friction 1 damping 1");
    const TuneReport report = Tune(TunePreset::Standard, true);
    ASSERT_EQ(report.outcome, TuneOutcome::Better) << report.reason.toStdString();
    EXPECT_TRUE(report.newGainsKept);
    EXPECT_FALSE(report.oldGainsInForce);
    config::AxisTuningSet expected = factory_;
    expected[kX] = report.proposed;
    EXPECT_EQ(GainsNow(), expected);
    ASSERT_TRUE(report.newMove.figures->settlingTime);
    if (report.oldMove.figures->settlingTime) {
        EXPECT_LT(*report.newMove.figures->settlingTime, *report.oldMove.figures->settlingTime);
    }
}

// The machine changes between the measurement and the proof of the new gains (twice the mass on
// a drive twice as stiff, five times the friction): the new gains do worse than the old did on the
// machine they were measured on, and the old ones are written back even though keep was asked.
TEST_F(AutoTunerSim, PutsTheOldGainsBackWhenTheNewDoWorse) {
    // The proof's moves are the last four: old out and back, new out and back.
    int movesBeforeProof = 0;
    tuner_.onPhase = [&](TunePhase phase) {
        if (phase == TunePhase::Proving) {
            movesBeforeProof = static_cast<int>(port_.targets.size());
        }
    };
    port_.afterMove = [&](int move) {
        if (movesBeforeProof > 0 && move == movesBeforeProof + 3) {
            Control("plant x mass 2 stiffness 2 friction 5");
        }
    };
    const TuneReport report = Tune(TunePreset::Standard, true);
    EXPECT_EQ(report.outcome, TuneOutcome::NotBetter) << report.reason.toStdString();
    EXPECT_FALSE(report.reason.isEmpty());
    EXPECT_FALSE(report.newGainsKept);
    EXPECT_TRUE(report.oldGainsInForce);
    EXPECT_EQ(GainsNow(), factory_);
}

// Each cause of an abort, on a chosen move of the run (move 3 is in the measurement, the
// second-to-last in the proof of the new gains): the axis is stopped, the gains it had are
// written back, and the report says why.
TEST_F(AutoTunerSim, EveryAbortStopsTheAxisAndPutsTheGainsBack) {
    struct Case {
        const char* name;
        int move; // 0: the move before the proof's last but one
        std::function<void()> cause;
        const char* reasonHas;
    };
    const Case cases[] = {
        {"e-stop", 3, [&] { Control("estop press software"); }, "e-stop"},
        {"fault", 3, [&] { Control("fault x following"); }, "faulted"},
        {"limit", 3, [&] { Control("fault x limit"); }, "limit"},
        {"the engineer's stop", 3, [&] { tuner_.RequestStop(); }, "stopped by the engineer"},
        {"stop during the new gains' proof", 0, [&] { tuner_.RequestStop(); },
         "stopped by the engineer"},
        {"fault during the new gains' proof", 0, [&] { Control("fault x stall"); }, "faulted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int proofStart = 0;
        tuner_.onPhase = [&](TunePhase phase) {
            if (phase == TunePhase::Proving) {
                proofStart = static_cast<int>(port_.targets.size());
            }
        };
        port_.targets.clear();
        port_.stops = 0;
        port_.afterMove = [&](int move) {
            if ((c.move > 0 && move == c.move) ||
                (c.move == 0 && proofStart > 0 && move == proofStart + 3)) {
                // The move has begun: the cause strikes while the tuner watches it.
                c.cause();
            }
        };
        const TuneReport report = Tune();
        EXPECT_EQ(report.outcome, TuneOutcome::Aborted) << report.reason.toStdString();
        EXPECT_TRUE(report.reason.contains(QLatin1String(c.reasonHas)))
            << report.reason.toStdString();
        EXPECT_GE(port_.stops, 1);
        EXPECT_TRUE(report.oldGainsInForce);
        EXPECT_EQ(GainsNow(), factory_);
        // Stopped: it stands still from here on.
        const double stopped = PositionAfter(500ms);
        EXPECT_NEAR(PositionAfter(1000ms), stopped, 0.002);
        ExpectInsideTheWindow(report);

        // Back to a machine that can be tuned.
        port_.afterMove = nullptr;
        Control("estop release software");
        ASSERT_TRUE(link::CMD_CLEAR_FAULTS(controller_.Link()));
        clock_->Advance(100ms);
        const double at = PositionAfter(10ms);
        if (at < kWindow.low || at > kWindow.high) {
            records::MoveRecord home;
            home.axisMask = 1U << kX;
            home.target[kX] = 150.0;
            home.velocity[kX] = 50.0F;
            home.acceleration[kX] = 200.0F;
            home.jerk[kX] = std::numeric_limits<float>::infinity();
            ASSERT_TRUE(port_.LinkTunerPort::Move(home));
            clock_->Advance(3s);
        }
    }
}

// A lost link: the tuner cannot write the gains back and says so rather than claiming it did.
TEST_F(AutoTunerSim, ALostLinkEndsTheRunAndSaysTheGainsMayNotBeBack) {
    int proofStart = 0;
    tuner_.onPhase = [&](TunePhase phase) {
        if (phase == TunePhase::Proving) {
            proofStart = static_cast<int>(port_.targets.size());
        }
    };
    port_.afterMove = [&](int move) {
        if (proofStart > 0 && move == proofStart + 3) {
            Control("unplug");
        }
    };
    const TuneReport report = Tune();
    EXPECT_EQ(report.outcome, TuneOutcome::Aborted);
    EXPECT_TRUE(report.reason.contains(QLatin1String("link"))) << report.reason.toStdString();
    EXPECT_FALSE(report.oldGainsInForce);
    EXPECT_TRUE(report.reason.contains(QLatin1String("could not be written back")))
        << report.reason.toStdString();
}

// Nothing moves when the request or the machine does not allow it.
TEST_F(AutoTunerSim, RefusesToMoveOutsideTheWindowOrOnAFaultedAxis) {
    struct Case {
        const char* name;
        TravelWindow window;
        int axis;
        const char* control; // before the run; empty for none
        const char* reasonHas;
    };
    const Case cases[] = {
        {"the axis stands outside", {160.0, 200.0}, kX, "", "outside the travel window"},
        {"a window too small", {147.0, 151.0}, kX, "", "too small"},
        {"a window upside down", {180.0, 120.0}, kX, "", "too small"},
        {"no such axis", kWindow, 3, "", "no such axis"},
        {"a faulted axis", kWindow, kX, "fault x encoder", "not idle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        port_.targets.clear();
        if (*c.control != '\0') {
            Control(c.control);
        }
        TuneRequest request;
        request.axis = c.axis;
        request.window = c.window;
        const TuneReport report = tuner_.Run(request);
        EXPECT_EQ(report.outcome, TuneOutcome::Refused);
        EXPECT_TRUE(report.reason.contains(QLatin1String(c.reasonHas)))
            << report.reason.toStdString();
        EXPECT_TRUE(port_.targets.empty());
        EXPECT_EQ(report.moves, 0);
    }
    EXPECT_EQ(GainsNow(), factory_);
}

} // namespace
} // namespace velmora::machine::autotune
