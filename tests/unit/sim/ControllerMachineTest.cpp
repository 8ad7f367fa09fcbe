// The machine behind the protocol: states, e-stops, flash, motion and servo loops, triggers,
// firmware installation, on machine time the tests step.
#include "ControllerBench.h"
#include "config/BlockEnvelope.h"
#include "link/records/AxisTuningSample.h"
#include "link/records/IndexCountRecord.h"
#include "link/records/LightModuleReply.h"
#include "link/records/MoveRecord.h"
#include "link/records/SyncSettings.h"
#include "link/records/TriggerRecord.h"
#include "sim/FactoryConfiguration.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace velmora::sim {
namespace {
using namespace std::chrono_literals;
using link::MachineState;
using test::ControllerBench;

// Brings a connected, Idle machine to each test and wraps the commands the tests share. The
// helpers ending in [3] return the reply's status byte, where 0 means accepted.
class Machine : public ::testing::Test {
protected:
    void SetUp() override {
        b_.Connect();
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, so no test runs on a
        // machine that never became Idle.
        ASSERT_TRUE(b_.RunUntil([&] { return State() == MachineState::Idle; }, 2000ms));
    }

    MachineState State() { return static_cast<MachineState>(b_.ReadStatus().machineState); }

    // Targets are absolute positions in millimetres. The limits are given to all three axes alike,
    // and mask selects which of them move, bit 0 being X. The record starts at byte 4, behind the
    // request header.
    std::uint8_t Move(std::uint8_t mask, const std::array<double, 3>& target, float velocity,
                      float acceleration, float jerk) {
        records::MoveRecord m;
        m.axisMask = mask;
        m.target = target;
        m.velocity.fill(velocity);
        m.acceleration.fill(acceleration);
        m.jerk.fill(jerk);
        return b_.Send(11, 3, 508, [&](std::span<std::uint8_t> rq) {
            records::EncodeMoveRecord(m, rq.subspan(4).first<records::MoveRecord::kSize>());
        })[3];
    }

    std::uint8_t WriteTuning(const config::AxisSet<config::AxisTuningParams>& set) {
        const auto wrapped = WrapTuningSet(set);
        return b_.Send(11, 31, 508, [&](std::span<std::uint8_t> rq) {
            std::copy(wrapped.begin(), wrapped.end(), rq.begin() + 4);
        })[3];
    }

    std::uint8_t WriteDefine(const config::AxisSet<config::AxisDefineParams>& set) {
        const auto wrapped = WrapDefineSet(set);
        return b_.Send(11, 33, 508, [&](std::span<std::uint8_t> rq) {
            std::copy(wrapped.begin(), wrapped.end(), rq.begin() + 4);
        })[3];
    }

    float ReadVelKpX() {
        const auto reply = b_.Send(11, 30, 32);
        // The value is X's fVelKp, the first field of the block: 4 bytes of reply header plus 8 of
        // envelope put it at 12.
        return std::bit_cast<float>(test::GetU32(reply, 12));
    }

    records::AxisTuningSample SampleX() {
        const auto reply = b_.Send(11, 38, 32);
        // X is the first sample, directly behind the 4-byte reply header.
        return records::DecodeAxisTuningSample(std::span<const std::uint8_t>(reply)
                                                   .subspan(4)
                                                   .first<records::AxisTuningSample::kSize>());
    }

