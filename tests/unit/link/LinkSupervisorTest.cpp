// The link thread on real threads against the scripted controller: connecting, losing and
// regaining the link, the messages each produces, the connection value, and stopping. Also the
// reply dispatcher's routing.
#include "LinkTestSupport.h"
#include "link/Commands.h"
#include "link/ControllerMessages.h"
#include "link/ReplyDispatcher.h"

#include <QtEndian>
#include <array>
#include <gtest/gtest.h>
#include <thread>

namespace velmora::link {
namespace {

using namespace std::chrono_literals;
using testing::ScriptedAnswer;

// A link context with its thread, a fake controller and a receiver for its messages.
class Supervisor : public ::testing::Test {
protected:
    // The context takes ownership of the backend, so script_ is a borrowed pointer taken before
    // the move. The fake controller installs its answers while the backend is still at hand,
    // before any link thread exists.
    Supervisor() {
        auto backend = test::MakeDevice();
        script_ = backend.get();
        controller_ = std::make_unique<test::FakeController>(*script_);
        link_ = std::make_unique<LinkContext>(std::move(backend), test::kVendor, test::kProduct);
    }
    // Stopping here, before any member is destroyed, matters because the link thread calls into
    // controller_ and posts to sink_. Members then go in reverse order, link_ first, so the
    // responder's target outlives the device that calls it.
    ~Supervisor() override { StopLink(*link_); }

    int Connects() const { return sink_.Count(WM_CTRL_CONNECTED); }
    int Disconnects() const { return sink_.Count(WM_CTRL_DISCONNECTED); }

    // Waits for a count of exactly one, so it suits only the first connection of a test; later
    // ones compare against a higher count. WaitUntil runs the event loop, without which the sink
    // would record nothing.
    bool StartAndWaitConnected() {
        return StartLink(*link_, &sink_) && test::WaitUntil([&] { return Connects() == 1; });
    }

    test::MessageSink sink_;
    testing::ScriptedBackend* script_ = nullptr;
    std::unique_ptr<test::FakeController> controller_;
    std::unique_ptr<LinkContext> link_;
};

TEST_F(Supervisor, AbsentControllerPostsNothingAndAttachingItConnectsOnce) {
    script_->Unplug();
    ASSERT_TRUE(StartLink(*link_, &sink_));
    test::Pump(300ms);
    EXPECT_TRUE(sink_.Messages().empty());
    EXPECT_EQ(link_->connected.load(), 0u);

    script_->Replug();
    ASSERT_TRUE(test::WaitUntil([&] { return Connects() == 1; }));
    // The extra window gives a second, unwanted connect message time to arrive before the exact
    // counts are checked.
    test::Pump(300ms);
    EXPECT_EQ(Connects(), 1);
    EXPECT_EQ(Disconnects(), 0);
    EXPECT_EQ(link_->connectionValue.load(), controller_->ConnectionValue());
    EXPECT_EQ(sink_.Messages()[0].reply.size(), kLongReplySize);
    EXPECT_EQ(sink_.Messages()[0].status, 0);
}

TEST(SupervisorHandshake, CommandsAfterTheHandshakeCarryTheHandedOutValue) {
    struct Case {
        std::uint32_t level;
        std::uint32_t offered;
        std::uint32_t value;
    };
    // From level 4 an offered zero becomes all bits, while level 3 keeps it: 4/0 gives 0xFFFFFFFF,
    // 3/0 gives 0.
    for (const auto c : {Case{4, 0x0BADF00D, 0x0BADF00D}, Case{4, 0, 0xFFFFFFFF}, Case{3, 0, 0}}) {
        test::MessageSink sink;
        auto backend = test::MakeDevice();
        test::FakeController controller(*backend);
        controller.SetOffer(c.level, c.offered);
        LinkContext link(std::move(backend), test::kVendor, test::kProduct);
        ASSERT_TRUE(StartLink(link, &sink));
        ASSERT_TRUE(test::WaitUntil([&] { return sink.Count(WM_CTRL_CONNECTED) == 1; }));
        EXPECT_EQ(link.connectionValue.load(), c.value) << c.level << "/" << c.offered;
        EXPECT_TRUE(CMD_STOP_ALL(link));
        // The fake checks the connect request against 0 and later requests against the value it
        // handed out. A stop command built with any other value would therefore be counted here.
        EXPECT_EQ(controller.BadCheckWords(), 0) << c.level << "/" << c.offered;
        EXPECT_TRUE(StopLink(link, 2000ms));
    }
}

TEST_F(Supervisor, StaleInputIsDrainedBeforeTheConnectRequest) {
    // A connect reply left over from an earlier session, offering a value that is long gone.
    std::vector<std::uint8_t> stale(508, 0);
    // Laid out like a genuine connect reply: category 10, code 0, level at byte 12 and offered
    // value at byte 16, both little endian. Taken for the answer, it would yield 0x0DDBA11 instead
    // of the 0x600D set below.
    stale[0] = 10;
    qToLittleEndian<std::uint32_t>(4, stale.data() + 12);
    qToLittleEndian<std::uint32_t>(0x0DDBA11, stale.data() + 16);
    script_->QueueStaleReply(0, stale);
    controller_->SetOffer(4, 0x600D);
    ASSERT_TRUE(StartAndWaitConnected());
    EXPECT_EQ(link_->connectionValue.load(), 0x600Du);
}

TEST_F(Supervisor, LossWhilePollingPostsOneDisconnectAndReconnectingOneConnect) {
    ASSERT_TRUE(StartAndWaitConnected());
    EXPECT_TRUE(CMD_READ_STATUS(*link_));

    script_->Unplug();
    // Two threads polling at the time of the loss still make one loss.
    std::thread worker([&] {
        // The worker's results are ignored; it only adds failing commands that overlap with those
        // of the test thread, so both may notice the same loss.
        for (int i = 0; i < 5; ++i) {
            CMD_READ_TEMP_SENSORS(*link_);
        }
    });
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(CMD_READ_STATUS(*link_));
    }
    // Joined before the counts are read, so no late command from the worker can blur the write
    // count taken below.
    worker.join();
    ASSERT_TRUE(test::WaitUntil([&] { return Disconnects() == 1; }));
    EXPECT_EQ(link_->connected.load(), 0u);
    EXPECT_EQ(link_->connectionValue.load(), 0u);

