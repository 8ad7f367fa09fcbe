/*
 * Checks how a trigger's source mask, time and position turn into text. Mask bits are turned into
 * names in rising bit order, with bits 0 and 1 first resolved through the two channels' input
 * selections.
 */
#include "machine/testing/TriggerText.h"

#include <gtest/gtest.h>

namespace velmora::machine {
namespace {

TEST(TriggerTextTest, SourceMaskNamesRoutedInputsAndNamedSources) {
    struct Case {
        const char* name;
        std::uint32_t mask;
        std::uint16_t channel1;
        std::uint16_t channel2;
        const char* text;
    };
    // Each name brings its own trailing space, while an empty mask gives "None" without one. Bit 2
    // names entry 7 and bit 25 entry 30, an offset of five, so bit 3 in the last row is entry 8,
    // LASER_SYNC_IN.
    const Case cases[] = {
        {"no trigger", 0, 0x0001, 0x0001, "None"},
        {"channel 1 with nothing selected adds nothing", 1U << 0, 0, 0, ""},
        {"channel 1 selection beyond bit 8 is no selection", 1U << 0, 1U << 9, 0, ""},
        {"channel 1 names its lowest selected input", 1U << 0, 1U << 2 | 1U << 5, 0, "CAM2_IN1 "},
        {"channel 2 uses its own selection", 1U << 1, 1U << 0, 1U << 8, "LASER_SYNC_IN "},
        {"bit 2 names entry 7", 1U << 2, 0, 0, "WL_SYNC_IN "},
        {"bit 25 names entry 30", 1U << 25, 0, 0, "ENC2 "},
        {"bits above 25 name nothing", 1U << 26, 0, 0, ""},
        {"several in bit order", 1U << 0 | 1U << 1 | 1U << 3 | 1U << 24, 1U << 0, 1U << 4,
         "CAM1_IN1 COAX_IN LASER_SYNC_IN ENC1 "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TriggerSourceText(c.mask, c.channel1, c.channel2), QString::fromLatin1(c.text))
            << c.name;
    }
    EXPECT_STREQ(TriggerSourceNames()[9], "PROBE_SYNC");
}

TEST(TriggerTextTest, TimeSplitsNanosecondsIntoSecondsAndNineDigits) {
    EXPECT_EQ(TriggerTimeText(0), QStringLiteral("(0, 000000000)"));
    EXPECT_EQ(TriggerTimeText(1'500'000'007ULL), QStringLiteral("(1, 500000007)"));
    // The largest 64-bit time must not wrap: 18446744073709551615 ns splits at the ninth digit
    // from the right.
    EXPECT_EQ(TriggerTimeText(0xFFFFFFFFFFFFFFFFULL), QStringLiteral("(18446744073, 709551615)"));
    EXPECT_EQ(TriggerPositionText({-5, 0, 2147483647}), QStringLiteral("(-5, 0, 2147483647)"));
}

} // namespace
} // namespace velmora::machine