    ControllerBench b_;
};

TEST_F(Machine, BootsThroughInitializationIntoIdleWithEnabledAxes) {
    // A bench of its own, because SetUp has already taken b_ past the Initialization state this
    // test wants to see.
    ControllerBench fresh;
    fresh.Connect();
    EXPECT_EQ(fresh.ReadStatus().machineState,
              static_cast<std::uint8_t>(MachineState::Initialization));
    fresh.Advance(Controller::kInitializationTime + 10ms);
    const link::MachineStatus s = fresh.ReadStatus();
    EXPECT_EQ(s.machineState, static_cast<std::uint8_t>(MachineState::Idle));
    for (const std::uint16_t word : s.axisStatus) {
        EXPECT_NE(word & (1U << 3), 0U) << "axis enabled";
        // 0xC7F0 covers bits 4 to 10, 14 and 15, among them the following error (bit 9) and drives
        // off (bit 15). The low four bits report normal states such as enabled and settled, so
        // they are left out.
        EXPECT_EQ(word & 0xC7F0U, 0U) << "no fault";
    }
    EXPECT_NE(s.pendantWord & 0x8000U, 0U);
}

// Walks the stop through its three values: 1 while pressed, 2 once released, 0 after a fault
// clear. Releasing is not enough by itself to bring the machine back to Idle.
TEST_F(Machine, EStopIsActivatedReleasedAndConfirmedByAFaultClear) {
    b_.controller.PressEStop(EStopCircuit::Pendant);
    link::MachineStatus s = b_.ReadStatus();
    EXPECT_EQ(s.pendantEStop, 1);
    EXPECT_EQ(s.machineState, static_cast<std::uint8_t>(MachineState::Asleep));
    EXPECT_NE(s.axisStatus[0] & (1U << 15), 0U) << "drives are off";
    EXPECT_NE(Move(1, {10, 0, 0}, 10, 100, INFINITY), 0) << "no motion while asleep";

    // The same request is sent twice, refused at first and then accepted, so the state of the
    // e-stop is the sole difference.
    const auto clear = [&] {
        return b_.Send(10, 10, 32,
                       [](std::span<std::uint8_t> rq) { test::PutU32(rq, 8, 0x80000000U); })[3];
    };
    EXPECT_NE(clear(), 0) << "activated e-stop refuses the clear";
    b_.controller.ReleaseEStop(EStopCircuit::Pendant);
    EXPECT_EQ(b_.ReadStatus().pendantEStop, 2);
    EXPECT_EQ(clear(), 0);
    s = b_.ReadStatus();
    EXPECT_EQ(s.pendantEStop, 0);
    EXPECT_EQ(s.machineState, static_cast<std::uint8_t>(MachineState::Idle));
    EXPECT_EQ(s.axisStatus[0] & 0xC7F0U, 0U);
}

TEST_F(Machine, WrittenBlocksSurviveARestartOnlyOnceCommitted) {
    auto tuning = FactoryTuningSet();
    // Kept before the set is changed, as the value to expect again after the first restart.
    const float factory = tuning[0].fVelKp;
    tuning[0].fVelKp = 55.0F;
    ASSERT_EQ(WriteTuning(tuning), 0);
    EXPECT_EQ(ReadVelKpX(), 55.0F);
    b_.controller.Restart();
    // A restart ends the connection, so the bench must connect again to have its next request
    // accepted. The tuning can be read at once, without waiting for Idle.
    b_.Connect();
    EXPECT_EQ(ReadVelKpX(), factory) << "an uncommitted write is lost on restart";

    // Written a second time because the restart dropped the first write; without this the commit
    // would store the factory value.
    ASSERT_EQ(WriteTuning(tuning), 0);
    ASSERT_EQ(b_.Send(11, 35, 32)[3], 0); // store permanently
    b_.controller.Restart();
    b_.Connect();
    EXPECT_EQ(ReadVelKpX(), 55.0F);
}

TEST_F(Machine, BlockWithABrokenEnvelopeIsRefusedAndChangesNothing) {
    auto wrapped = WrapTuningSet(FactoryTuningSet());
    // Index 12 lies past the 8-byte envelope, so this flips one payload bit while the stored
    // checksum stays as it was.
    wrapped[12] ^= 0x01; // payload changed, checksum not
    const auto status = b_.Send(11, 31, 508, [&](std::span<std::uint8_t> rq) {
        std::copy(wrapped.begin(), wrapped.end(), rq.begin() + 4);
    })[3];
    EXPECT_EQ(status, reply_status::kBadBlock);
    EXPECT_EQ(ReadVelKpX(), FactoryTuningSet()[0].fVelKp);
}

TEST_F(Machine, ErasedIdentityLeavesTheMachineUnconfiguredAcrossRestarts) {
    // Byte 2 set to 1 turns the identity write into an erase, which needs no block: the rest of
    // the request stays zero.
    ASSERT_EQ(b_.Send(10, 31, 508, [](std::span<std::uint8_t> rq) { rq[2] = 1; })[3], 0);
    EXPECT_EQ(State(), MachineState::Unconfigured);
    const auto read = b_.Send(10, 30, 32);
    // Skips the 4-byte reply header and 8-byte envelope; the 116 identity bytes after them must
    // all read as erased.
    EXPECT_TRUE(std::all_of(read.begin() + 12, read.begin() + 12 + 116,
                            [](std::uint8_t v) { return v == 0xFF; }));
    // No commit command comes before this restart, yet the erase must survive it, unlike a tuning
    // write.
    b_.controller.Restart();
    b_.Connect();
    // As long as SetUp allows for reaching Idle, so a machine that was merely slow to start would
    // be found out.
    b_.Advance(2s);
    EXPECT_EQ(State(), MachineState::Unconfigured);

    // The same command with byte 2 left at 0 writes a wrapped identity. The machine then has to
    // reach Idle by itself, without another restart.
    ASSERT_EQ(b_.Send(10, 31, 508,
                      [](std::span<std::uint8_t> rq) {
                          const auto wrapped = WrapSnModel(FactorySnModel());
                          std::copy(wrapped.begin(), wrapped.end(), rq.begin() + 4);
                      })[3],
              0);
    EXPECT_TRUE(b_.RunUntil([&] { return State() == MachineState::Idle; }, 2000ms));
}

// The jerk picks the profile: infinity gives the trapezoid, a finite value the S-curve.
struct ProfileCase {
    const char* name;
    float jerk;
};

class Profiles : public Machine, public ::testing::WithParamInterface<ProfileCase> {};

TEST_P(Profiles, PointMoveArrivesWithinTheCommandedLimits) {
    // 2000 counts make one millimetre.
    const double start = b_.ReadStatus().positionCounts[0] / 2000.0;
    ASSERT_EQ(Move(1, {start + 40.0, 0, 0}, 100.0F, 1000.0F, GetParam().jerk), 0);
    float peak = 0.0F;
    ASSERT_TRUE(b_.RunUntil([&] {
        const link::MachineStatus s = b_.ReadStatus();
        peak = std::max(peak, std::abs(s.velocity[0]));
        // Bit 0 is clear while the move is under way and set on arrival. It says nothing about
        // settling, which is bit 2, hence the extra 300 ms before the final checks.
        return (s.axisStatus[0] & 1U) != 0;
    }));
    b_.Advance(300ms);
    const link::MachineStatus s = b_.ReadStatus();
    // 0.005 mm is 10 counts.
    EXPECT_NEAR(s.positionCounts[0] / 2000.0, start + 40.0, 0.005);
    EXPECT_LE(peak, 100.0F * 1.05F);
    // The trapezoid needs 100^2 / (2 * 1000) = 5 mm to speed up and as much to stop, leaving 30 mm
    // of cruise. At a jerk of 20000 a ramp takes 0.1 + 0.05 s and 7.5 mm, still leaving 25 mm.
    EXPECT_GT(peak, 90.0F) << "a 40 mm move at 1000 mm/s^2 reaches its cruise speed";
    EXPECT_NE(s.axisStatus[0] & (1U << 2), 0U) << "settled";
    EXPECT_EQ(s.axisStatus[1] & 1U, 0U) << "Y was not in the mask";
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, Profiles,
    ::testing::Values(ProfileCase{"Trapezoidal", std::numeric_limits<float>::infinity()},
                      ProfileCase{"SCurve", 20000.0F}),
    [](const ::testing::TestParamInfo<ProfileCase>& p) { return std::string(p.param.name); });

TEST_F(Machine, SCurveRampsAccelerationAtTheJerkLimit) {
    ASSERT_EQ(Move(1, {200, 0, 0}, 100.0F, 1000.0F, 5000.0F), 0);
    b_.Advance(20ms); // 5000 mm/s^3 x 20 ms = 100 mm/s^2, far below the 1000 limit
    const records::AxisTuningSample s = SampleX();
    const double accelMm = s.cmdAcc * 5.0; // rev/s^2 x 5 mm/rev
    // The tolerance of 10 mm/s^2 equals 2 ms of ramp at this jerk. A profile that ignored the jerk
    // would already show 1000.
    EXPECT_NEAR(accelMm, 100.0, 10.0);
}

TEST_F(Machine, ASluggishVelocityLoopTripsTheFollowingWindow) {
    auto tuning = FactoryTuningSet();
    // The weak gain makes the stage trail its command, and the narrow window set next turns that
    // lag into a fault within the time allowed.
    tuning[0].fVelKp = 1.0F;
    tuning[0].uiFollowingErrWindow = 500; // 0.25 mm
    ASSERT_EQ(WriteTuning(tuning), 0);
    ASSERT_EQ(Move(1, {160, 0, 0}, 100.0F, 1000.0F, INFINITY), 0);
    EXPECT_TRUE(
        b_.RunUntil([&] { return (b_.ReadStatus().axisStatus[0] & (1U << 9)) != 0; }, 3000ms))
        << "following error";
    EXPECT_EQ(State(), MachineState::InFault);
    EXPECT_NE(Move(1, {150, 0, 0}, 10, 100, INFINITY), 0) << "no motion while in fault";
}

TEST_F(Machine, APositionGainAboveTheVelocityLoopRingsAndNeverSettles) {
    // The swing winds the drive up past the synchronization window at once; with that check off
    // (as in unsafe mode) the ringing itself shows.
    auto define = FactoryDefineSet();
    // The disabled window stays written for the rest of the test, so the quiet settling at the end
    // is also checked without the synchronization fault.
    define[0].uiSyncErrWindow = ServoAxis::kWindowDisabled;
    ASSERT_EQ(WriteDefine(define), 0);
    auto tuning = FactoryTuningSet();
    tuning[0].fPosKp = 150.0F;
    tuning[0].uiLPFFreq = 20;
    ASSERT_EQ(WriteTuning(tuning), 0);
    ASSERT_EQ(Move(1, {160, 0, 0}, 100.0F, 1000.0F, INFINITY), 0);
    b_.Advance(1500ms); // long after the commanded motion is done
    float lowest = 0.0F;
    float highest = 0.0F;
    // Fifty samples over 350 ms. The current must be seen beyond 1 on both sides of zero, which a
    // steady offset could not do, and the settled bit must be clear in every sample.
    for (int i = 0; i < 50; ++i) {
        b_.Advance(7ms);
        const link::MachineStatus s = b_.ReadStatus();
        EXPECT_EQ(s.axisStatus[0] & (1U << 2), 0U) << "never settled";
        lowest = std::min(lowest, s.motorCurrent[0]);
        highest = std::max(highest, s.motorCurrent[0]);
    }
    EXPECT_LT(lowest, -1.0F);
    EXPECT_GT(highest, 1.0F);

    // The factory gains, for contrast, settle the same move quietly.
    ASSERT_EQ(WriteTuning(FactoryTuningSet()), 0);
    EXPECT_TRUE(
        b_.RunUntil([&] { return (b_.ReadStatus().axisStatus[0] & (1U << 2)) != 0; }, 3000ms));
    EXPECT_LT(std::abs(b_.ReadStatus().motorCurrent[0]), 0.5F);
}

TEST_F(Machine, ServoSampleReportsTheLoopWithANanosecondStamp) {
    const records::AxisTuningSample before = SampleX();
    Move(1, {100, 0, 0}, 100.0F, 1000.0F, INFINITY);
    // At 1000 mm/s^2 the ramp to 100 mm/s takes 100 ms, so this sample falls halfway up it, where
    // the axis is moving, lagging and drawing current.
    b_.Advance(50ms);
    const records::AxisTuningSample during = SampleX();
    // Can be exact because requests take no machine time: just the 50 ms step lies between the two
    // samples.
    EXPECT_EQ(during.timeNs - before.timeNs, 50'000'000);
    EXPECT_NE(during.loopFlags & records::AxisTuningSample::kLoopMoving, 0);
    EXPECT_NE(during.linPosErr, 0) << "the stage lags its command";
    EXPECT_GT(std::abs(during.current), 0.1F);
    EXPECT_NE(during.linPosCmd, before.linPosCmd);
}

TEST_F(Machine, IndexCountsGrowAsAnAxisCrossesIndexMarks) {
    Move(1, {120, 0, 0}, 100.0F, 1000.0F, INFINITY);
    ASSERT_TRUE(b_.RunUntil([&] { return (b_.ReadStatus().axisStatus[0] & 1U) != 0; }));
    const auto reply = b_.Send(11, 19, 32);
    ASSERT_EQ(reply.size(), 1020U);
    const auto x = records::DecodeIndexCountRecord(
        std::span<const std::uint8_t>(reply).subspan(records::IndexCountOffset(0)).first<264>());
    // 30 mm over 5 mm is 6 marks. Asking for 5 allows for a start and an end that lie between
    // marks.
    EXPECT_GE(x.count, 5U) << "about 30 mm at one mark per 5 mm";
    const auto y = records::DecodeIndexCountRecord(
        std::span<const std::uint8_t>(reply).subspan(records::IndexCountOffset(1)).first<264>());
    // Y was not moved, so a count here would mean that the axes share a counter.
    EXPECT_EQ(y.count, 0U);
}

// With XLINENC enabled and no generator, a moving X axis latches one record per index mark it
// crosses, each where the stage was at that moment.
TEST_F(Machine, AMovingAxisLatchesItsIndexMarksAsTriggers) {
    records::SyncSettings s;
    // Just the X source is enabled and triggerMode keeps its default, so a record from any other
    // source would fail the mask check below.
    s.enableMask = 1U << 9; // XLINENC
    s.action = static_cast<std::uint16_t>(records::SyncAction::Apply);
    b_.Send(12, 31, 508, [&](std::span<std::uint8_t> rq) {
        records::EncodeSyncSettings(s, rq.subspan(4).first<64>());
    });
    Move(1, {120, 0, 0}, 100.0F, 1000.0F, INFINITY);
    ASSERT_TRUE(b_.RunUntil([&] { return (b_.ReadStatus().axisStatus[0] & 1U) != 0; }));
    const std::uint32_t made = b_.ReadStatus().triggerCount;
    EXPECT_GE(made, 5U) << "about 30 mm at one mark per 5 mm";
    // Triggers are read over pair 1. The reply holds the number of records at byte 4 and the
    // 48-byte records from byte 8.
    const auto reply = b_.Send(13, 10, 32, {}, 1);
    const std::uint32_t n = test::GetU32(reply, 4);
    // One reply carries at most 40 records, so a longer run would leave the rest for another read.
    ASSERT_EQ(n, std::min(made, 40U));
    std::int32_t lastX = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const auto r = records::DecodeTriggerRecord(
            std::span<const std::uint8_t>(reply).subspan(8 + 48 * i).first<48>());
        EXPECT_EQ(r.sourceMask, 1U << 9) << i;
        // Compares each record with the one before, so a latch that kept repeating one position
        // would fail.
        EXPECT_NE(r.position[0], lastX) << "each mark at its own place, record " << i;
        lastX = r.position[0];
    }
}

