// Text forms of numbers: C's "%g"/strtod behaviour, whatever the process locale.
#include "xml/NumberText.h"

#include <QLocale>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <locale>
#include <random>

namespace xmlc {
namespace {

// Checks number formatting and parsing against the C library's rules, first with tables of fixed
// cases and then with random values compared to snprintf. Parsers return an optional, empty when
// the text has no number or the number is out of range. One fixture switches the process to a
// comma-decimal locale to show that the text forms do not change with it, and restores the locale
// afterwards.
struct FormatCase {
    double value;
    const char* text;
};

// GoogleTest finds this by argument type and uses it in failure messages; without it the struct
// would be printed as raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.value;
}

class FormatRealCases : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatRealCases, MatchesPercentG) {
    EXPECT_EQ(FormatReal(GetParam().value), QString::fromLatin1(GetParam().text));
}

// "%g" keeps six significant digits and drops trailing zeros, so 25.0000001 becomes "25". It
// switches to an exponent below 1e-4 or from 1e6 up: 100000 and 0.0001 stay plain, while 1000000
// and 0.00001 do not.
INSTANTIATE_TEST_SUITE_P(Values, FormatRealCases,
                         testing::Values(FormatCase{23.938942, "23.9389"},
                                         FormatCase{1000000, "1e+06"}, FormatCase{0, "0"},
                                         FormatCase{-1, "-1"}, FormatCase{0.0001, "0.0001"},
                                         FormatCase{0.00001, "1e-05"}, FormatCase{25.0000001, "25"},
                                         FormatCase{123456789, "1.23457e+08"},
                                         FormatCase{0.5, "0.5"}, FormatCase{100000, "100000"}));

// Switches the C, C++ and Qt locales to a comma-decimal one for one test.
class CommaDecimalLocale : public testing::Test {
protected:
    void SetUp() override {
        // A null name only asks for the current locale. The answer is copied into a string because
        // later setlocale calls may overwrite the buffer it points to.
        saved_ = std::setlocale(LC_ALL, nullptr);
        // Locale names differ between systems, so the first one that is installed wins; with none,
        // haveCLocale_ stays false.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8"}) {
            if (std::setlocale(LC_ALL, name) != nullptr) {
                haveCLocale_ = true;
                break;
            }
        }
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    void TearDown() override {
        // The locale belongs to the whole process and would otherwise carry over into later tests.
        std::setlocale(LC_ALL, saved_.c_str());
        QLocale::setDefault(QLocale::c());
    }
    std::string saved_;
    bool haveCLocale_ = false;
};

TEST_F(CommaDecimalLocale, WritesAndReadsWithAPoint) {
    EXPECT_EQ(FormatReal(23.938942), QStringLiteral("23.9389"));
    EXPECT_EQ(FormatReal(0.25), QStringLiteral("0.25"));
    EXPECT_EQ(ParseFloat(u"23.9389"), 23.9389f);
    EXPECT_EQ(ParseDouble(u"1,5"), 1.0); // the comma ends the number as in the C locale
    EXPECT_EQ(FormatUnsigned(4294967295u), QStringLiteral("4294967295"));
    // Skipping comes last so that the checks above still run with the Qt locale switched.
    if (!haveCLocale_) {
        GTEST_SKIP() << "no comma-decimal C locale installed; Qt locale checked only";
    }
}

// A spread of values against the C library's own "%g" in the C locale.
TEST(FormatReal, AgreesWithPrintfOnRandomValues) {
    // The fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-12, 12);
    for (int i = 0; i < 2000; ++i) {
        // Exponents from -12 to 12 reach both the plain and the exponent form of "%g".
        const double value = mantissa(random) * std::pow(10.0, exponent(random));
        const float single = static_cast<float>(value);
        char expected[64];
        char expectedSingle[64];
        std::snprintf(expected, sizeof expected, "%g", value);
        // A float goes to a variadic function as a double, so the expected text is that of the
        // widened value, rounding error included.
        std::snprintf(expectedSingle, sizeof expectedSingle, "%g", static_cast<double>(single));
        ASSERT_EQ(FormatReal(value), QString::fromLatin1(expected)) << value;
        ASSERT_EQ(FormatReal(single), QString::fromLatin1(expectedSingle)) << value;
    }
}

struct RealParseCase {
    const char* text;
    std::optional<double> value;
};

void PrintTo(const RealParseCase& c, std::ostream* os) {
    *os << c.text;
}

class ParseDoubleCases : public testing::TestWithParam<RealParseCase> {};

TEST_P(ParseDoubleCases, FollowsStrtod) {
    // Comparing optionals checks both whether there is a value and what it is.
    EXPECT_EQ(ParseDouble(QString::fromLatin1(GetParam().text)), GetParam().value);
}

// Leading blanks and one sign are accepted and text after the number is ignored, so "3.5abc" gives
// 3.5. Text without digits fails, and so does 1e999, which is too large for a double.
INSTANTIATE_TEST_SUITE_P(Texts, ParseDoubleCases,
                         testing::Values(RealParseCase{"0.0", 0.0}, RealParseCase{"-1", -1.0},
                                         RealParseCase{"  \t12.5", 12.5}, RealParseCase{"+2", 2.0},
                                         RealParseCase{"1e+06", 1e6}, RealParseCase{"3.5abc", 3.5},
                                         RealParseCase{".5", 0.5}, RealParseCase{"", std::nullopt},
                                         RealParseCase{"abc", std::nullopt},
                                         RealParseCase{"-", std::nullopt},
                                         RealParseCase{"+-1", std::nullopt},
                                         RealParseCase{"1e999", std::nullopt}));

TEST(ParseFloat, OutOfSingleRangeFails) {
    // The largest float is about 3.403e38, so 1e39 fails although a double could hold it, while
    // 3.4e38 just fits.
    EXPECT_FALSE(ParseFloat(u"1e39").has_value());
    EXPECT_EQ(ParseFloat(u"3.4e38"), 3.4e38f);
}

struct UnsignedCase {
    const char* text;
    std::optional<std::uint32_t> value;
};

void PrintTo(const UnsignedCase& c, std::ostream* os) {
    *os << c.text;
}

class ParseU32Cases : public testing::TestWithParam<UnsignedCase> {};

TEST_P(ParseU32Cases, FollowsStrtoul) {
    EXPECT_EQ(ParseU32(QString::fromLatin1(GetParam().text)), GetParam().value);
}

// A minus sign negates modulo 2^32: "-1" gives 4294967295 and "-4294967295" gives 1. Parsing stops
// at the first character that is no digit, so "12.9" gives 12, and 4294967296 is one too large.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseU32Cases,
    testing::Values(UnsignedCase{"0", 0u}, UnsignedCase{"4294967295", 4294967295u},
                    UnsignedCase{"-1", 4294967295u}, UnsignedCase{"-4294967295", 1u},
                    UnsignedCase{" 42 ", 42u}, UnsignedCase{"+7", 7u}, UnsignedCase{"12.9", 12u},
                    UnsignedCase{"4294967296", std::nullopt}, UnsignedCase{"x1", std::nullopt},
                    UnsignedCase{"", std::nullopt}, UnsignedCase{"--1", std::nullopt}));

TEST(ParseU64, FullRangeAndNegation) {
    EXPECT_EQ(ParseU64(u"18446744073709551615"), 18446744073709551615ull);
    EXPECT_EQ(ParseU64(u"-1"), 18446744073709551615ull);
    // This is 2^64, one more than the largest value, and must fail instead of wrapping to 0.
    EXPECT_FALSE(ParseU64(u"18446744073709551616").has_value());
}

} // namespace
} // namespace xmlc
