/*
 * Checks how UpdateAxisRow turns a 16-bit axis status word into three lamp and text pairs: motion,
 * fault and limit. The row is passed in and updated in place, so what it held before the call
 * matters. The first test feeds single words to a row full of stale values and compares the whole
 * result; the second makes two calls on one row to show what survives when the axis goes inactive.
 */
#include "machine/testing/AxisIndicators.h"

#include <gtest/gtest.h>

namespace velmora::machine {
namespace {

// Without this bit the lamps go off and the texts stay as they were, so every table word below
// includes it.
constexpr std::uint16_t kActive = 1U << 3;

TEST(AxisIndicatorsTest, EachColumnShowsTheFirstBitOfItsPriority) {
    struct Case {
        const char* name;
        std::uint16_t word;
        AxisIndicatorRow row;
    };
    // Takes each lamp next to its text for readable cases, then reorders them, since the aggregate
    // holds the three lamps first and the texts after.
    const auto row = [](Lamp motion, const char* motionText, Lamp fault, const char* faultText,
                        Lamp limit, const char* limitText) {
        return AxisIndicatorRow{motion,
                                fault,
                                limit,
                                QString::fromLatin1(motionText),
                                QString::fromLatin1(faultText),
                                QString::fromLatin1(limitText)};
    };
    const Lamp off = Lamp::Off;
    // Fault rows mostly set two neighbours in the priority order, so together they pin the chain.
    // It does not follow bit numbers: bit 6 (Reverse) beats bit 5 (Runaway), and bit 15 (PWM
    // Disable) beats bit 14 (Limit).
    const Case cases[] = {
        {"active, nothing else", kActive, row(off, "", off, "", off, "")},
        {"moving", kActive | 1U << 1, row(Lamp::Active, "Moving", off, "", off, "")},
        {"settled wins over moving", kActive | 1U << 1 | 1U << 2,
         row(Lamp::Active, "Settled", off, "", off, "")},
        {"encoder error hides every other fault", 0xFFFF & ~(1U << 11 | 1U << 12 | 1U << 13),
         row(Lamp::Active, "Settled", Lamp::Encoder, "Encoder Error", off, "")},
        {"reverse before runaway", kActive | 1U << 5 | 1U << 6,
         row(off, "", Lamp::Fault, "Reverse", off, "")},
        {"runaway before overcurrent", kActive | 1U << 5 | 1U << 7,
         row(off, "", Lamp::Fault, "Runaway", off, "")},
        {"overcurrent", kActive | 1U << 7 | 1U << 8,
         row(off, "", Lamp::Fault, "OverCurrent", off, "")},
        {"stall", kActive | 1U << 8 | 1U << 9, row(off, "", Lamp::Fault, "Stall", off, "")},
        {"following", kActive | 1U << 9 | 1U << 10,
         row(off, "", Lamp::Fault, "Following", off, "")},
        {"synchronization before PWM", kActive | 1U << 10 | 1U << 15,
         row(off, "", Lamp::Fault, "Synchronization", off, "")},
        {"PWM disable before limit", kActive | 1U << 14 | 1U << 15,
         row(off, "", Lamp::Fault, "PWM Disable", off, "")},
        {"limit fault", kActive | 1U << 14, row(off, "", Lamp::Fault, "Limit", off, "")},
        {"index before both limits", kActive | 1U << 11 | 1U << 12 | 1U << 13,
         row(off, "", off, "", Lamp::Limit, "Index")},
        {"positive before negative limit", kActive | 1U << 12 | 1U << 13,
         row(off, "", off, "", Lamp::Limit, "Pos Limit")},
        {"negative limit", kActive | 1U << 13, row(off, "", off, "", Lamp::Limit, "Neg Limit")},
    };
    for (const Case& c : cases) {
        // Starting from lit lamps and "old" texts proves that an active axis clears any column
        // with no bit set.
        AxisIndicatorRow shown = row(Lamp::Active, "old", Lamp::Fault, "old", Lamp::Limit, "old");
        UpdateAxisRow(c.word, shown);
        EXPECT_EQ(shown, c.row) << c.name;
    }
}

// An inactive axis greys its lamps and leaves the last texts standing.
TEST(AxisIndicatorsTest, InactiveAxisGreysLampsAndKeepsTexts) {
    AxisIndicatorRow shown;
    UpdateAxisRow(kActive | 1U << 2 | 1U << 9 | 1U << 13, shown);
    ASSERT_EQ(shown.faultText, QStringLiteral("Following"));
    // Bit 3 is missing here, so the moving and index bits must not replace "Settled" and "Neg
    // Limit".
    UpdateAxisRow(1U << 1 | 1U << 4 | 1U << 11, shown);
    EXPECT_EQ(shown.motion, Lamp::Off);
    EXPECT_EQ(shown.fault, Lamp::Off);
    EXPECT_EQ(shown.limit, Lamp::Off);
    EXPECT_EQ(shown.motionText, QStringLiteral("Settled"));
    EXPECT_EQ(shown.faultText, QStringLiteral("Following"));
    EXPECT_EQ(shown.limitText, QStringLiteral("Neg Limit"));
}

} // namespace
} // namespace velmora::machine