TEST_F(Machine, PeriodicTriggersArriveAtTheSetFrequencyAndAreReadFortyAtATime) {
    records::SyncSettings s;
    s.enableMask = 1U << 5; // EXP_SYNC_IN
    s.triggerMode = static_cast<std::uint16_t>(records::TriggerMode::Periodic);
    // The period is in ticks of a 100 MHz clock: 100,000 ticks last 1 ms.
    s.triggerPeriod = 100'000'000 / 1000; // 1 kHz
    s.action = static_cast<std::uint16_t>(records::SyncAction::Apply);
    ASSERT_EQ(b_.Send(12, 31, 508,
                      [&](std::span<std::uint8_t> rq) {
                          records::EncodeSyncSettings(s, rq.subspan(4).first<64>());
                      })[3],
              0);
    b_.Advance(100ms);
    const link::MachineStatus status = b_.ReadStatus();
    // 100 ms at 1 kHz gives 100; the tolerance of one covers an edge that falls right at the start
    // or end.
    EXPECT_NEAR(status.triggerCount, 100U, 1U);
    std::size_t total = 0;
    // Four reads can fetch 160 records, more than were made. With 100 waiting they bring 40, 40,
    // 20 and 0, which is why an empty reply has to be allowed for.
    for (int read = 0; read < 4; ++read) {
        const auto reply = b_.Send(13, 10, 32, {}, 1);
        ASSERT_EQ(reply.size(), 2044U);
        const std::uint32_t n = test::GetU32(reply, 4);
        ASSERT_LE(n, 40U);
        if (n > 0) {
            const auto first = records::DecodeTriggerRecord(
                std::span<const std::uint8_t>(reply).subspan(8).first<48>());
            EXPECT_EQ(first.sourceMask, 1U << 5);
        }
        total += n;
    }
    // No machine time passes between the reads, so the sum must match exactly: a record lost or
    // handed out twice would show here.
    EXPECT_EQ(total, status.triggerCount);
    s.action = static_cast<std::uint16_t>(records::SyncAction::Disable);
    b_.Send(12, 31, 508, [&](std::span<std::uint8_t> rq) {
        records::EncodeSyncSettings(s, rq.subspan(4).first<64>());
    });
    b_.Advance(100ms);
    EXPECT_EQ(b_.ReadStatus().triggerCount, status.triggerCount) << "no triggers once disabled";
}

