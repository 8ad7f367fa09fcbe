// The controller as the link sees it: check words, sizes, echoes, pipe pairs.
#include "ControllerBench.h"
#include "sim/CommandTable.h"

#include <gtest/gtest.h>

namespace velmora::sim {
namespace {
using test::ControllerBench;

// The connect request carries protocol level 4 at byte 12. The reply repeats it there and hands
// out the value for later check words at byte 16, which must match what the controller itself
// holds.
TEST(ControllerProtocol, ConnectHandsOutANonZeroValueAtProtocolLevelFour) {
    ControllerBench b;
    const auto reply = b.Send(10, 0, 32, [](std::span<std::uint8_t> rq) { rq[12] = 4; });
    ASSERT_EQ(reply.size(), 508U);
    EXPECT_EQ(test::GetU32(reply, 12), 4U);
    EXPECT_NE(test::GetU32(reply, 16), 0U);
    EXPECT_EQ(test::GetU32(reply, 16), b.controller.ConnectionValue());
}

TEST(ControllerProtocol, RequestsMixedWithTheWrongValueAreRefusedWithEcho) {
    ControllerBench b;
    const std::uint32_t value = b.Connect();
    auto rq =
        b.Request(10, 10, 32, [](std::span<std::uint8_t> r) { test::PutU32(r, 8, 0x80000000U); });
    // Flipping the lowest bit gives a value sure to differ from the one in force, so the refusal
    // can be blamed on the check word alone.
    link::StampCheckWord(rq, value ^ 1U);
    const auto refused = b.controller.Handle(0, rq);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->size(), 32U);
    EXPECT_EQ((*refused)[0], 10);
    EXPECT_EQ((*refused)[1], 10);
    EXPECT_EQ((*refused)[3], reply_status::kBadCheckWord);
    EXPECT_EQ(b.controller.BadCheckWords(), 1U);

    // The same bytes, stamped with the right value, must now pass: the refusal left the connection
    // usable and had nothing to do with the payload.
    link::StampCheckWord(rq, value);
    EXPECT_EQ((*b.controller.Handle(0, rq))[3], 0);
    EXPECT_EQ(b.controller.BadCheckWords(), 1U) << "only refusals are counted";
}

TEST(ControllerProtocol, AReconnectInvalidatesTheEarlierValue) {
    ControllerBench b;
    const std::uint32_t first = b.Connect();
    const std::uint32_t second = b.Connect();
    // Two equal values would make the stale stamp below valid, so the test stops here if they
    // match.
    ASSERT_NE(first, second);
    auto rq = b.Request(10, 10, 32);
    link::StampCheckWord(rq, first);
    EXPECT_EQ((*b.controller.Handle(0, rq))[3], reply_status::kBadCheckWord);
}

// Every command of the table is answered with its reply size and its echo on its own pair.
TEST(ControllerProtocol, EveryCommandIsAnsweredWithItsSizeAndEcho) {
    ControllerBench b;
    b.Connect();
    b.Advance(std::chrono::seconds(1));
    for (const CommandShape& c : AllCommands()) {
        if (c.category == 10 && c.code == 0) {
            continue; // a second connect would change the value under the loop
        }
        // No payload is filled in, so a command may still refuse its content. The checks below
        // rule out just the statuses for a bad check word or a wrong size.
        const auto reply = b.Send(c.category, c.code, c.requestSize, {}, c.pair);
        SCOPED_TRACE(std::to_string(c.category) + "/" + std::to_string(c.code));
        ASSERT_EQ(reply.size(), c.replySize);
        EXPECT_EQ(reply[0], c.category);
        EXPECT_EQ(reply[1], c.code);
        EXPECT_NE(reply[3], reply_status::kBadCheckWord);
        EXPECT_NE(reply[3], reply_status::kWrongSize);
    }
}

struct MisfitCase {
    const char* name;
    std::uint8_t category;
    std::uint8_t code;
    std::size_t size;
    std::size_t pair;
    std::uint8_t status;
};

class ControllerMisfits : public ::testing::TestWithParam<MisfitCase> {};

TEST_P(ControllerMisfits, AreRefusedWithEchoNeverIgnored) {
    const MisfitCase c = GetParam();
    ControllerBench b;
    b.Connect();
    const auto reply = b.Send(c.category, c.code, c.size, {}, c.pair);
    ASSERT_GE(reply.size(), 32U);
    EXPECT_EQ(reply[0], c.category);
    EXPECT_EQ(reply[1], c.code);
    EXPECT_EQ(reply[3], c.status);
}

// Each row breaks one rule. The log read 13/20 belongs on pair 1 and the status read 10/3 on pair
// 0, so both are sent on the other pair; the move 11/3 is a 508-byte request sent with 32.
INSTANTIATE_TEST_SUITE_P(
    Requests, ControllerMisfits,
    ::testing::Values(MisfitCase{"UnknownCode", 11, 99, 32, 0, reply_status::kUnknownCommand},
                      MisfitCase{"LogReadOnPairZero", 13, 20, 32, 0, reply_status::kWrongPair},
                      MisfitCase{"StatusOnPairOne", 10, 3, 32, 1, reply_status::kWrongPair},
                      MisfitCase{"MoveAsShortRequest", 11, 3, 32, 0, reply_status::kWrongSize},
                      MisfitCase{"DataChunkAsLongRequest", 10, 93, 508, 0,
                                 reply_status::kWrongSize}),
    [](const ::testing::TestParamInfo<MisfitCase>& p) { return std::string(p.param.name); });

TEST(ControllerProtocol, FragmentsThatAreNoPacketGetNoReply) {
    ControllerBench b;
    // These two bytes would read as category 10, code 3, but the request is too short to be a
    // packet, so there is not even a refusal.
    const std::vector<std::uint8_t> fragment{10, 3};
    EXPECT_FALSE(b.controller.Handle(0, fragment).has_value());
}

TEST(ControllerProtocol, LogStreamStartsWithBootLinesAndCarriesColourEscapes) {
    ControllerBench b;
    b.Connect();
    b.Advance(std::chrono::seconds(1));
    std::string text;
    for (int i = 0; i < 20; ++i) {
        const auto reply = b.Send(13, 20, 32, {}, 1);
        ASSERT_EQ(reply.size(), 508U);
        const auto* begin = reinterpret_cast<const char*>(reply.data() + 4);
        // A text without a NUL in its 256 bytes gives length 256 and fails the limit of 255 below.
        // Chunks are joined before searching because a log line may be split across two replies.
        const std::string chunk(begin, strnlen(begin, 256));
        ASSERT_LE(chunk.size(), 255U) << "the text must stay NUL-terminated";
        text += chunk;
    }
    EXPECT_NE(text.find("RE2 LB boot"), std::string::npos);
    EXPECT_NE(text.find("\x1b["), std::string::npos);
    EXPECT_NE(text.find("machine idle"), std::string::npos);
}

} // namespace
} // namespace velmora::sim
