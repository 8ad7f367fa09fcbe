// The axis motion panel against the simulated controller, on machine time the test steps: a Go
// arrives and settles, and a grouped cycle counts its moves to Position 2.
#include "config/ParameterCommands.h"
#include "config/ParameterStore.h"
#include "link/Commands.h"
#include "link/LinkContext.h"
#include "machine/ControllerState.h"
#include "machine/LinkCommandPort.h"
#include "machine/LogFolder.h"
#include "machine/testing/AxisMotion.h"
#include "machine/testing/CycleFiles.h"
#include "sim/SimBackend.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <velmora/BuildSettings.h>

namespace velmora::machine {
namespace {

using namespace std::chrono_literals;

constexpr std::uint16_t kMoving = 1U << 1;
constexpr std::uint16_t kSettled = 1U << 2;
// Machine time between two status polls, as the Testing view polls.
constexpr auto kPollPeriod = 200ms;
// How near a settled axis is to its target: a few encoder counts of the simulated scale.
constexpr double kArrived = 0.005;
// How near a cycling axis comes to its targets: it leaves each as soon as the trajectory is done,
// so a sample may catch the servo's small overshoot.
constexpr double kVisited = 0.1;

class AxisMotionSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(link_.device.Open(build::kUsbVendorId, build::kUsbProductId), 0);
        link_.connected.store(1);
        std::array<std::uint8_t, link::kLongReplySize> reply{};
        ASSERT_TRUE(link::CMD_CONNECT(link_, reply));
        link_.connectionValue.store(
            link::ConnectionValueFrom(qFromLittleEndian<std::uint32_t>(reply.data() + 12),
                                      qFromLittleEndian<std::uint32_t>(reply.data() + 16)));
        link_.handshaken.store(true);
        clock_->Advance(sim::Controller::kInitializationTime + 10ms);
        ASSERT_TRUE(config::ReadDefineSet(link_, defines_));
        for (std::size_t axis = 0; axis < 3; ++axis) {
            resolutions_[axis].linear = defines_[axis].uiLinearResolution;
        }
        folder_.SetPath(dir_.File(QStringLiteral("logs")));
        // The first status takes the trajectory limits of the define set as the defaults.
        ASSERT_EQ(Poll().machineState, 4);
        ASSERT_EQ(motion_.Settings().velocity[0], defines_[0].fTrajSpeedLimit);
        motion_.FormChanged();
    }

    // One status poll as the frame runs it: the state takes the status, then the cycle step.
    link::MachineStatus Poll() {
        clock_->Advance(kPollPeriod);
        std::array<std::uint8_t, link::kLongReplySize> reply{};
        EXPECT_TRUE(link::CMD_READ_STATUS(link_, reply));
        const link::MachineStatus status = link::DecodeMachineStatus(reply);
        state_.OnStatus(status, resolutions_);
        motion_.CycleStep(status, defines_);
        return status;
    }

    // Position 1 where the axes stand (Set 1), Position 2 the given distance away.
    MoveForm TargetsFromHere(double distance) {
        motion_.SetTarget(kGrouped, kPosition1, motion_.Form());
        MoveForm form = motion_.Form();
        for (std::size_t axis = 0; axis < 3; ++axis) {
            form.axes[axis].position2 =
                QString::number(motion_.Settings().position[kPosition1][axis] + distance);
        }
        EXPECT_TRUE(motion_.ReadForm(form));
        return motion_.Form();
    }

    std::shared_ptr<sim::SteppedClock> clock_ = std::make_shared<sim::SteppedClock>();
    std::shared_ptr<sim::SimulatedMachine> machine_ =
        std::make_shared<sim::SimulatedMachine>(clock_);
    link::LinkContext link_{sim::MakeSimBackend(machine_)};
    config::ParameterStore store_;
    LinkCommandPort port_{link_, store_};
    ControllerState state_{port_};
    test::TempDir dir_;
    LogFolder folder_;
    QDateTime now_{QDate(2026, 5, 6), QTime(7, 8, 9)};
    CycleFiles files_{folder_, [this] { return now_; }};
    AxisMotion motion_{port_, state_, files_};
    config::AxisDefineSet defines_{};
    Resolutions resolutions_{};
};