// The control panel's light plug: unplugging and plugging in again brings back the same module
// (the version text then lists what was there before); an empty channel gets the one offered.
TEST_F(Machine, PluggingInALightPutsBackTheOneUnpluggedFromThatChannel) {
    const auto read = [this](std::uint8_t channel) {
        // The channel goes in byte 2 of the request.
        const auto reply =
            b_.Send(12, 56, 32, [channel](std::span<std::uint8_t> rq) { rq[2] = channel; });
        return records::DecodeLightModuleReply(
            std::span<const std::uint8_t>(reply).first<records::LightModuleReply::kSize>());
    };
    records::LightModuleReply offered;
    offered.present = true;
    offered.lightModel = 0x21030003;
    offered.channelCount = 8;
    const records::LightModuleReply factory0 = read(0);
    ASSERT_TRUE(factory0.present);
    // The rest of the test proves something only if the offered module can be told from the one
    // fitted at the start.
    ASSERT_NE(factory0.lightModel, offered.lightModel);

    b_.controller.UnplugLight(0);
    EXPECT_FALSE(read(0).present);
    b_.controller.PlugInLight(0, offered);
    EXPECT_EQ(read(0).lightModel, factory0.lightModel);
    EXPECT_EQ(read(0).channelCount, factory0.channelCount);
    // This time the channel is occupied, so the offer must be ignored rather than replace the
    // module.
    b_.controller.PlugInLight(0, offered);
    EXPECT_EQ(read(0).lightModel, factory0.lightModel) << "a plugged channel keeps its module";

    // Channel 2 has to start empty with nothing unplugged from it, otherwise the offered module
    // would not be the one to appear.
    ASSERT_FALSE(read(2).present);
    b_.controller.PlugInLight(2, offered);
    EXPECT_EQ(read(2).lightModel, offered.lightModel);
}

