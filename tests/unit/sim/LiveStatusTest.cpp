// What a tool watching the machine live reads from the simulated controller: the thermometer
// reply, the pendant, joystick and probe-interface words of the status, test moves from Moving
// to motion done and Settled, faults from bad gains, probe touches and the index-count ring, on
// machine time the tests step.
#include "ControllerBench.h"
#include "link/records/IndexCountRecord.h"
#include "link/records/MoveRecord.h"
#include "link/records/ProbeTripBlock.h"
#include "link/records/SyncSettings.h"
#include "link/records/TemperatureSensors.h"
#include "link/records/TriggerRecord.h"
#include "sim/FactoryConfiguration.h"
#include "sim/Thermometers.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <set>

namespace velmora::sim {
namespace {
using namespace std::chrono_literals;
using link::MachineState;
using test::ControllerBench;

constexpr std::uint16_t kMotionDone = 1U << 0;
constexpr std::uint16_t kMoving = 1U << 1;
constexpr std::uint16_t kSettled = 1U << 2;
// Covers bits 4 to 10, 14 and 15 of the axis word. Bit 3, which shows the axis as enabled, is left
// out, so an enabled axis does not count as faulted.
constexpr std::uint16_t kFaultMask = 0xC7F0;
// At this resolution 60 mm is 120000 counts, and the tolerance of 0.002 mm used below is 4 counts.
constexpr double kCountsPerMm = 2000.0; // the factory linear resolution
// With no limit on jerk the acceleration may step at once, so the velocity profile has straight
// ramps and travel times are easy to work out by hand.
constexpr float kTrapezoidal = std::numeric_limits<float>::infinity();

// Starts every test from a connected, idle machine. Commands are sent as link requests through the
// bench and answered with a status byte; motion then happens as the tests advance machine time,
// and its results are read back from the status reply.
class Live : public ::testing::Test {
protected:
    void SetUp() override {
        b_.Connect();
        // A fatal failure in SetUp keeps the test body from running, so no test sends moves to a
        // machine that never became idle.
        ASSERT_TRUE(b_.RunUntil([&] { return State() == MachineState::Idle; }, 2000ms));
    }

    MachineState State() { return static_cast<MachineState>(b_.ReadStatus().machineState); }

    // Returns byte 3 of the reply, where 0 means the move was accepted, not that it has finished;
    // callers advance time or wait for the axis word. Bit n of the mask selects axis n, so 0b010
    // moves Y. The record starts at byte 4, after the request header.
    std::uint8_t Move(std::uint8_t mask, const std::array<double, 3>& target, float velocity = 100,
                      std::uint8_t tripArmed = 0, std::uint8_t tripMode = 0) {
        records::MoveRecord m;
        m.axisMask = mask;
        m.probeTripArmed = tripArmed;
        m.probeTripMode = tripMode;
        m.target = target;
        m.velocity.fill(velocity);
        m.acceleration.fill(1000.0F);
        m.jerk.fill(kTrapezoidal);
        return b_.Send(11, 3, 508, [&](std::span<std::uint8_t> rq) {
            records::EncodeMoveRecord(m, rq.subspan(4).first<records::MoveRecord::kSize>());
        })[3];
    }

    // The request carries the tuning of all axes at once. Callers therefore start from the factory
    // set and change the one axis they care about, or they would overwrite the others.
    std::uint8_t WriteTuning(const config::AxisSet<config::AxisTuningParams>& set) {
        const auto wrapped = WrapTuningSet(set);
        return b_.Send(11, 31, 508, [&](std::span<std::uint8_t> rq) {
            std::copy(wrapped.begin(), wrapped.end(), rq.begin() + 4);
        })[3];
    }

    std::uint8_t ClearFaults() {
        return b_.Send(10, 10, 32,
                       [](std::span<std::uint8_t> rq) { test::PutU32(rq, 8, 0x80000000U); })[3];
    }

    // All the requested bits must be set in the same status read: waiting for done and settled
    // does not end on done alone. Returns false if the limit passes first.
    bool WaitForWord(std::size_t axis, std::uint16_t bits, std::chrono::milliseconds limit = 5s) {
        return b_.RunUntil([&] { return (b_.ReadStatus().axisStatus[axis] & bits) == bits; },
                           limit);
    }

