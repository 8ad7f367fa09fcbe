// The wire layout of a component stream: padding to whole chunks and the percentage rule.

#include "firmware/UpgradeStream.h"

#include <gtest/gtest.h>

namespace velmora::firmware {
namespace {

struct PaddingCase {
    std::uint32_t length;
    std::uint32_t padded;
};

TEST(UpgradeStreamTest, StreamsPadToAHeaderAndWholeChunksEndingPastTheData) {
    const PaddingCase cases[] = {
        {0, 20},      // empty: one header of zeros and nothing to send
        {20, 532},    // a bare header still gets a chunk the controller can complete
        {21, 532},    //
        {531, 532},   //
        {532, 1044},  // a data part of one whole chunk gains a chunk of zeros
        {1044, 1556}, // 1024 data bytes: three chunks
        {1045, 1556}, //
        {8u * 1024u * 1024u + 20u, 8u * 1024u * 1024u + 532u},
    };
    for (const PaddingCase& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(PaddedStreamLength(c.length), c.padded);
        const QByteArray padded = PadComponentStream(QByteArray(c.length, '\x11'));
        ASSERT_EQ(static_cast<std::uint32_t>(padded.size()), c.padded);
        EXPECT_EQ(padded.count('\x11'), static_cast<qsizetype>(c.length));
        EXPECT_EQ(padded.sliced(c.length).count('\0'), padded.size() - c.length);
    }
}

TEST(UpgradeStreamTest, PercentCountsTheHeaderAndStaysWithinAHundred) {
    EXPECT_EQ(DownloadPercent(1, 532), 100);
    EXPECT_EQ(DownloadPercent(1, 1556), 34);
    EXPECT_EQ(DownloadPercent(2, 1556), 67);
    // A stream past 40 MiB: 51200 * chunk no longer fits 32 bits.
    const std::uint32_t big = PaddedStreamLength(64u * 1024u * 1024u);
    const std::uint32_t chunks = (big - 20u) / 512u;
    EXPECT_EQ(DownloadPercent(chunks / 2, big), 50);
    EXPECT_LE(DownloadPercent(chunks, big), 100);
}

} // namespace
} // namespace velmora::firmware