// Go sends the axis to its target and back; the status shows it moving, then settled there.
// The limits are the define set's, taken as defaults by the first status.
TEST_F(AxisMotionSimTest, GoArrivesAndSettles) {
    struct Case {
        int profile;
        double distance;
    };
    const Case cases[] = {{kProfileSCurve, 100.0},
                          {kProfileSCurve, 25.0},
                          {kProfileSCurve, -5.0},
                          {kProfileTrapezoidal, 25.0},
                          {kProfileTrapezoidal, -40.0}};
    for (const Case& c : cases) {
        MoveForm form = TargetsFromHere(c.distance);
        form.axes[kAxisX].profile = c.profile;
        for (const int index : {kPosition2, kPosition1}) {
            const double target = motion_.Settings().position[std::size_t(index)][kAxisX];
            motion_.Go(kAxisX, index, form);
            bool moved = false;
            bool settled = false;
            for (int poll = 0; poll < 100 && !settled; ++poll) {
                const std::uint16_t word = Poll().axisStatus[kAxisX];
                moved = moved || (word & kMoving) != 0;
                settled = moved && (word & kSettled) != 0;
            }
            EXPECT_TRUE(moved) << c.distance << " to Position " << index + 1;
            EXPECT_TRUE(settled) << c.distance << " to Position " << index + 1;
            EXPECT_NEAR(state_.PositionMm()[kAxisX], target, kArrived) << c.distance;
        }
    }
    EXPECT_EQ(motion_.Settings().cycleFlags, 0);
}

// A synchronized grouped cycle with Log Cycle Count goes back and forth as the controller
// reports the moves done and counts each move to Position 2 once.
TEST_F(AxisMotionSimTest, AGroupedCycleCountsItsMovesToPosition2) {
    MoveForm form = TargetsFromHere(10.0);
    form.axes[kAxisX].profile = kProfileSCurve;
    form.axes[kAxisY].profile = kProfileTrapezoidal;
    form.enable = {true, true, false};
    form.synchronized = true;
    form.logCycleCount = true;
    const std::array<double, 3> p1 = motion_.Settings().position[kPosition1];
    motion_.Cycle(kGrouped, form);
    std::array<double, 2> lowest{p1[0], p1[1]};
    std::array<double, 2> highest = lowest;
    for (int poll = 0; poll < 400 && motion_.CounterText() != QStringLiteral("3, 3, 0"); ++poll) {
        Poll();
        for (std::size_t axis = 0; axis < 2; ++axis) {
            lowest[axis] = std::min(lowest[axis], state_.PositionMm()[axis]);
            highest[axis] = std::max(highest[axis], state_.PositionMm()[axis]);
        }
    }
    ASSERT_EQ(motion_.CounterText(), QStringLiteral("3, 3, 0"));
    for (std::size_t axis = 0; axis < 2; ++axis) {
        EXPECT_NEAR(lowest[axis], p1[axis], kVisited) << axis;
        EXPECT_NEAR(highest[axis], p1[axis] + 10.0, kVisited) << axis;
    }
    EXPECT_NEAR(state_.PositionMm()[kAxisZ], p1[kAxisZ], kArrived) << "Z not enabled";

    QFile counters(QDir(folder_.Path()).filePath(kCycleCountFileName));
    ASSERT_TRUE(counters.open(QIODevice::ReadOnly));
    EXPECT_EQ(counters.readAll(), QByteArray("3\n3\n0\n"));
    QFile log(QDir(folder_.Path()).filePath(QStringLiteral("alternating_log_2026_05_06.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray entries = log.readAll();
    EXPECT_EQ(entries.count("07:08:09\t"), 3);
    EXPECT_EQ(entries.count('\n'), 3) << "one line per logged cycle";
    EXPECT_TRUE(entries.startsWith("07:08:09\t     1,      1,      0\t")) << entries.toStdString();
    EXPECT_EQ(files_.TakeFailure(), QString());

    motion_.Stop(kGrouped, motion_.Form());
    EXPECT_EQ(motion_.Settings().cycleFlags, 0);
    for (int poll = 0; poll < 10; ++poll) {
        Poll();
    }
    EXPECT_EQ(motion_.CounterText(), QStringLiteral("3, 3, 0")) << "no count after Stop";
}

// A cycle of one axis goes between its two positions as the controller reports each move done.
TEST_F(AxisMotionSimTest, ASingleAxisCycleGoesBackAndForth) {
    MoveForm form = TargetsFromHere(10.0);
    const std::array<double, 3> p1 = motion_.Settings().position[kPosition1];
    motion_.Cycle(kAxisX, form);
    double lowest = p1[kAxisX];
    double highest = lowest;
    for (int poll = 0; poll < 400; ++poll) {
        Poll();
        lowest = std::min(lowest, state_.PositionMm()[kAxisX]);
        highest = std::max(highest, state_.PositionMm()[kAxisX]);
    }
    EXPECT_NEAR(highest - lowest, 10.0, kVisited) << motion_.Settings().cycleFlags;
}

} // namespace
} // namespace velmora::machine