    double PositionMm(std::size_t axis) {
        return b_.ReadStatus().positionCounts[axis] / kCountsPerMm;
    }

    ControllerBench b_;
};

// --- Thermometers --------------------------------------------------------------------------

TEST_F(Live, ThermometerReplyCarriesFourSensorsOfSixteenBytesFromOffsetEight) {
    const auto reply = b_.Send(12, 70, 32);
    ASSERT_EQ(reply.size(), 508U);
    EXPECT_EQ(reply[0], 12);
    EXPECT_EQ(reply[1], 70);
    EXPECT_EQ(reply[3], 0);
    EXPECT_TRUE(std::all_of(reply.begin() + 4, reply.begin() + 8, [](auto v) { return v == 0; }));
    std::set<std::uint16_t> locations;
    for (std::size_t i = 0; i < 4; ++i) {
        // Entries start at bytes 8, 24, 40 and 56. Within one, the temperature is a float at +0,
        // the location a 16-bit number at +4, two reserved bytes follow, and the identifier begins
        // at +8.
        const std::size_t at = records::TemperatureSensors::kReplyOffset + 16 * i;
        const float celsius = std::bit_cast<float>(test::GetU32(reply, at));
        EXPECT_GT(celsius, 15.0F) << "sensor " << i;
        EXPECT_LT(celsius, 35.0F) << "sensor " << i;
        locations.insert(qFromLittleEndian<quint16>(reply.data() + at + 4));
        EXPECT_EQ(reply[at + 6], 0) << "reserved";
        EXPECT_EQ(reply[at + 7], 0) << "reserved";
        EXPECT_EQ(reply[at + 8], 0x28) << "identifier family byte";
    }
    EXPECT_EQ(locations.size(), 4U) << "each sensor has its own location";
    // The four used entries end at byte 72 and the room for twenty ends at byte 328, so this range
    // is entries 5 to 20.
    EXPECT_TRUE(std::all_of(reply.begin() + 8 + 4 * 16, reply.begin() + 8 + 20 * 16, [](auto v) {
        return v == 0;
    })) << "entries 5 to 20 are empty";
}

TEST_F(Live, IdleThermometersDriftSlowly) {
    const auto before = b_.controller.Temperatures().Celsius();
    b_.Advance(300s);
    const auto after = b_.controller.Temperatures().Celsius();
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_NE(after[i], before[i]) << "sensor " << i << " is never quite still";
        EXPECT_LT(std::abs(after[i] - before[i]), 1.0) << "sensor " << i;
    }
    // The model, the thermometer reply and the status are compared with no call to Advance between
    // them, so all three should show the same moment.
    const float reported = std::bit_cast<float>(
        test::GetU32(b_.Send(12, 70, 32), records::TemperatureSensors::kReplyOffset));
    EXPECT_FLOAT_EQ(reported, static_cast<float>(after[0]));
    EXPECT_FLOAT_EQ(b_.ReadStatus().temperature, reported) << "the status shows the board sensor";
}

// The parameter is the axis whose motor draws current. The axis number is one less than its sensor
// number, because sensor 0 is the board.
class MotorHeat : public ::testing::TestWithParam<std::size_t> {};

// A motor drawing current warms its own sensor and, a little, the board; the other motors'
// sensors read as they would without it.
TEST_P(MotorHeat, WarmsItsOwnSensor) {
    const std::size_t axis = GetParam();
    // Both models get the same constructor argument and the same ticks, so their drift is
    // identical and cancels in the subtraction. What remains is the effect of the current, which
    // is why the other motors' sensors can be expected to differ by exactly zero.
    Thermometers cold(5);
    Thermometers warm(5);
    std::array<double, 3> currents{};
    currents[axis] = 3.0;
    // 600 ticks of 0.1 s make the one minute that the limits below are meant for.
    for (int tick = 0; tick < 600; ++tick) {
        const double t = tick * 0.1;
        cold.Tick(0.1, t, {0.0, 0.0, 0.0});
        warm.Tick(0.1, t, currents);
    }
    for (std::size_t sensor = 1; sensor < Thermometers::kCount; ++sensor) {
        const double rise = warm.Celsius()[sensor] - cold.Celsius()[sensor];
        if (sensor == axis + 1) {
            EXPECT_GT(rise, 2.0) << "a minute at 3 A";
            EXPECT_LT(rise, 6.0);
        } else {
            EXPECT_DOUBLE_EQ(rise, 0.0) << "sensor " << sensor;
        }
    }
    EXPECT_GT(warm.Celsius()[0] - cold.Celsius()[0], 0.3) << "the board";
}

INSTANTIATE_TEST_SUITE_P(Axes, MotorHeat, ::testing::Values(0U, 1U, 2U));

// --- Pendant, joystick and probe interface in the status ---------------------------------

struct StatusCase {
    const char* name;
    std::function<void(ControllerBench&)> set;
    std::function<std::uint32_t(const link::MachineStatus&)> field;
    std::uint32_t expected;
};

// Combines the connected, idle machine of Live with a parameter. WithParamInterface is used
// because Live already derives from the gtest Test class, which TestWithParam would bring in a
// second time.
class StatusFields : public Live, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusFields, ShowWhatWasSet) {
    GetParam().set(b_);
    b_.Advance(10ms);
    EXPECT_EQ(GetParam().field(b_.ReadStatus()), GetParam().expected);
}