    EXPECT_FALSE(link_->handshaken.load());
    // With the link already reported down, a command must fail before it reaches the device, so
    // the write count has to stay where it is.
    const auto writes = script_->Writes(0);
    EXPECT_FALSE(CMD_READ_STATUS(*link_));
    EXPECT_EQ(script_->Writes(0), writes) << "no traffic while the link is down";
    test::Pump(300ms);
    EXPECT_EQ(Disconnects(), 1);
    // A waiter for the link's return is not woken by the loss.
    EXPECT_EQ(link_->events.Connections(), 1u);
    // Asks for a connection count above 1 with no waiting time. Only a new handshake raises that
    // count, so the loss alone leaves the answer false.
    EXPECT_FALSE(link_->events.WaitConnectionAfter(1, 0ms));

    script_->Replug();
    // Counted once the handshake is through: commands may use the connection value then.
    ASSERT_TRUE(link_->events.WaitConnectionAfter(1, 5000ms));
    EXPECT_EQ(link_->connectionValue.load(), controller_->ConnectionValue());
    // The connection count and the message are separate signals: the sink sees the message only
    // once the event loop on this thread delivers it.
    ASSERT_TRUE(test::WaitUntil([&] { return Connects() == 2; }));
    test::Pump(300ms);
    EXPECT_EQ(Connects(), 2);
    EXPECT_EQ(Disconnects(), 1);
    EXPECT_TRUE(link_->handshaken.load());
    EXPECT_TRUE(CMD_READ_STATUS(*link_));
    EXPECT_EQ(controller_->BadCheckWords(), 0);
}

TEST_F(Supervisor, RefusedHandshakeIsRetriedSilently) {
    // The override replaces the fake's whole answer, including its check word test. Byte 0 still
    // says category 10, but byte 1 echoes code 9 where the connect request carried 0.
    controller_->Override(10, 0, [](std::span<const std::uint8_t>) {
        std::vector<std::uint8_t> wrong(508, 0);
        wrong[0] = 10;
        wrong[1] = 9; // wrong echo
        return ScriptedAnswer::Reply(wrong);
    });
    ASSERT_TRUE(StartLink(*link_, &sink_));
    // A third open means two earlier attempts have already been given up, which is why at least
    // two closes are expected below.
    ASSERT_TRUE(test::WaitUntil([&] { return script_->Opens() >= 3; }));
    EXPECT_TRUE(sink_.Messages().empty()) << "a failed handshake posts nothing";
    EXPECT_EQ(link_->events.Connections(), 0u) << "nor counts as a connection";
    EXPECT_GE(script_->Closes(), 2u) << "the device is closed after each refused handshake";
}

TEST_F(Supervisor, SilentHandshakeLeadsToANewAttemptWithoutMessages) {
    controller_->SetSilent(true);
    ASSERT_TRUE(StartLink(*link_, &sink_));
    // The second open shows that the unanswered attempt ended by itself and the link thread tried
    // again.
    ASSERT_TRUE(test::WaitUntil([&] { return script_->Opens() >= 2; }));
    EXPECT_TRUE(sink_.Messages().empty());
    // The answers can be switched back on while an attempt is in progress, as the flag is atomic;
    // that attempt or a later one then connects.
    controller_->SetSilent(false);
    ASSERT_TRUE(test::WaitUntil([&] { return Connects() == 1; }));
    EXPECT_EQ(Disconnects(), 0);
}

TEST_F(Supervisor, StopsPromptlyWithoutADevice) {
    script_->Unplug();
    ASSERT_TRUE(StartLink(*link_, &sink_));
    test::Pump(50ms);
    // The link thread sleeps at most one retry interval; the limit here only guards a hang.
    EXPECT_TRUE(StopLink(*link_, 2000ms));
    EXPECT_FALSE(link_->IsThreadRunning());
}

// A disconnect message reports a lost link, not a requested stop. The short pump after stopping
// would deliver one if it had been posted.
TEST_F(Supervisor, StoppingAnUpLinkPostsNoDisconnect) {
    ASSERT_TRUE(StartAndWaitConnected());
    EXPECT_TRUE(StopLink(*link_, 2000ms));
    test::Pump(50ms);
    EXPECT_EQ(Disconnects(), 0);
}

TEST_F(Supervisor, StartTwiceRunsOneThreadAndARestartAfterStopWorks) {
    ASSERT_TRUE(StartAndWaitConnected());
    // Starting a running link still reports success.
    EXPECT_TRUE(StartLink(*link_, &sink_));
    EXPECT_TRUE(CMD_STOP_ALL(*link_)) << "a second start leaves the live link alone";
    EXPECT_TRUE(StopLink(*link_, 2000ms));
    link_->device.Close();
    ASSERT_TRUE(StartLink(*link_, &sink_));
    // The sink keeps its records across the restart, so the total is one connect from each run.
    ASSERT_TRUE(test::WaitUntil([&] { return Connects() == 2; }));
}

// Both conditions are needed for the replacement: a level of at least 4 and an offer of zero.
// Level 9 shows that 4 is a lower bound, 4/7 that other offers pass unchanged, and 3/0 that lower
// levels keep the zero.
TEST(ConnectionValue, ProtocolLevelFourTurnsAnOfferedZeroIntoAllBits) {
    struct Case {
        std::uint32_t level;
        std::uint32_t offered;
        std::uint32_t value;
    };
    for (const auto c : {Case{4, 0, 0xFFFFFFFF}, Case{9, 0, 0xFFFFFFFF}, Case{4, 7, 7},
                         Case{3, 0, 0}, Case{3, 7, 7}, Case{0, 0xFFFFFFFF, 0xFFFFFFFF}}) {
        EXPECT_EQ(ConnectionValueFrom(c.level, c.offered), c.value) << c.level << "/" << c.offered;
    }
}

// --- The dispatcher ----------------------------------------------------------------------------

class Dispatch : public ::testing::Test {
protected:
    // No link thread is started here; the tests call the dispatcher directly on their own thread.
    Dispatch() : link_(test::MakeDevice(), test::kVendor, test::kProduct) {}

