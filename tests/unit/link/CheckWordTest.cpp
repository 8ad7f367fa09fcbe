/*
 * Checks the 32-bit check word that seals a request, computed from the request bytes and a
 * connection value. The tests change single bytes on either side of the coverage limit and compare
 * results, then stamp and verify a request, and finally recompute one word by hand.
 */
#include "link/CheckWord.h"

#include <array>
#include <bit>
#include <gtest/gtest.h>
#include <vector>

namespace velmora::link {
namespace {

std::vector<std::uint8_t> Request(std::size_t size, std::uint8_t category, std::uint8_t code) {
    std::vector<std::uint8_t> r(size, 0);
    r[0] = category;
    r[1] = code;
    return r;
}

TEST(CheckWord, ShortRequestWithZeroPayloadDependsOnHeaderAndValue) {
    const auto a = Request(kShortRequestSize, 10, 3);
    const auto b = Request(kShortRequestSize, 10, 1);
    EXPECT_NE(ComputeCheckWord(a, 0), ComputeCheckWord(b, 0));
    EXPECT_NE(ComputeCheckWord(a, 0), ComputeCheckWord(a, 0x12345678));
}

TEST(CheckWord, CoverageStopsAtOffset31ForLongAndDataRequests) {
    for (const std::size_t size : {kLongRequestSize, kDataRequestSize}) {
        auto a = Request(size, 11, 3);
        auto b = a;
        b[32] = 0xAA;
        // The check word fills the last four bytes, so size - 5 is the last payload byte. It too
        // lies beyond the coverage.
        b[size - 5] = 0x55;
        EXPECT_EQ(ComputeCheckWord(a, 7), ComputeCheckWord(b, 7)) << size;
        b[31] = 1;
        EXPECT_NE(ComputeCheckWord(a, 7), ComputeCheckWord(b, 7)) << size;
    }
}

TEST(CheckWord, ShortRequestCoversBytes0To27Only) {
    auto a = Request(kShortRequestSize, 10, 0);
    auto b = a;
    b[27] = 1;
    EXPECT_NE(ComputeCheckWord(a, 0), ComputeCheckWord(b, 0));
    b = a;
    b[28] = 0xFF; // the check word's own bytes
    EXPECT_EQ(ComputeCheckWord(a, 0), ComputeCheckWord(b, 0));
}

TEST(CheckWord, StampedRequestVerifiesOnlyWithItsValue) {
    auto r = Request(kShortRequestSize, 10, 3);
    StampCheckWord(r, 0x12345678u);
    EXPECT_TRUE(HasValidCheckWord(r, 0x12345678u));
    EXPECT_FALSE(HasValidCheckWord(r, 0));
    // Flipping one covered bit after stamping must break the match even with the right value.
    r[5] ^= 1;
    EXPECT_FALSE(HasValidCheckWord(r, 0x12345678u));
}

TEST(CheckWord, KnownValueOfTheConnectRequest) {
    // Pins the constants: the simulated controller and any other peer must agree on them.
    auto r = Request(kShortRequestSize, 10, 0);
    r[12] = 4;
    std::uint32_t h = 5381;
    for (std::size_t i = 0; i < 28; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, which the result relies on. The loop ends at 28,
        // where the stored check word begins.
        h = h * 33 + r[i];
    }
    const std::uint32_t expected = std::rotl(std::rotl(h, 7), 19);
    EXPECT_EQ(ComputeCheckWord(r, 0), expected);
}

} // namespace
} // namespace velmora::link