std::uint32_t PendantWord(const link::MachineStatus& s) {
    return s.pendantWord;
}
std::uint32_t ProbeBits(const link::MachineStatus& s) {
    return s.probeInterfaceBits;
}
// The mode sits in bits 2 and 3 of the flags; shifting and masking gives 2 for Rapid and 0 for
// NotConnected.
std::uint32_t JoystickModeBits(const link::MachineStatus& s) {
    return (s.machineFlags >> 2) & 0x3U;
}
// Packs three 10-bit readings into one word so that a case can compare all axes with a single
// number. Raw(0, 1023, 700) is 1047552 + 734003200 = 735050752. A reading above 1023 would spill
// into the next axis, so an unclamped 4000 cannot pass for 1023.
std::uint32_t Raw(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return x | (y << 10) | (z << 20);
}
std::uint32_t Joystick(const link::MachineStatus& s) {
    return Raw(s.joystickRaw[0], s.joystickRaw[1], s.joystickRaw[2]);
}
// Switches a probe signal over the link, as a tool would, while SetProbeSignal acts on the
// simulated controller directly. In the cases below 0x1002 turns on bit 1 of the probe bits,
// 0x1000 turns it off again and 0x2004 turns on bit 2.
void ProbeSignal(ControllerBench& b, std::uint32_t word) {
    b.Send(12, 40, 32, [word](std::span<std::uint8_t> rq) { test::PutU32(rq, 4, word); });
}

