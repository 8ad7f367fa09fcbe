// The diagnostics console's log timer on its real thread: one timer for the run, pieces for an
// open console only, a bounded inbox, and the simulated controller's log read through the link.
#include "machine/console/ConsoleFeed.h"

#include "ScriptedLog.h"
#include "link/LinkContext.h"
#include "link/ReplyEvent.h"
#include "sim/SimBackend.h"

#include <gtest/gtest.h>

namespace velmora::machine {
namespace {

using test::ScriptedLog;
using test::WaitUntil;

// What the console took, piece by piece, until it holds want.
bool TakeUntil(ConsoleFeed& feed, std::string& taken, const std::string& want) {
    return WaitUntil([&] {
        taken += feed.Take();
        return taken.size() >= want.size();
    });
}

TEST(ConsoleFeed, NoTimerUntilAConsoleIsWanted) {
    ScriptedLog log;
    ConsoleFeed feed(log.Reader());
    EXPECT_FALSE(feed.TimerRunning());
    feed.SetWanted(false);
    EXPECT_FALSE(feed.TimerRunning());
    EXPECT_EQ(feed.TimerStarts(), 0);
}

// Opening, closing and opening the console again leaves the one timer running, and it reads
// while the console is closed; what it reads then is dropped, not kept for the next console.
TEST(ConsoleFeed, OneTimerForTheRunThatReadsAndDropsWhileClosed) {
    ScriptedLog log;
    ConsoleFeed feed(log.Reader());
    feed.SetWanted(true);
    log.Queue("first ");
    std::string taken;
    ASSERT_TRUE(TakeUntil(feed, taken, "first "));
    EXPECT_EQ(taken, "first ");

    feed.SetWanted(false);
    EXPECT_TRUE(feed.TimerRunning());
    log.Queue("while closed ");
    ASSERT_TRUE(WaitUntil([&] { return log.Drained(); })) << "read although no console is open";
    const std::uint64_t readsClosed = feed.Reads();
    ASSERT_TRUE(WaitUntil([&] { return feed.Reads() > readsClosed + 2; })) << "and still reading";
    EXPECT_EQ(feed.Take(), "");

    feed.SetWanted(true);
    log.Queue("second");
    taken.clear();
    ASSERT_TRUE(TakeUntil(feed, taken, "second"));
    EXPECT_EQ(taken, "second");
    EXPECT_EQ(feed.TimerStarts(), 1);
    EXPECT_TRUE(feed.TimerRunning());
}

TEST(ConsoleFeed, PiecesArriveInOrderAndFailedReadsAreSkipped) {
    ScriptedLog log;
    ConsoleFeed feed(log.Reader());
    log.SetFailing(true);
    feed.SetWanted(true);
    ASSERT_TRUE(WaitUntil([&] { return feed.Reads() >= 2; }));
    log.SetFailing(false);
    std::string want;
    for (int i = 0; i < 20; ++i) {
        want += "line " + std::to_string(i) + "\r\n";
        log.Queue("line " + std::to_string(i) + "\r\n");
    }
    std::string taken;
    ASSERT_TRUE(TakeUntil(feed, taken, want));
    EXPECT_EQ(taken, want);
}

// A console that takes nothing costs a bounded inbox: the newest pieces are dropped and counted.
TEST(ConsoleFeed, AnUndrainedInboxStaysBounded) {
    ScriptedLog log;
    ConsoleFeed feed(log.Reader());
    // Larger pieces than the controller's fill it in fewer ticks.
    const std::string piece(4096, 'x');
    for (std::size_t i = 0; i < ConsoleFeed::kInboxLimit / piece.size() + 4; ++i) {
        log.Queue(piece);
    }
    feed.SetWanted(true);
    ASSERT_TRUE(WaitUntil([&] { return log.Drained(); }));
    EXPECT_EQ(feed.Take().size(), ConsoleFeed::kInboxLimit);
    EXPECT_EQ(feed.Overflowed(), 4 * piece.size());
}

TEST(ConsoleFeed, StoppedForGoodAtShutDown) {
    ScriptedLog log;
    ConsoleFeed feed(log.Reader());
    feed.SetWanted(true);
    ASSERT_TRUE(WaitUntil([&] { return feed.Reads() >= 1; }));
    feed.Stop();
    EXPECT_FALSE(feed.TimerRunning());
    const std::size_t reads = log.Reads();
    feed.SetWanted(false);
    feed.SetWanted(true);
    EXPECT_FALSE(feed.TimerRunning());
    EXPECT_EQ(feed.TimerStarts(), 1);
    EXPECT_EQ(log.Reads(), reads);
}

// Takes the controller messages the link posts, as the frame does.
class MessageSink : public QObject {
public:
    bool event(QEvent* event) override {
        return link::ReceiveControllerMessage(event) != nullptr || QObject::event(event);
    }
};

TEST(ConsoleFeed, ReadsTheSimulatedControllersLog) {
    const auto machine = sim::MakeRealTimeMachine();
    link::LinkContext link(sim::MakeSimBackend(machine));
    MessageSink sink;
    ASSERT_TRUE(link::StartLink(link, &sink));
    ASSERT_TRUE(WaitUntil([&] { return link.ReadyForCommands(); }));
    {
        ConsoleFeed feed(ReadLogPieces(link));
        feed.SetWanted(true);
        std::string taken;
        ASSERT_TRUE(WaitUntil([&] {
            taken += feed.Take();
            return taken.find("USB host connected") != std::string::npos;
        })) << taken;
        EXPECT_NE(taken.find("RE2 LB boot"), std::string::npos);
        EXPECT_NE(taken.find("\x1b[32mZB link up"), std::string::npos) << "escapes as sent";
    }
    link::StopLink(link);
}

} // namespace
} // namespace velmora::machine
