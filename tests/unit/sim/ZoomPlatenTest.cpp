// The simulated zoom motor and platen as the tuning dialogs and velmora-cli drive them: zoom
// moves within the software limits reported through the status and the lens's telemetry, the
// position gain in the lens's response, parameter writes, flash save and load and range
// finding; platen moves at the tuned speed, back-off, the Limit fault and the tuning record's
// sum.
#include "ControllerBench.h"
#include "link/records/PlatenParams.h"
#include "link/records/ZoomParams.h"
#include "sim/FactoryConfiguration.h"

#include <cmath>
#include <gtest/gtest.h>

namespace velmora::sim {
namespace {
using namespace std::chrono_literals;
using test::ControllerBench;
using Z = records::ZoomParams;

// Drives a zoom lens and a platen through raw request packets on a controller bench, then checks
// the replies, the polled status and the read-back parameters. The helpers fill one request's
// bytes at fixed offsets and, where a result matters, return byte 3 of the reply, which is 0 when
// the request was accepted. A request only starts a motion; it plays out while RunUntil or Advance
// lets time pass, so a test sends, waits and then reads. SetUp brings the bench to Idle before a
// test sends anything.
class ZoomAndPlaten : public ::testing::Test {
protected:
    void SetUp() override {
        b_.Connect();
        // The 2000 ms cap turns a controller that does not reach Idle into a failure, and a fatal
        // failure in SetUp keeps the test body from running.
        ASSERT_TRUE(b_.RunUntil(
            [&] {
                return static_cast<link::MachineState>(b_.ReadStatus().machineState) ==
                       link::MachineState::Idle;
            },
            2000ms));
    }

    std::uint8_t ZoomMove(float position, float velocity) {
        // The two floats sit at bytes 4 and 8 of the request. Acceptance says nothing about
        // arrival, which has to be waited for through ZoomState.
        return b_.Send(11, 41, 508, [&](std::span<std::uint8_t> rq) {
            test::PutF32(rq, 4, position);
            test::PutF32(rq, 8, velocity);
        })[3];
    }
    // For requests that carry no payload: the tests send 40 to stop, 53 to load and 54 to save.
    std::uint8_t ZoomSimple(std::uint8_t code) { return b_.Send(11, code, 32)[3]; }
    void ZoomWrite(std::uint32_t mask, const Z& params) {
        // Bit n of the mask at byte 4 selects values[n] of the record, which follows at byte 8.
        // The reply is dropped, so a write that was not taken shows up only through ZoomRead.
        b_.Send(11, 52, 508, [&](std::span<std::uint8_t> rq) {
            test::PutU32(rq, 4, mask);
            records::EncodeZoomParams(params, rq.subspan(8).first<Z::kSize>());
        });
    }
    Z ZoomRead() {
        const auto reply = b_.Send(11, 51, 32);
        return records::DecodeZoomParams(
            std::span<const std::uint8_t>(reply).subspan<8, Z::kSize>());
    }
    // The tests meet 0 while the range is being found, 1 once the lens has settled and 2 during a
    // move.
    std::uint8_t ZoomState() { return b_.ReadStatus().zoomState; }
    float ZoomPosition() { return b_.ReadStatus().zoomFeedback[0]; }

    std::uint8_t PlatenAct(Platen::Action action) {
        return b_.Send(14, 12, 508, [&](std::span<std::uint8_t> rq) {
            rq[4] = static_cast<std::uint8_t>(action);
        })[3];
    }
    records::PlatenParams PlatenRead() {
        const auto reply = b_.Send(14, 10, 32, [](std::span<std::uint8_t> rq) { rq[3] = 1; });
        return records::DecodePlatenParams(
            std::span<const std::uint8_t>(reply).subspan<4, records::PlatenParams::kSize>());
    }
    std::uint8_t PlatenWrite(const records::PlatenParams& params) {
        // Unlike a zoom write there is no row mask: the whole record goes out from byte 4, so
        // callers start from PlatenRead and change single fields. The checksum must already match,
        // as this helper does not compute it.
        return b_.Send(14, 11, 508, [&](std::span<std::uint8_t> rq) {
            rq[3] = 1;
            records::EncodePlatenParams(params,
                                        rq.subspan(4).first<records::PlatenParams::kSize>());
        })[3];
    }
    std::uint16_t PlatenStatus() { return b_.ReadStatus().platenStatus; }
    std::uint16_t PlatenFaults() { return b_.ReadStatus().platenFaults; }