// An installation runs in a fixed order: Begin opens it, 10/92 announces a component by its
// header, 10/93 carries the data in 512-byte chunks, and the install itself then takes machine
// time.
class Firmware : public Machine {
protected:
    std::uint8_t Begin() {
        return b_.Send(10, 91, 32, [](std::span<std::uint8_t> rq) {
            test::PutU32(rq, 4, kPackageMagic);
            test::PutU32(rq, 8, 4096);
        })[3];
    }

    // Sends one component (header + payload padded to whole chunks past its end) and returns
    // the status of every chunk.
    std::vector<std::uint8_t> Download(std::uint32_t tag, std::uint32_t identifier,
                                       records::FirmwareVersion v,
                                       std::vector<std::uint8_t> payload) {
        std::vector<std::uint8_t> header(20, 0);
        test::PutU32(header, 0, tag);
        // Records the real length, so it has to be taken before the payload is padded below.
        test::PutU32(header, 4, static_cast<std::uint32_t>(payload.size()));
        test::PutU32(header, 8, identifier);
        // Packed() has the major number in its upper half, while the component header wants it in
        // the lower, so the halves are swapped: version 2.0 goes from 0x00020000 to 0x00000002.
        test::PutU32(header, 12, v.Packed() >> 16 | (v.Packed() & 0xFFFFU) << 16);
        test::PutU32(header, 16, v.build);
        EXPECT_EQ(b_.Send(10, 92, 32,
                          [&](std::span<std::uint8_t> rq) {
                              std::copy(header.begin(), header.end(), rq.begin() + 4);
                          })[3],
                  0);
        // Rounds up to whole chunks and adds a full one when the length already fits: 700 becomes
        // 1024, but 1024 becomes 1536. The chunk reaching past the end of the data is what ends
        // the download.
        payload.resize(payload.size() - payload.size() % 512 + 512, 0);
        std::vector<std::uint8_t> statuses;
        for (std::size_t at = 0; at < payload.size(); at += 512) {
            statuses.push_back(b_.Send(10, 93, 1020, [&](std::span<std::uint8_t> rq) {
                std::copy_n(payload.begin() + static_cast<std::ptrdiff_t>(at), 512, rq.begin() + 4);
            })[3]);
        }
        return statuses;
    }

