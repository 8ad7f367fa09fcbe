/*
 * Checks the conversions between the text of a grid cell and the numbers behind it, in both
 * directions. Text is read as a real number and then narrowed, by truncation and wrapping for
 * 32-bit unsigned rows and by rounding for single-precision rows. Unreadable text gives zero, and
 * the user's locale has no influence on reading or writing.
 */
#include "app/grid/GridNumber.h"

#include <QLocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace velmora::grid;

TEST(GridNumber, U32RowsTruncateTowardZeroKeepingTheLow32Bits) {
    struct Case {
        const char* text;
        std::uint32_t expected;
    };
    // The fraction goes first, then the low 32 bits are kept: "-1.5" becomes -1 and so 4294967295,
    // while "4294967297" is 2^32 + 1 and leaves 1. A number followed by letters still counts, and
    // "1e400", too large for a double, gives 0.
    const Case cases[] = {
        {"95.7", 95},      {"-1", 4294967295U},   {"abc", 0},
        {"", 0},           {"  12", 12},          {"12abc", 12},
        {"-0.9", 0},       {"-1.5", 4294967295U}, {"4294967295", 4294967295U},
        {"4294967296", 0}, {"4294967297", 1},     {"-4294967296", 0},
        {"1e3", 1000},     {"1e400", 0},          {"2.5e9", 2500000000U},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GridU32(QString::fromLatin1(c.text)), c.expected) << c.text;
    }
}

TEST(GridNumber, F32RowsRoundToTheNearestSingle) {
    struct Case {
        const char* text;
        float expected;
    };
    const Case cases[] = {
        {"abc", 0.0F},
        {"23.938942", 23.938942F},
        {"-0.5", -0.5F},
        {"1e-50", 0.0F},
        {"3.4028235e38", std::numeric_limits<float>::max()},
        {"3.402823567e38", std::numeric_limits<float>::max()}, // rounds down to the largest
        {"3.402823568e38", std::numeric_limits<float>::infinity()},
        {"3.5e38", std::numeric_limits<float>::infinity()},
        {"-1e300", -std::numeric_limits<float>::infinity()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GridF32(QString::fromLatin1(c.text)), c.expected) << c.text;
    }
}

TEST(GridNumber, ReadsNumbersInTheCLocaleWhateverTheUsersLocale) {
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(GridReal(u"1.5"), 1.5);
    EXPECT_EQ(GridReal(u"1,5"), 1.0);
    EXPECT_EQ(GridText(1.5F), QStringLiteral("1.500000"));
    // The default locale is shared by the whole process, so later tests would inherit German.
    // EXPECT checks do not return early, so this line also runs after a mismatch.
    QLocale::setDefault(QLocale::c());
}

TEST(GridNumber, TextFormsAreUnsignedDecimalAndSixDecimals) {
    EXPECT_EQ(GridText(std::uint32_t{4294967295U}), QStringLiteral("4294967295"));
    EXPECT_EQ(GridText(23.938942F), QStringLiteral("23.938942"));
    EXPECT_EQ(GridText(0.0F), QStringLiteral("0.000000"));
    EXPECT_EQ(GridText(-1e7F), QStringLiteral("-10000000.000000"));
}

} // namespace
