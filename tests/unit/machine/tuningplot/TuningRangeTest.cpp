/*
 * Checks the text of plot range limits, the reading of typed limits, and when a minimum and
 * maximum form a usable range.
 */
#include "machine/tuningplot/TuningRange.h"

#include <gtest/gtest.h>

namespace velmora::machine {
namespace {

TEST(TuningRange, ValuesNearAWholeNumberShowAsItsTruncatedValue) {
    // Nearness is measured from the truncated value, not the nearest whole number: -2.9999999
    // truncates to -2, is almost 1 away from it and so gets three decimals.
    const std::vector<std::pair<double, const char*>> cases = {
        {2.0000004, "2"},       {2.5, "2.500"},    {0.0, "0"},       {-2.0000001, "-2"},
        {-2.9999999, "-3.000"}, {-0.25, "-0.250"}, {1e6, "1000000"}, {2.0005, "2.001"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(RangeValueText(value), QLatin1String(text)) << value;
    }
}

TEST(TuningRange, EditsThatAreNotNumbersReadAsZero) {
    const std::vector<std::pair<const char*, double>> cases = {
        {"12.5", 12.5}, {" -3 ", -3.0}, {"1e3", 1000.0}, {"", 0.0},
        {"abc", 0.0},   {"1,5", 0.0},   {"inf", 0.0},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(ParseRangeValue(QLatin1String(text)), value) << text;
    }
}

TEST(TuningRange, MaximumBelowMinimumKeepsTheScaling) {
    EXPECT_FALSE(FixedRangeOf(10.0, 5.0).has_value());
    // Equal limits still give a range; just a maximum below the minimum is refused.
    const auto equal = FixedRangeOf(5.0, 5.0);
    ASSERT_TRUE(equal.has_value());
    const auto range = FixedRangeOf(-1.0, 4.0);
    ASSERT_TRUE(range.has_value());
    EXPECT_EQ(range->minimum, -1.0);
    EXPECT_EQ(range->maximum, 4.0);
}

} // namespace
} // namespace velmora::machine