INSTANTIATE_TEST_SUITE_P(
    Set, StatusFields,
    ::testing::Values(
        StatusCase{"AtRest", [](ControllerBench&) {}, PendantWord, 0x80FF},
        StatusCase{"ButtonsThreeAndEightPressed",
                   [](ControllerBench& b) {
                       // Pressed buttons read as 0, and button n is bit n - 1. Buttons 3 and 8
                       // clear 0x04 and 0x80, so 0xFF becomes 0x7B, while 0x8000 stays set as long
                       // as the pendant data is valid.
                       b.controller.SetPendantButton(3, true);
                       b.controller.SetPendantButton(8, true);
                   },
                   PendantWord, 0x807B},
        StatusCase{"ButtonPressedAndReleased",
                   [](ControllerBench& b) {
                       b.controller.SetPendantButton(1, true);
                       b.controller.SetPendantButton(1, false);
                   },
                   PendantWord, 0x80FF},
        StatusCase{"PendantDataNotValid",
                   [](ControllerBench& b) { b.controller.SetPendantConnected(false); }, PendantWord,
                   0x00FF},
        StatusCase{"JoystickDeflected",
                   [](ControllerBench& b) {
                       b.controller.SetJoystick({0, 1023, 700});
                   },
                   Joystick, Raw(0, 1023, 700)},
        StatusCase{"JoystickReadingClampedTo1023",
                   [](ControllerBench& b) {
                       b.controller.SetJoystick({512, 4000, 512});
                   },
                   Joystick, Raw(512, 1023, 512)},
        StatusCase{
            "JoystickRapid",
            [](ControllerBench& b) { b.controller.SetJoystickMode(link::JoystickMode::Rapid); },
            JoystickModeBits, 2},
        StatusCase{"JoystickNotConnected",
                   [](ControllerBench& b) {
                       b.controller.SetJoystickMode(link::JoystickMode::NotConnected);
                   },
                   JoystickModeBits, 0},
        StatusCase{"ProbeInterfaceDisconnected",
                   [](ControllerBench& b) {
                       b.controller.SetProbeSignal(probe_bits::kDisconnected, true);
                   },
                   ProbeBits, 0x20},
        StatusCase{"ProbeStopAndHaltSet",
                   [](ControllerBench& b) {
                       b.controller.SetProbeSignal(probe_bits::kStop, true);
                       b.controller.SetProbeSignal(probe_bits::kHalt, true);
                   },
                   ProbeBits, 0x09},
        StatusCase{"ProbeBitSixIsNoSignal",
                   [](ControllerBench& b) { b.controller.SetProbeSignal(6, true); }, ProbeBits,
                   0x00},
        StatusCase{"ToolSwitchesPdampOn", [](ControllerBench& b) { ProbeSignal(b, 0x2004); },
                   ProbeBits, 0x04},
        StatusCase{"ToolSwitchesPpoffOnThenOff",
                   [](ControllerBench& b) {
                       ProbeSignal(b, 0x1002);
                       ProbeSignal(b, 0x1000);
                   },
                   ProbeBits, 0x00},
        StatusCase{"ProbeTouchedReadsSync",
                   [](ControllerBench& b) { b.controller.SetProbeTouched(true); }, ProbeBits, 0x10},
        StatusCase{"PoweredOffProbeNeverTouches",
                   [](ControllerBench& b) {
                       ProbeSignal(b, 0x1002);
                       // The touch must leave no trace: bit 4, which a working probe would set,
                       // stays clear and just the power-off bit 0x02 is reported.
                       b.controller.SetProbeTouched(true);
                   },
                   ProbeBits, 0x02},
        StatusCase{"DisconnectedProbeNeverTouches",
                   [](ControllerBench& b) {
                       b.controller.SetProbeSignal(probe_bits::kDisconnected, true);
                       b.controller.SetProbeTouched(true);
                   },
                   ProbeBits, 0x20}),
    [](const ::testing::TestParamInfo<StatusCase>& p) { return std::string(p.param.name); });

// --- Moves, jogs, stops ------------------------------------------------------------------

// The words of one axis, oldest first, each kept only when it differs from the one before.
std::vector<std::uint16_t> MotionBits(ControllerBench& b, std::size_t axis,
                                      std::chrono::milliseconds span) {
    // The axis is sampled every 5 ms of machine time, so a state that lasts less than one step can
    // be missed. The first entry is the word one step after the call, not the word at the call.
    std::vector<std::uint16_t> seen;
    for (auto t = 0ms; t < span; t += 5ms) {
        b.Advance(5ms);
        const auto bits = static_cast<std::uint16_t>(b.ReadStatus().axisStatus[axis] &
                                                     (kMotionDone | kMoving | kSettled));
        if (seen.empty() || seen.back() != bits) {
            seen.push_back(bits);
        }
    }
    return seen;
}

TEST_F(Live, AMoveReportsMovingThenMotionDoneThenSettled) {
    ASSERT_EQ(Move(0b010, {0, 60.0, 0}), 0);
    const auto seen = MotionBits(b_, 1, 3s);
    // The servo may ring once out of the 2 um settle window after the trajectory has arrived;
    // it never moves again and ends settled.
    ASSERT_GE(seen.size(), 3U);
    EXPECT_EQ(seen[0], kMoving);
    EXPECT_EQ(seen[1], kMotionDone);
    EXPECT_EQ(seen.back(), kMotionDone | kSettled);
    // Five entries allow for one ring: moving, done, done and settled, done, done and settled.
    EXPECT_LE(seen.size(), 5U);
    for (std::size_t i = 1; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i] & kMoving, 0U) << "moving again after arriving";
    }
    EXPECT_NEAR(PositionMm(1), 60.0, 0.002);
    EXPECT_EQ(b_.ReadStatus().axisStatus[0] & (kMoving | kMotionDone), 0U) << "X was not moved";
}