    // Fills only the header bytes used here: category at 0, code at 1 and status at 3. The size
    // must be at least 4 for these writes to stay in range.
    static std::vector<std::uint8_t> Reply(std::uint8_t category, std::uint8_t code,
                                           std::uint8_t status, std::size_t size = 508) {
        std::vector<std::uint8_t> r(size, 0);
        r[0] = category;
        r[1] = code;
        r[3] = status;
        return r;
    }

    LinkContext link_;
};

TEST_F(Dispatch, RoutesEveryPublishedReplyToItsMessage) {
    struct Case {
        std::uint8_t category;
        std::uint8_t code;
        int message;
        std::uint8_t status; // delivered status (the connect message always carries 0)
    };
    const std::array cases{
        Case{10, 0, WM_CTRL_CONNECTED, 0},     Case{10, 3, WM_CTRL_STATUS, 6},
        Case{11, 15, WM_CTRL_VOLUME, 6},       Case{11, 19, WM_CTRL_INDEX_COUNT, 6},
        Case{11, 20, WM_CTRL_LEAD_CAL, 6},     Case{11, 38, WM_CTRL_AXIS_FEEDBACK, 6},
        Case{11, 51, WM_CTRL_ZOOM_PARAMS, 6},  Case{12, 30, WM_CTRL_SYNC_SETTINGS, 6},
        Case{12, 70, WM_CTRL_TEMP_SENSORS, 6},
    };
    for (const auto& c : cases) {
        test::MessageSink sink;
        // Each case has its own sink, which dies at the end of the pass, so the target is set anew
        // every time.
        link_.SetTarget(&sink);
        auto reply = Reply(c.category, c.code, 6);
        // Marks the last byte so the check below covers the full length of the copy. The original
        // is cleared before the event loop runs, so a message that merely pointed at it would show
        // 0.
        reply.back() = 0x77;
        ASSERT_TRUE(DispatchReply(link_, reply));
        reply.back() = 0; // the posted copy is private
        ASSERT_TRUE(test::WaitUntil([&] { return !sink.Messages().empty(); }));
        ASSERT_EQ(sink.Messages().size(), 1u);
        EXPECT_EQ(sink.Messages()[0].type, c.message);
        EXPECT_EQ(sink.Messages()[0].status, c.status);
        EXPECT_EQ(sink.Messages()[0].reply.back(), 0x77);
    }
}

TEST_F(Dispatch, RepliesWithoutAMessageAreDropped) {
    test::MessageSink sink;
    link_.SetTarget(&sink);
    // Known categories with codes that have no message: the dispatcher has to look at the pair,
    // not at the category alone.
    for (const auto& [category, code] : {std::pair{11, 1}, std::pair{10, 1}, std::pair{12, 56}}) {
        EXPECT_FALSE(DispatchReply(
            link_, Reply(static_cast<std::uint8_t>(category), static_cast<std::uint8_t>(code), 0)));
    }
    test::Pump(20ms);
    EXPECT_TRUE(sink.Messages().empty());
}

TEST_F(Dispatch, NoTargetOrAGoneTargetReceivesNothing) {
    EXPECT_FALSE(DispatchReply(link_, Reply(10, 3, 0)));
    {
        test::MessageSink gone;
        // The sink is destroyed while still registered as the target, so the calls below must
        // notice that it is gone instead of posting to it.
        link_.SetTarget(&gone);
    }
    EXPECT_FALSE(DispatchReply(link_, Reply(10, 3, 0)));
    EXPECT_FALSE(PostDisconnected(link_));
}

TEST_F(Dispatch, RepliesPostedBeforeTheTargetDiesAreFreedWithIt) {
    // Leak checkers (the asan preset) see a copy that is not freed with its event.
    auto sink = std::make_unique<test::MessageSink>();
    link_.SetTarget(sink.get());
    EXPECT_TRUE(DispatchReply(link_, Reply(10, 3, 0)));
    // No event loop has run since the post, so the event is still queued when its receiver is
    // destroyed. Qt removes and deletes events pending for a destroyed object.
    sink.reset();
    test::Pump(10ms);
}

} // namespace
} // namespace velmora::link
