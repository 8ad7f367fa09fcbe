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
    Exchange() {
        auto backend = test::MakeDevice();
        script = backend.get();
        link = std::make_unique<LinkContext>(std::move(backend), test::kVendor, test::kProduct);
    }

    void Connect(std::uint32_t value = 0x11223344) {
        ASSERT_EQ(link->device.Open(test::kVendor, test::kProduct), 0);
        link->connected.store(1);
        link->connectionValue.store(value);
        link->events.ResetLinkDown();
    }

    void Answer(ScriptedAnswer answer) {
        script->SetResponder([answer](std::size_t, auto) { return answer; });
    }

    static std::vector<std::uint8_t> Reply(std::size_t size, std::uint8_t category,
                                           std::uint8_t code) {
        std::vector<std::uint8_t> r(size, 0);
        r[0] = category;
        r[1] = code;
        return r;
    }

    ScriptedBackend* script = nullptr;
    std::unique_ptr<LinkContext> link;
    std::array<std::uint8_t, 32> request{10, 3};
};

TEST_F(Exchange, NothingIsSentWhileNotConnected) {
    ASSERT_EQ(link->device.Open(test::kVendor, test::kProduct), 0); // open, yet not connected
    Answer(ScriptedAnswer::Reply(Reply(508, 10, 3)));
    std::array<std::uint8_t, 508> reply{};
    EXPECT_FALSE(SendRequest(*link, request, reply));
    EXPECT_FALSE(SendBulkRequest(*link, request, reply));
    EXPECT_EQ(script->Writes(0) + script->Writes(1), 0u);
}

TEST_F(Exchange, AcceptedReplyIsCopiedWhole) {
    Connect();
    auto answer = Reply(508, 10, 3);
    answer[507] = 0x5A;
    Answer(ScriptedAnswer::Reply(answer));
    std::array<std::uint8_t, 508> reply{};
    ASSERT_TRUE(SendRequest(*link, request, reply));
    EXPECT_EQ(reply[507], 0x5A);
    EXPECT_EQ(script->Writes(0), 1u);
}

TEST_F(Exchange, BulkRequestsUsePairOne) {
    Connect();
    std::array<std::uint8_t, 32> bulk{13, 10};
    Answer(ScriptedAnswer::Reply(Reply(2044, 13, 10)));
    std::array<std::uint8_t, 2044> reply{};
    ASSERT_TRUE(SendBulkRequest(*link, bulk, reply));
    EXPECT_EQ(script->Writes(1), 1u);
    EXPECT_EQ(script->Writes(0), 0u);
}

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
        reply.fill(0xCC);
        EXPECT_FALSE(SendRequest(*link, request, reply)) << c.name;
        EXPECT_EQ(reply[0], 0xCC) << c.name << ": a refused reply must not reach the caller";
        EXPECT_EQ(link->connected.load(), 1u) << c.name;
        EXPECT_TRUE(link->device.IsOpen()) << c.name;
        EXPECT_FALSE(link->events.IsLinkDown()) << c.name;
    }
}

TEST_F(Exchange, TransportFailureDropsTheLinkAndLaterRequestsSendNothing) {
    Connect();
    Answer(ScriptedAnswer::ReadError(UsbStatus::NoDevice));
    std::array<std::uint8_t, 508> reply{};
    EXPECT_FALSE(SendRequest(*link, request, reply));
    EXPECT_FALSE(link->device.IsOpen());
    EXPECT_EQ(link->connected.load(), 0u);
    EXPECT_EQ(link->connectionValue.load(), 0u);
    EXPECT_TRUE(link->events.IsLinkDown());
    EXPECT_EQ(script->Closes(), 1u);

    const auto writes = script->Writes(0);
    EXPECT_FALSE(SendRequest(*link, request, reply));
    EXPECT_EQ(script->Writes(0), writes);
}

TEST_F(Exchange, SilentControllerIsWrittenThreeTimesThenDropped) {
    Connect();
    Answer(ScriptedAnswer::Silence());
    std::array<std::uint8_t, 508> reply{};
    EXPECT_FALSE(SendRequest(*link, request, reply));
    EXPECT_EQ(script->Writes(0), 3u);
    EXPECT_EQ(link->device.LastError(), TransportError::IoPending);
    EXPECT_EQ(link->connected.load(), 0u);
    EXPECT_FALSE(link->device.IsOpen());
}

TEST_F(Exchange, CheckWordUsesTheCurrentConnectionValue) {
    Connect(0xA5A5A5A5);
    std::array<std::uint8_t, 32> r{10, 3};
    EXPECT_EQ(ComputeCheckWord(*link, r), ComputeCheckWord(r, 0xA5A5A5A5));
    EXPECT_NE(ComputeCheckWord(*link, r), ComputeCheckWord(r, 0));
}

} // namespace
} // namespace velmora::link
