// Which records make the legs of commanded moves and where each leg ends: a Go that settles, the
// legs of a cycle, a fault, an axis that never settles, a command that never starts, and the
// moves the tool did not command (Find Volume's travel, a fault clearing), which make none.

#include "machine/stepresponse/MoveCapture.h"

#include <gtest/gtest.h>
#include <vector>

namespace velmora::machine {
namespace {

using records::AxisTuningSample;

constexpr std::int64_t kMs = 1'000'000;
constexpr std::uint32_t kBand = 4;

// Feeds records one a millisecond; each is made from the command, the position and the flags.
class Feed {
public:
    explicit Feed(MoveCapture& capture) : capture_(capture) {}

    // ms records of a command at rest at cmd, the position off it by `off`, settled or not.
    void Rest(std::int32_t cmd, int ms, std::int32_t off = 0, bool settled = true) {
        for (int i = 0; i < ms; ++i) {
            Take(cmd, cmd + off, settled ? AxisTuningSample::kLoopSettled : 0);
        }
    }
    // A command ramp from `from` to `to` over ms records, the position 10 counts behind.
    void Ramp(std::int32_t from, std::int32_t to, int ms) {
        for (int i = 1; i <= ms; ++i) {
            const std::int32_t cmd = from + (to - from) * i / ms;
            Take(cmd, cmd - (to > from ? 10 : -10),
                 i < ms ? AxisTuningSample::kLoopMoving : std::uint16_t{0});
        }
    }
    void Take(std::int32_t cmd, std::int32_t src, std::uint16_t flags) {
        AxisTuningSample s;
        s.timeNs = ++ms_ * kMs;
        s.linPosCmd = cmd;
        s.linPosSrc = src;
        s.loopFlags = flags;
        if (auto leg = capture_.Take(s)) {
            legs.push_back(std::move(*leg));
        }
    }
    std::int64_t Now() const { return ms_; }

    std::vector<CapturedLeg> legs;

private:
    MoveCapture& capture_;
    std::int64_t ms_ = 0;
};

// A Go: the leg starts with the last record at rest and ends half a second after the axis is
// both inside the band and reported settled, whichever came later.
TEST(MoveCapture, AGoEndsHalfASecondAfterItSettled) {
    MoveCapture capture(kBand);
    Feed feed(capture);
    feed.Rest(0, 20);
    EXPECT_FALSE(capture.Wanted());
    capture.Commanded(1000);
    EXPECT_TRUE(capture.Wanted());
    feed.Rest(0, 5);
    feed.Ramp(0, 1000, 100);
    EXPECT_TRUE(capture.LegOpen());
    feed.Rest(1000, 30, 8, false); // outside the band
    feed.Rest(1000, 20, 2, false); // inside, not yet flagged: the flag sets the start of the tail
    const std::int64_t settledAt = feed.Now() + 1;
    feed.Rest(1000, 500, 2, true);
    EXPECT_TRUE(feed.legs.empty());
    feed.Rest(1000, 1, 2, true);
    ASSERT_EQ(feed.legs.size(), 1U);
    const CapturedLeg& leg = feed.legs[0];
    EXPECT_EQ(leg.end, LegEnd::Settled);
    EXPECT_EQ(leg.commandedTarget, 1000);
    EXPECT_EQ(leg.records.front().timeNs, 25 * kMs) << "the last record at rest";
    EXPECT_EQ(leg.records.front().linPosCmd, 0);
    EXPECT_EQ(leg.records.back().timeNs, (settledAt + 500) * kMs);
    EXPECT_FALSE(capture.Wanted());
}

// While the tool cycles the axis every move is a leg; each ends when the next one starts, and
// the next begins with the last record of the one before.
TEST(MoveCapture, CycleLegsFollowEachOther) {
    MoveCapture capture(kBand);
    Feed feed(capture);
    feed.Rest(0, 5);
    capture.SetCycling(true);
    feed.Ramp(0, 1000, 50);
    feed.Rest(1000, 3, 20, false);
    feed.Ramp(1000, 0, 50);
    ASSERT_EQ(feed.legs.size(), 1U);
    EXPECT_EQ(feed.legs[0].end, LegEnd::NextMove);
    EXPECT_FALSE(feed.legs[0].commandedTarget);
    capture.SetCycling(false);
    feed.Rest(0, 600);
    ASSERT_EQ(feed.legs.size(), 2U);
    EXPECT_EQ(feed.legs[1].records.front(), feed.legs[0].records.back());
    EXPECT_EQ(feed.legs[1].records.front().linPosCmd, 1000);
    EXPECT_EQ(feed.legs[1].end, LegEnd::Settled);
}

// Moves the tool did not command make no leg: the travel of Find Volume (a long move with the
// moving flag), a fault clearing that takes the command to where the axis stands, a jog.
TEST(MoveCapture, MovesTheToolDidNotCommandMakeNoLeg) {
    MoveCapture capture(kBand);
    Feed feed(capture);
    feed.Rest(0, 5);
    feed.Ramp(0, -400000, 4000); // Find Volume
    feed.Rest(-400000, 600, 0, false);
    feed.Take(-399870, -399870, 0); // fault clearing: the command jumps to the position
    feed.Rest(-399870, 600);
    feed.Ramp(-399870, -390000, 300); // a jog from the pendant
    feed.Rest(-390000, 600);
    EXPECT_TRUE(feed.legs.empty());
    EXPECT_FALSE(capture.Wanted());
}

// A fault ends the open leg at once; a Go whose command never leaves rest (refused, or already
// at the target) stops being awaited after a second.
TEST(MoveCapture, AFaultEndsTheLegAndAGoThatNeverStartsIsDropped) {
    MoveCapture capture(kBand);
    Feed feed(capture);
    feed.Rest(0, 5);
    capture.Commanded(1000);
    feed.Ramp(0, 600, 60);
    auto leg = capture.Faulted();
    ASSERT_TRUE(leg);
    EXPECT_EQ(leg->end, LegEnd::Fault);
    EXPECT_EQ(leg->records.size(), 61U);
    EXPECT_FALSE(capture.Wanted());

    capture.Commanded(0);
    feed.Rest(600, 1000);
    EXPECT_TRUE(capture.Wanted());
    feed.Rest(600, 1);
    EXPECT_FALSE(capture.Wanted());
    feed.Ramp(600, 0, 50);
    feed.Rest(0, 600);
    EXPECT_TRUE(feed.legs.empty()) << "a move after the wait is not the Go's";
}

// An axis that never settles (its error outside the band) ends its leg ten seconds after the
// start; a capture that stops hands over the leg it has.
TEST(MoveCapture, LegsEndAtTheCapOrWhenTheCaptureStops) {
    MoveCapture capture(kBand);
    Feed feed(capture);
    feed.Rest(0, 5);
    capture.Commanded();
    feed.Ramp(0, 1000, 100);
    feed.Rest(1000, 9900 - 1, 30, true);
    EXPECT_TRUE(feed.legs.empty());
    feed.Rest(1000, 1, 30, true);
    ASSERT_EQ(feed.legs.size(), 1U);
    EXPECT_EQ(feed.legs[0].end, LegEnd::TimeUp);
    EXPECT_EQ(feed.legs[0].records.back().timeNs - feed.legs[0].records.front().timeNs, kLegCapNs);

    capture.Commanded();
    feed.Ramp(1000, 0, 100);
    const auto stopped = capture.Finish();
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->end, LegEnd::TimeUp);
    EXPECT_FALSE(capture.Finish());
}

} // namespace
} // namespace velmora::machine