TEST_F(Live, AJogRunsUntilStopAllThenSettles) {
    const auto jog = [&](float velocity) {
        return b_.Send(11, 4, 508, [velocity](std::span<std::uint8_t> rq) {
            // Byte 4 is the axis mask, here Z, and the velocity for Z goes to byte 20. A jog has
            // no target, so the stop command is what ends it.
            rq[4] = 0b100;
            test::PutF32(rq, 20, velocity);
        })[3];
    };
    const double start = PositionMm(2);
    ASSERT_EQ(jog(10.0F), 0);
    const auto running = MotionBits(b_, 2, 1s);
    EXPECT_EQ(running, (std::vector<std::uint16_t>{kMoving})) << "a jog is never done by itself";
    // One second at 10 mm/s is 10 mm; the half millimetre of tolerance leaves room for the ramp
    // and the servo lag.
    EXPECT_NEAR(PositionMm(2) - start, 10.0, 0.5);
    ASSERT_EQ(b_.Send(11, 2, 32)[3], 0);
    EXPECT_TRUE(WaitForWord(2, kMotionDone | kSettled, 1s));
    EXPECT_EQ(b_.ReadStatus().axisStatus[2] & kMoving, 0U);
}

TEST_F(Live, AnEStopDuringAMoveStopsTheAxisAndPutsTheMachineToSleep) {
    // X starts at 150 mm. With 1000 mm/s² the ramp to 100 mm/s takes 0.1 s and 5 mm, so after 300
    // ms about 25 of the 130 mm are commanded and the stop falls in mid-move.
    ASSERT_EQ(Move(1, {280.0, 0, 0}), 0);
    b_.Advance(300ms);
    ASSERT_NE(b_.ReadStatus().axisStatus[0] & kMoving, 0U);
    b_.controller.PressEStop(EStopCircuit::Chassis);
    // The whole move would take about 1.4 s. After these 2 s an axis that ignored the stop would
    // stand at 280 mm, so the limit of 250 mm below tells the two apart.
    b_.Advance(2s);
    const link::MachineStatus s = b_.ReadStatus();
    EXPECT_EQ(s.machineState, static_cast<std::uint8_t>(MachineState::Asleep));
    EXPECT_EQ(s.chassisEStop, 1);
    EXPECT_EQ(s.velocity[0], 0.0F);
    EXPECT_EQ(s.axisStatus[0] & kMoving, 0U);
    EXPECT_LT(s.positionCounts[0] / kCountsPerMm, 250.0) << "stopped well short of the target";
}

struct GainCase {
    const char* name;
    std::function<void(config::AxisTuningParams&)> tune;
    // The exact fault bits expected on the axis; a second fault at the same time fails the case
    // too.
    std::uint16_t fault;
    // Off for the loops that swing the compliant drive past the synchronization window before
    // the check the case is about can see them.
    bool syncWindow = true;
};

class BadGains : public Live, public ::testing::WithParamInterface<GainCase> {};

// Runs one bad tuning through the whole cycle: accept the gains, move until a fault bit appears,
// check the axis word and machine state, then restore, clear and move again. The controller must
// accept the bad gains, because the fault is meant to come from the motion, not from the write.
TEST_P(BadGains, FaultTheAxisAndTheMachine) {
    auto define = FactoryDefineSet();
    if (!GetParam().syncWindow) {
        // The window has to be off before the move starts, or the axis could fault with bit 10
        // before the fault this case looks for.
        define[0].uiSyncErrWindow = ServoAxis::kWindowDisabled;
        ASSERT_EQ(b_.Send(11, 33, 508,
                          [&](std::span<std::uint8_t> rq) {
                              const auto wrapped = WrapDefineSet(define);
                              std::copy(wrapped.begin(), wrapped.end(), rq.begin() + 4);
                          })[3],
                  0);
    }
    auto tuning = FactoryTuningSet();
    GetParam().tune(tuning[0]);
    ASSERT_EQ(WriteTuning(tuning), 0);
    ASSERT_EQ(Move(1, {250.0, 0, 0}), 0);
    ASSERT_TRUE(
        b_.RunUntil([&] { return (b_.ReadStatus().axisStatus[0] & kFaultMask) != 0; }, 5000ms));
    const link::MachineStatus s = b_.ReadStatus();
    EXPECT_EQ(s.axisStatus[0] & kFaultMask, GetParam().fault);
    EXPECT_EQ(s.machineState, static_cast<std::uint8_t>(MachineState::InFault));
    EXPECT_NE(s.axisStatus[0] & (1U << 3), 0U) << "a faulted axis still shows as enabled";

    // A faulted axis coasts; the fault is cleared once it stands still.
    ASSERT_TRUE(b_.RunUntil([&] { return b_.ReadStatus().velocity[0] == 0.0F; }, 5000ms));
    // Good gains go back before the faults are cleared and the next move is sent; otherwise that
    // move would run on the tuning that caused the fault.
    ASSERT_EQ(WriteTuning(FactoryTuningSet()), 0);
    ASSERT_EQ(ClearFaults(), 0);
    ASSERT_EQ(Move(1, {200.0, 0, 0}), 0);
    EXPECT_TRUE(WaitForWord(0, kMotionDone | kSettled)) << "good gains move again";
}