    records::LightModuleReply Light(std::uint8_t channel) {
        const auto reply =
            b_.Send(12, 56, 32, [channel](std::span<std::uint8_t> rq) { rq[2] = channel; });
        return records::DecodeLightModuleReply(
            std::span<const std::uint8_t, 508>(reply.data(), 508));
    }
};

TEST_F(Firmware, ALightComponentIsTakenChunkByChunkThenInstalledThroughUpgradeState) {
    // The component must name the model of the module it is meant for, so the one in channel 0 is
    // asked first.
    const std::uint32_t model = Light(0).lightModel;
    ASSERT_EQ(Begin(), 0);
    const auto statuses =
        Download(ComponentTag("LITE"), model, {2, 0, 5, 0}, std::vector<std::uint8_t>(1024, 0xA5));
    // The two data chunks answer 0 and the closing one 240, which marks the component as complete
    // and not as refused.
    EXPECT_EQ(statuses, (std::vector<std::uint8_t>{0, 0, 240}))
        << "1024 data bytes: a third, empty chunk ends it";
    EXPECT_EQ(b_.ReadStatus().upgradeState, 1);
    // The new version can be read once the install time has passed; until then upgradeState stays
    // 1.
    b_.Advance(Controller::kUpgradeInstallTime + 10ms);
    EXPECT_EQ(b_.ReadStatus().upgradeState, 0);
    EXPECT_EQ(Light(0).version.major, 2);
    EXPECT_EQ(Light(0).version.build, 5U);
}

