// SendRequest / SendBulkRequest over an opened scripted device: what is accepted, what is refused
// with the link kept, and what a transport failure does to the link state.
#include "link/PacketExchange.h"

#include "LinkTestSupport.h"
#include "link/CheckWord.h"

#include <array>
#include <gtest/gtest.h>

namespace velmora::link {
namespace {

using testing::ScriptedAnswer;
using testing::ScriptedBackend;

// A link whose device is open and marked connected, as after a handshake, without a link thread.
class Exchange : public ::testing::Test {
protected:
    // The link takes ownership of the backend, so the raw pointer is fetched before the move. It
    // stays usable only as long as link_ lives.
    Exchange() {
        auto backend = test::MakeDevice();
        script_ = backend.get();
        link_ = std::make_unique<LinkContext>(std::move(backend), test::kVendor, test::kProduct);
    }

    // Sets by hand the state that the link functions check. ResetLinkDown comes last so that a
    // link-down event seen later can only come from the request under test. A failed ASSERT here
    // leaves this helper, not the calling test.
    void Connect(std::uint32_t value = 0x11223344) {
        ASSERT_EQ(link_->device.Open(test::kVendor, test::kProduct), 0);
        link_->connected.store(1);
        link_->connectionValue.store(value);
        link_->handshaken.store(true);
        link_->events.ResetLinkDown();
    }

    // Gives the same answer to every write, however often the exchange retries. The answer is
    // captured by value because the responder outlives this call.
    void Answer(ScriptedAnswer answer) {
        script_->SetResponder([answer](std::size_t, auto) { return answer; });
    }

    // Builds a reply whose first two bytes echo the request's category and code, the part that
    // decides whether it is accepted. The rest is zero.
    static std::vector<std::uint8_t> Reply(std::size_t size, std::uint8_t category,
                                           std::uint8_t code) {
        std::vector<std::uint8_t> r(size, 0);
        r[0] = category;
        r[1] = code;
        return r;
    }

    ScriptedBackend* script_ = nullptr;
    std::unique_ptr<LinkContext> link_;
    // The two leading bytes are the category and code that a reply has to echo.
    std::array<std::uint8_t, 32> request_{10, 3};
};

// The device is open and a valid reply is waiting, so the cleared connected flag is the one thing
// left that can stop the requests.
TEST_F(Exchange, NothingIsSentWhileNotConnected) {
    ASSERT_EQ(link_->device.Open(test::kVendor, test::kProduct), 0); // open, yet not connected
    Answer(ScriptedAnswer::Reply(Reply(508, 10, 3)));
    std::array<std::uint8_t, 508> reply{};
    EXPECT_FALSE(SendRequest(*link_, request_, reply));
    EXPECT_FALSE(SendBulkRequest(*link_, request_, reply));
    EXPECT_EQ(script_->Writes(0) + script_->Writes(1), 0u);
}

TEST_F(Exchange, AcceptedReplyIsCopiedWhole) {
    Connect();
    auto answer = Reply(508, 10, 3);
    // Marks the last byte, so a copy that stops early is noticed.
    answer[507] = 0x5A;
    Answer(ScriptedAnswer::Reply(answer));
    std::array<std::uint8_t, 508> reply{};
    ASSERT_TRUE(SendRequest(*link_, request_, reply));
    EXPECT_EQ(reply[507], 0x5A);
    EXPECT_EQ(script_->Writes(0), 1u);
}

TEST_F(Exchange, BulkRequestsUsePairOne) {
    Connect();
    // A different category and code from request_, since the reply is matched against the request
    // actually sent.
    std::array<std::uint8_t, 32> bulk{13, 10};
    Answer(ScriptedAnswer::Reply(Reply(2044, 13, 10)));
    std::array<std::uint8_t, 2044> reply{};
    ASSERT_TRUE(SendBulkRequest(*link_, bulk, reply));
    EXPECT_EQ(script_->Writes(1), 1u);
    EXPECT_EQ(script_->Writes(0), 0u);
}

// A bad reply means the controller still talks, so the call fails without closing the device. All
// cases share one connection, which also shows that each refusal leaves the link fit for the next
// request.
TEST_F(Exchange, WrongEchoOrLengthIsRefusedAndTheLinkStaysUp) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> answer;
    };
    const std::vector<Case> cases{
        {"short where long expected", Reply(32, 10, 3)},
        {"longer than expected", Reply(1020, 10, 3)},
        {"wrong category", Reply(508, 11, 3)},
        {"wrong code", Reply(508, 10, 4)},
    };
    Connect();
    for (const auto& c : cases) {
        Answer(ScriptedAnswer::Reply(c.answer));
        std::array<std::uint8_t, 508> reply{};
        // A pattern no answer starts with, so a partial copy into the caller's buffer would show.
        reply.fill(0xCC);
        EXPECT_FALSE(SendRequest(*link_, request_, reply)) << c.name;
        EXPECT_EQ(reply[0], 0xCC) << c.name << ": a refused reply must not reach the caller";
        EXPECT_EQ(link_->connected.load(), 1u) << c.name;
        EXPECT_TRUE(link_->device.IsOpen()) << c.name;
        EXPECT_FALSE(link_->events.IsLinkDown()) << c.name;
    }
}

// Unlike a refused reply, a failed transfer closes the device, clears both connection values and
// raises the link-down event.
TEST_F(Exchange, TransportFailureDropsTheLinkAndLaterRequestsSendNothing) {
    Connect();
    Answer(ScriptedAnswer::ReadError(UsbStatus::NoDevice));
    std::array<std::uint8_t, 508> reply{};
    EXPECT_FALSE(SendRequest(*link_, request_, reply));
    EXPECT_FALSE(link_->device.IsOpen());
    EXPECT_EQ(link_->connected.load(), 0u);
    EXPECT_EQ(link_->connectionValue.load(), 0u);
    EXPECT_TRUE(link_->events.IsLinkDown());
    EXPECT_EQ(script_->Closes(), 1u);

    // Remembers the count after the failure, so the check does not depend on how many writes the
    // failed request made.
    const auto writes = script_->Writes(0);
    EXPECT_FALSE(SendRequest(*link_, request_, reply));
    EXPECT_EQ(script_->Writes(0), writes);
}

TEST_F(Exchange, SilentControllerIsWrittenThreeTimesThenDropped) {
    Connect();
    Answer(ScriptedAnswer::Silence());
    std::array<std::uint8_t, 508> reply{};
    EXPECT_FALSE(SendRequest(*link_, request_, reply));
    // One write and two retries, after which silence is handled like any other transport failure.
    EXPECT_EQ(script_->Writes(0), 3u);
    // The error is still readable after the device has been closed.
    EXPECT_EQ(link_->device.LastError(), TransportError::IoPending);
    EXPECT_EQ(link_->connected.load(), 0u);
    EXPECT_FALSE(link_->device.IsOpen());
}

// The overload that takes the link must read the stored connection value. The second check proves
// that the value really enters the result, since ignoring it would pass the first.
TEST_F(Exchange, CheckWordUsesTheCurrentConnectionValue) {
    Connect(0xA5A5A5A5);
    std::array<std::uint8_t, 32> r{10, 3};
    EXPECT_EQ(ComputeCheckWord(*link_, r), ComputeCheckWord(r, 0xA5A5A5A5));
    EXPECT_NE(ComputeCheckWord(*link_, r), ComputeCheckWord(r, 0));
}

} // namespace
} // namespace velmora::link