// The first two cases expect bit 9 and the third bit 10. The second needs its three changes
// together, high position gain, low filter frequency and narrow following-error window, and is the
// one that runs with the synchronization window off.
INSTANTIATE_TEST_SUITE_P(
    Tunings, BadGains,
    ::testing::Values(GainCase{"VelocityGainFarTooLow",
                               [](config::AxisTuningParams& tuning) { tuning.fVelKp = 0.2F; },
                               1U << 9},
                      GainCase{"PositionGainTooHighForTheFilterInATightWindow",
                               [](config::AxisTuningParams& tuning) {
                                   tuning.fPosKp = 150.0F;
                                   tuning.uiLPFFreq = 20;
                                   tuning.uiFollowingErrWindow = 400;
                               },
                               1U << 9, false},
                      GainCase{"VelocityGainTooHighWindsTheDrivePastTheSynchronizationWindow",
                               [](config::AxisTuningParams& tuning) { tuning.fVelKp *= 8.0F; },
                               1U << 10}),
    [](const ::testing::TestParamInfo<GainCase>& p) { return std::string(p.param.name); });

// --- Probe touches -------------------------------------------------------------------------

struct TouchCase {
    const char* name;
    // A nonzero first byte arms the trip for the move, and the second is passed on as the trip
    // mode. {2, 2} is a touch the move expects, {0, 2} one it does not, and {0, 0} is ignored.
    std::array<std::uint8_t, 2> mode; // the trip block's mode bytes
    bool interfaceConnected;
    bool endsTheMove;
    bool halts;
};

class ProbeTouch : public Live, public ::testing::WithParamInterface<TouchCase> {};