// The armed failure is spent by the install, not by the download before it, and is then gone.
TEST_F(Firmware, AFailedInstallReportsUpgradeStateTwo) {
    b_.controller.FailNextUpgrade();
    EXPECT_TRUE(b_.controller.UpgradeFailureArmed());
    ASSERT_EQ(Begin(), 0);
    Download(ComponentTag("PDSP"), 0, {3, 0, 1, 0}, std::vector<std::uint8_t>(700, 1));
    EXPECT_TRUE(b_.controller.UpgradeFailureArmed()) << "armed until the install";
    b_.Advance(Controller::kUpgradeInstallTime + 10ms);
    EXPECT_EQ(b_.ReadStatus().upgradeState, 2);
    EXPECT_FALSE(b_.controller.UpgradeFailureArmed()) << "one failure only";
}

// No Begin has been sent on this new machine, so both header and data must be refused. The last
// request is a begin with a different magic number, which must not open an installation either.
TEST_F(Firmware, DataWithoutBeginIsRefused) {
    std::vector<std::uint8_t> header(20, 0);
    EXPECT_NE(b_.Send(10, 92, 32)[3], 0);
    EXPECT_NE(b_.Send(10, 93, 1020)[3], 0);
    EXPECT_NE(
        b_.Send(10, 91, 32, [](std::span<std::uint8_t> rq) { test::PutU32(rq, 4, 0x12345678); })[3],
        0);
}

TEST_F(Firmware, TheLbPackageCarriesNewVersionsAndAsksForARestart) {
    // A component inside a component: this 20-byte header and its 600 bytes become the payload of
    // the P2LB component sent below.
    std::vector<std::uint8_t> appl(20 + 600, 0);
    test::PutU32(appl, 0, ComponentTag("APPL"));
    test::PutU32(appl, 4, 600);
    // Same order as in Download's header: major in the lower half, minor in the upper.
    test::PutU32(appl, 12, 4U | (0U << 16)); // major 4, minor 0
    test::PutU32(appl, 16, 7);
    ASSERT_EQ(Begin(), 0);
    const auto statuses = Download(ComponentTag("P2LB"), 0, {}, appl);
    // 620 bytes pad to 1024, so the second chunk is the last and must report completion.
    EXPECT_EQ(statuses.back(), 240);
    // The restart is asked for only after a delay, so it must not show straight after the last
    // chunk.
    EXPECT_FALSE(b_.controller.RestartRequested());
    b_.Advance(Controller::kRestartDelay + 1ms);
    EXPECT_TRUE(b_.controller.RestartRequested());
    // The numbers come from the inner APPL header; the outer component was sent with a default
    // version.
    EXPECT_EQ(b_.controller.Versions().lbApplication, (records::FirmwareVersion{4, 0, 7, 0}));
}

} // namespace
} // namespace velmora::sim