    ControllerBench b_;
};

TEST_F(ZoomAndPlaten, ZoomMovesEndAtTheTargetWithinTheSoftLimits) {
    const Z factory = FactoryZoomParams();
    struct Case {
        float target;
        float expected;
    };
    // The second and third targets lie outside the software limits. Such a move is still accepted
    // with 0, but its target is cut to the limit, so 200 ends at SoftPosLimit and -3 at
    // SoftNegLimit.
    const Case cases[] = {
        {40.0F, 40.0F},
        {200.0F, factory.values[Z::SoftPosLimit]},
        {-3.0F, factory.values[Z::SoftNegLimit]},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(ZoomMove(c.target, 80.0F), 0) << c.target;
        EXPECT_EQ(ZoomState(), 2) << "a move under way";
        ASSERT_TRUE(b_.RunUntil([&] { return ZoomState() == 1; }, 5000ms)) << c.target;
        // Settling promises a position within the settle window, not an exact one, so that window
        // is the tolerance here.
        EXPECT_NEAR(ZoomPosition(), c.expected, factory.values[Z::SettleWindow]) << c.target;
        // Come to rest, the lens's own telemetry tells the same story as the status.
        b_.Advance(100ms);
        const float position = ZoomPosition();
        const records::VuvTelemetryFrame frame = b_.controller.Zoom().Telemetry();
        // The reference is compared with the limited target, not the requested one, and the
        // feedback with the position the status gives, so a lens resting slightly off target still
        // passes.
        EXPECT_NEAR(frame.positionReference[3], c.expected, 1e-4) << c.target;
        EXPECT_NEAR(frame.positionFeedback[3], position, 1e-4) << c.target;
        EXPECT_NEAR(frame.velocityFeedback[3], 0.0F, 0.01F) << c.target;
    }
}

TEST_F(ZoomAndPlaten, TheLensFollowsItsReferenceOnlyWithAPositionGain) {
    Z params = FactoryZoomParams();
    params.values[Z::PosKp] = 0.0F;
    // The mask carries the PosKp bit alone, so the other rows stay as they are whatever params
    // holds.
    ZoomWrite(1U << Z::PosKp, params);
    const float start = ZoomPosition();
    ASSERT_EQ(ZoomMove(start + 30.0F, 80.0F), 0);
    b_.Advance(1500ms);
    // With a gain of 0 the reference runs ahead while the lens stays put, so the position must
    // still equal the start.
    EXPECT_FLOAT_EQ(ZoomPosition(), start);
    EXPECT_EQ(ZoomState(), 2) << "a lens that cannot follow never settles";
    // Stop ends the move once the reference is at rest.
    ASSERT_EQ(ZoomSimple(40), 0);
    EXPECT_TRUE(b_.RunUntil([&] { return ZoomState() == 1; }, 2000ms));

    params.values[Z::PosKp] = 6.0F;
    ZoomWrite(1U << Z::PosKp, params);
    // The lens has not left start, so the same 30-unit move can be repeated; the restored gain is
    // the difference that lets it settle.
    ASSERT_EQ(ZoomMove(start + 30.0F, 80.0F), 0);
    EXPECT_TRUE(b_.RunUntil([&] { return ZoomState() == 1; }, 2000ms));
    EXPECT_NEAR(ZoomPosition(), start + 30.0F, params.values[Z::SettleWindow]);
}

TEST_F(ZoomAndPlaten, ZoomWritesTakeTheMaskedWritableRowsAndFlashKeepsACopy) {
    const Z factory = FactoryZoomParams();
    Z edited = factory;
    // Shifting each row by 1 makes it differ from its factory value, so a row that was wrongly
    // taken or wrongly skipped shows up in the comparison.
    for (float& v : edited.values) {
        v += 1.0F;
    }
    // Every bit set: the two mechanical limits are the range found and stay as they are.
    ZoomWrite(0x1FFFF & ~(1U << Z::RatedCurrent), edited);
    Z expected = edited;
    expected.values[Z::RatedCurrent] = factory.values[Z::RatedCurrent];
    expected.values[Z::MechPosLimit] = factory.values[Z::MechPosLimit];
    expected.values[Z::MechNegLimit] = factory.values[Z::MechNegLimit];
    EXPECT_EQ(ZoomRead(), expected);

    ASSERT_EQ(ZoomSimple(54), 0); // save
    // Puts one row back to its factory value after the save, so the load has something to undo.
    // Without this write a load that did nothing would pass.
    ZoomWrite(1U << Z::VelKp, factory);
    EXPECT_EQ(ZoomRead().values[Z::VelKp], factory.values[Z::VelKp]);
    ASSERT_EQ(ZoomSimple(53), 0); // load the saved copy back
    EXPECT_EQ(ZoomRead(), expected);
}

TEST_F(ZoomAndPlaten, FindingTheRangeParksTheLensAtItsInitialPosition) {
    // Sends the lens to 60 first, so that parking has to show as a real movement.
    ASSERT_EQ(ZoomMove(60.0F, 80.0F), 0);
    ASSERT_TRUE(b_.RunUntil([&] { return ZoomState() == 1; }, 5000ms));
    ASSERT_EQ(b_.Send(11, 42, 32, [](std::span<std::uint8_t> rq) { rq[2] = 1; })[3], 0);
    // Read right after the request, before any waiting: the state drops to 0 at once, which is
    // what makes the move below refused.
    EXPECT_EQ(ZoomState(), 0);
    EXPECT_NE(ZoomMove(30.0F, 80.0F), 0) << "no moves while the range is being found";
    ASSERT_TRUE(b_.RunUntil([&] { return ZoomState() == 1; }, 5000ms));
    // State 1 is not taken as proof that the lens is parked, so a second wait polls the position
    // until it is within 0.02 of InitialPosition.
    ASSERT_TRUE(b_.RunUntil(
        [&] {
            return std::abs(ZoomPosition() - FactoryZoomParams().values[Z::InitialPosition]) <
                   0.02F;
        },
        5000ms));
}

TEST_F(ZoomAndPlaten, PlatenOpensClosesAndBacksOffAtItsTunedSpeed) {
    const records::PlatenParams tuning = PlatenRead();
    constexpr auto kClosedSettled = Platen::Closed | Platen::Settled;
    // Masking and comparing with the full mask demands both bits; a plain non-zero test would pass
    // with one of them.
    ASSERT_EQ(PlatenStatus() & kClosedSettled, kClosedSettled);

    ASSERT_EQ(PlatenAct(Platen::Action::Open), 0);
    b_.Advance(10ms);
    // 10 ms into the travel the platen has left one end and not reached the other, so all three
    // bits must be clear.
    EXPECT_EQ(PlatenStatus() & (Platen::Closed | Platen::Opened | Platen::Settled), 0);
    ASSERT_TRUE(b_.RunUntil([&] { return (PlatenStatus() & Platen::Opened) != 0; }, 5000ms));
    EXPECT_NE(PlatenStatus() & Platen::Settled, 0);

    ASSERT_EQ(PlatenAct(Platen::Action::Close), 0);
    ASSERT_TRUE(b_.RunUntil([&] { return (PlatenStatus() & Platen::Closed) != 0; }, 5000ms));

    // A back-off lifts the closed platen by the lift-off length: neither closed nor open.
    ASSERT_EQ(PlatenAct(Platen::Action::BackOff), 0);
    ASSERT_TRUE(b_.RunUntil([&] { return (PlatenStatus() & Platen::Settled) != 0; }, 5000ms));
    EXPECT_EQ(PlatenStatus() & (Platen::Closed | Platen::Opened), 0);
    // Positions count from the closed end, so after a back-off from closed the position is the
    // lift-off length itself.
    EXPECT_DOUBLE_EQ(b_.controller.PlatenState().Position(), tuning.closing.liftOffLength);
    EXPECT_EQ(PlatenFaults(), 0);

    // The rapid percentage sets the speed: 30 mm at 10 % of 50 mm/s takes 6 s.
    records::PlatenParams slow = tuning;
    slow.opening.rapid = 10;
    // Changing rapid makes the sum read from the controller stale, so it is computed again before
    // the write.
    ASSERT_EQ(PlatenWrite(records::WithPlatenChecksum(slow)), 0);
    ASSERT_EQ(PlatenAct(Platen::Action::Close), 0);
    ASSERT_TRUE(b_.RunUntil([&] { return (PlatenStatus() & Platen::Closed) != 0; }, 5000ms));
    ASSERT_EQ(PlatenAct(Platen::Action::Open), 0);
    // After 5.0 s the platen has covered about 25 of its 30 mm and must not report open; the next
    // 1.1 s bring the total to 6.1 s, just past the 6 s needed.
    b_.Advance(5000ms);
    EXPECT_EQ(PlatenStatus() & Platen::Opened, 0);
    b_.Advance(1100ms);
    EXPECT_NE(PlatenStatus() & Platen::Opened, 0);
}

TEST_F(ZoomAndPlaten, BackingOffPastTheUpperLimitFaultsUntilCleared) {
    ASSERT_EQ(PlatenAct(Platen::Action::Open), 0);
    ASSERT_TRUE(b_.RunUntil([&] { return (PlatenStatus() & Platen::Opened) != 0; }, 5000ms));
    // The back-off itself is answered with 0; that it would pass the upper limit shows in the
    // fault bits alone, without time having to pass.
    ASSERT_EQ(PlatenAct(Platen::Action::BackOff), 0);
    // Compared for equality, so an additional fault bit would fail the test too.
    EXPECT_EQ(PlatenFaults(), Platen::FaultInFault | Platen::FaultLimit);
    EXPECT_NE(PlatenAct(Platen::Action::Close), 0) << "a faulted platen refuses moves";
    // The fault stays until this request, with the top bit set in the word at byte 8, clears it;
    // after that the same Close is accepted.
    ASSERT_EQ(b_.Send(10, 10, 32,
                      [](std::span<std::uint8_t> rq) { test::PutU32(rq, 8, 0x80000000U); })[3],
              0);
    EXPECT_EQ(PlatenFaults(), 0);
    EXPECT_EQ(PlatenAct(Platen::Action::Close), 0);
}

TEST_F(ZoomAndPlaten, PlatenTuningWritesNeedTheirSum) {
    records::PlatenParams params = PlatenRead();
    params.closing.rapid = 55;
    params.writeTime = 1765000000;
    // The sum is made right for the edited record and then raised by one, so it is the sole reason
    // for the refusal.
    records::PlatenParams wrongSum = records::WithPlatenChecksum(params);
    ++wrongSum.checksum;
    EXPECT_NE(PlatenWrite(wrongSum), 0);
    // A refused write must leave the stored record alone, so the old rapid value has to be there
    // still.
    EXPECT_NE(PlatenRead().closing.rapid, 55);

    ASSERT_EQ(PlatenWrite(records::WithPlatenChecksum(params)), 0);
    EXPECT_EQ(PlatenRead(), records::WithPlatenChecksum(params));
    // An accepted write raises ParamUpdate for a short time: set right after the reply, gone 300
    // ms later.
    EXPECT_NE(PlatenStatus() & Platen::ParamUpdate, 0);
    b_.Advance(300ms);
    EXPECT_EQ(PlatenStatus() & Platen::ParamUpdate, 0);
}

} // namespace
} // namespace velmora::sim