TEST_P(ProbeTouch, ActsOnTheMoveAsItsTripModeSays) {
    const TouchCase& c = GetParam();
    records::SyncSettings sync;
    // Enables the probe as a trigger source, so that the touch is also counted and recorded as a
    // trigger, apart from what it does to the move.
    sync.enableMask = 1U << TriggerUnit::kProbeEnableBit;
    sync.action = static_cast<std::uint16_t>(records::SyncAction::Apply);
    b_.Send(12, 31, 508, [&](std::span<std::uint8_t> rq) {
        records::EncodeSyncSettings(sync, rq.subspan(4).first<64>());
    });
    b_.controller.SetProbeSignal(probe_bits::kDisconnected, !c.interfaceConnected);
    ASSERT_EQ(Move(1, {250.0, 0, 0}, 100, c.mode[0] != 0 ? 3 : 0, c.mode[1]), 0);
    // From 150 to 250 mm at 100 mm/s takes about 1.1 s, so the touch at 400 ms comes near 185 mm.
    // That leaves a wide gap between a move that ended early, below 240 mm, and one that ran to
    // its target.
    b_.Advance(400ms);
    b_.controller.SetProbeTouched(true);
    b_.Advance(50ms);
    b_.controller.SetProbeTouched(false);
    ASSERT_TRUE(WaitForWord(0, kMotionDone | kSettled));
    const link::MachineStatus s = b_.ReadStatus();
    if (c.endsTheMove) {
        EXPECT_LT(s.positionCounts[0] / kCountsPerMm, 240.0);
    } else {
        EXPECT_NEAR(s.positionCounts[0] / kCountsPerMm, 250.0, 0.002);
    }
    EXPECT_EQ((s.probeInterfaceBits & (1U << probe_bits::kHalt)) != 0, c.halts);
    // The count does not depend on the trip mode: an ignored touch still counts, while one on a
    // disconnected interface does not.
    EXPECT_EQ(s.triggerCount, c.interfaceConnected ? 1U : 0U) << "a touch is a probe trigger";
    if (c.interfaceConnected) {
        // The last trigger is decoded just where one was recorded; its source must be the probe
        // and nothing else.
        const auto last = records::DecodeTriggerRecord(s.lastTrigger);
        EXPECT_EQ(last.sourceMask, 1U << TriggerUnit::kProbeSourceBit);
    }
    // Clearing is accepted whether or not the touch caused a halt, and afterwards the halt bit
    // must be off in every case.
    ASSERT_EQ(ClearFaults(), 0);
    EXPECT_EQ(b_.ReadStatus().probeInterfaceBits & (1U << probe_bits::kHalt), 0U);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ProbeTouch,
    ::testing::Values(TouchCase{"Ignore", {0, 0}, true, false, false},
                      TouchCase{"Expected", {2, 2}, true, true, false},
                      TouchCase{"Unexpected", {0, 2}, true, true, true},
                      TouchCase{"ExpectedOnADisconnectedInterface", {2, 2}, false, false, false}),
    [](const ::testing::TestParamInfo<TouchCase>& p) { return std::string(p.param.name); });

// --- Index counts ----------------------------------------------------------------------------

records::IndexCountRecord IndexCounts(ControllerBench& b, std::size_t axis) {
    const auto reply = b.Send(11, 19, 32);
    return records::DecodeIndexCountRecord(std::span<const std::uint8_t>(reply)
                                               .subspan(records::IndexCountOffset(axis))
                                               .first<records::IndexCountRecord::kSize>());
}

TEST_F(Live, IndexCountRingWrapsAtSixtyFourAndTheCountsJitter) {
    // X starts at 150 mm; the marks sit at 0.731 mm + 5 mm steps, so each leg between 150 and
    // 290 mm crosses 28 of them: 84 passes in three legs.
    const auto leg = [&](double target) {
        ASSERT_EQ(Move(1, {target, 0, 0}, 200), 0);
        ASSERT_TRUE(WaitForWord(0, kMotionDone));
    };
    // Marks 30 to 57 lie on this leg, from 150.731 to 285.731 mm, which makes the 28 passes.
    leg(290.0);
    EXPECT_EQ(IndexCounts(b_, 0).count, 28U) << "one leg, the ring not yet full";
    EXPECT_EQ(IndexCounts(b_, 0).next, 28U);
    leg(150.0);
    leg(290.0);
    const records::IndexCountRecord x = IndexCounts(b_, 0);
    EXPECT_EQ(x.count, 64U);
    // The ring holds 64 counts, so after 84 passes the next slot is 84 - 64 = 20 and the oldest 20
    // counts have been overwritten.
    EXPECT_EQ(x.next, 84U % 64U);
    std::set<long> deviations;
    for (const std::int32_t count : x.ring) {
        const double mm = count / kCountsPerMm;
        // Finds the nearest mark from the count itself, so the order of the ring does not matter.
        // A count of 301464 is 150.732 mm, which rounds to mark 30; that mark lies at 301462
        // counts, so the deviation is 2. Jitter of a few counts is tiny beside the 5 mm spacing
        // and cannot pick a wrong mark.
        const double mark = std::round((mm - 0.731) / 5.0);
        const long deviation = count - std::lround((mark * 5.0 + 0.731) * kCountsPerMm);
        EXPECT_LE(std::abs(deviation), 3) << "count " << count;
        deviations.insert(deviation);
    }
    // At least three different deviations rule out a ring filled with exact positions or with one
    // constant offset.
    EXPECT_GE(deviations.size(), 3U) << "the counts vary from pass to pass";
    EXPECT_EQ(IndexCounts(b_, 1).count, 0U) << "Y crossed no mark";
}

} // namespace
} // namespace velmora::sim
