/*
 * Checks the conversion between the tuning and define blocks of an axis and the texts of the
 * tuning screen, without a controller or a window. ShowTuningFields turns the blocks into texts, a
 * test edits some of them, and TakeTuningFields writes them back or returns the refused field with
 * its message. Taking is all or nothing, and a text left as shown must not change its value. The
 * range check, the lookup of a field by its block name and the rotary to linear ratio are also
 * tested on their own.
 */
#include "machine/tuning/TuningFields.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace velmora::machine {
namespace {

std::size_t At(TuningField field) {
    return static_cast<std::size_t>(field);
}

TEST(TuningFields, FloatsShowSixSignificantDigitsAndUnsignedValuesInDecimal) {
    config::AxisTuningParams tuning;
    tuning.fVelKp = 0.123456789F;
    // Seven digits are one more than a field shows, so this value is rounded and changes to
    // exponent form: 1.23457e+06.
    tuning.fVelKi = 1234567.0F;
    tuning.fPosKp = -2.5F;
    // The largest 32-bit value. A float could not hold it exactly, so it has to be shown as an
    // integer and not by the six-digit rule.
    tuning.uiFollowingErrWindow = 4294967295U;
    tuning.uiLPFFreq = 700;
    config::AxisDefineParams define;
    define.uiSyncErrWindow = 12;
    // The ratio is passed in separately, as it is computed and belongs to neither block.
    const TuningFieldTexts texts = ShowTuningFields(tuning, define, 8.0F);
    EXPECT_EQ(texts[At(TuningField::Kvp)], QStringLiteral("0.123457"));
    EXPECT_EQ(texts[At(TuningField::Kvi)], QStringLiteral("1.23457e+06"));
    EXPECT_EQ(texts[At(TuningField::Kpp)], QStringLiteral("-2.5"));
    EXPECT_EQ(texts[At(TuningField::PosErr)], QStringLiteral("4294967295"));
    EXPECT_EQ(texts[At(TuningField::VelLowPass)], QStringLiteral("700"));
    EXPECT_EQ(texts[At(TuningField::SyncErr)], QStringLiteral("12"));
    EXPECT_EQ(texts[At(TuningField::RotToLin)], QStringLiteral("8"));
}

// Every editable field lands in its own block field.
TEST(TuningFields, EachFieldIsTakenIntoItsBlockField) {
    config::AxisTuningParams tuning;
    config::AxisDefineParams define;
    TuningFieldTexts texts = ShowTuningFields(tuning, define, 0.0F);
    // Each value is different, so two fields mapped to each other's place would be noticed. The
    // blanks around the 9 must be ignored.
    const std::array<std::pair<TuningField, const char*>, 11> typed = {{
        {TuningField::Kvp, "1.5"},
        {TuningField::Kvi, "2.5"},
        {TuningField::Kpp, "3.5"},
        {TuningField::Kpi, "4.5"},
        {TuningField::Kvff, "5.5"},
        {TuningField::Kaff, "6.5"},
        {TuningField::SyncErr, "7"},
        {TuningField::PosErr, "8"},
        {TuningField::VelLowPass, " 9 "},
        {TuningField::VelIntegSettle, "10.5"},
        {TuningField::VelInteg, "11.5"},
    }};
    for (const auto& [field, text] : typed) {
        texts[At(field)] = QLatin1String(text);
    }
    texts[At(TuningField::RotToLin)] = QStringLiteral("99"); // shown only, never taken
    // An empty result means that everything was taken; otherwise it holds the error.
    ASSERT_FALSE(TakeTuningFields(texts, tuning, define).has_value());
    EXPECT_EQ(tuning.fVelKp, 1.5F);
    EXPECT_EQ(tuning.fVelKi, 2.5F);
    EXPECT_EQ(tuning.fPosKp, 3.5F);
    EXPECT_EQ(tuning.fPosKi, 4.5F);
    EXPECT_EQ(tuning.fKvff, 5.5F);
    EXPECT_EQ(tuning.fKaff, 6.5F);
    EXPECT_EQ(define.uiSyncErrWindow, 7U);
    EXPECT_EQ(tuning.uiFollowingErrWindow, 8U);
    EXPECT_EQ(tuning.uiLPFFreq, 9U);
    EXPECT_EQ(tuning.fVelIntegSettleLimit, 10.5F);
    EXPECT_EQ(tuning.fVelIntegLimit, 11.5F);
}

// A value with more digits than the field shows survives a write of the other fields.
TEST(TuningFields, AnUntouchedFieldKeepsTheStoredValueExactly) {
    config::AxisTuningParams tuning;
    // The field shows 0.123457, which as a float is a different number. Parsing every text back
    // would therefore alter this gain each time another field is changed.
    tuning.fVelKp = 0.123456789F;
    tuning.fVelKi = 3.0F;
    config::AxisDefineParams define;
    TuningFieldTexts texts = ShowTuningFields(tuning, define, 0.0F);
    texts[At(TuningField::Kvi)] = QStringLiteral("4");
    ASSERT_FALSE(TakeTuningFields(texts, tuning, define).has_value());
    EXPECT_EQ(tuning.fVelKp, 0.123456789F);
    EXPECT_EQ(tuning.fVelKi, 4.0F);
}

// A text typed into one field and the exact message it must be refused with.
struct BadText {
    TuningField field;
    const char* text;
    const char* message;
};

class TuningFieldsRefused : public ::testing::TestWithParam<BadText> {};

TEST_P(TuningFieldsRefused, NamesTheFieldAndChangesNothing) {
    const BadText& bad = GetParam();
    config::AxisTuningParams tuning;
    tuning.fVelKp = 1.0F;
    tuning.uiLPFFreq = 5;
    config::AxisDefineParams define;
    define.uiSyncErrWindow = 6;
    TuningFieldTexts texts = ShowTuningFields(tuning, define, 0.0F);
    // An earlier field typed correctly is not taken either.
    texts[At(TuningField::Kvp)] = QStringLiteral("2");
    // Where the case is about Kvp itself, this replaces the 2 typed just above.
    texts[At(bad.field)] = QLatin1String(bad.text);
    const config::AxisTuningParams tuningBefore = tuning;
    const config::AxisDefineParams defineBefore = define;
    const auto error = TakeTuningFields(texts, tuning, define);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->field, bad.field);
    EXPECT_EQ(error->message, QLatin1String(bad.message));
    // Both blocks are compared as a whole, so a valid Kvp of 2 written before the bad field was
    // reached would show here.
    EXPECT_EQ(tuning, tuningBefore);
    EXPECT_EQ(define, defineBefore);
}

// The refusals come in two stages. Texts that do not parse get the general message: 1e99 is beyond
// the float range, and 4294967296 is one more than 32 bits hold. Texts that parse but lie outside
// the range of their field get a message with the field's label, the range and the value.
INSTANTIATE_TEST_SUITE_P(
    Texts, TuningFieldsRefused,
    ::testing::Values(
        BadText{TuningField::Kvi, "fast", "Enter a number."},
        BadText{TuningField::Kaff, "", "Enter a number."},
        BadText{TuningField::VelInteg, "1.5x", "Enter a number."},
        BadText{TuningField::VelIntegSettle, "1e99", "Enter a number."},
        BadText{TuningField::SyncErr, "-1", "Enter a positive integer."},
        BadText{TuningField::PosErr, "1.5", "Enter a positive integer."},
        BadText{TuningField::VelLowPass, "4294967296", "Enter a positive integer."},
        BadText{TuningField::VelLowPass, "", "Enter a positive integer."},
        // Values that parse but no loop can run with: the range is named.
        BadText{TuningField::Kvp, "-40", "Kvp must be a finite number of 0 or more (not -40)."},
        BadText{TuningField::Kpi, "-0.001",
                "Kpi must be a finite number of 0 or more (not -0.001)."},
        BadText{TuningField::SyncErr, "0", "Sync Err must be 1 or more counts (not 0)."}));

// The loop gains must be finite and not negative, the windows at least a count wide; every other
// field takes any value its type holds. The message names the field as the caller calls it.
TEST(TuningFields, LoopValuesNoLoopCanRunWithAreNamedWithTheirRange) {
    struct Case {
        TuningField field;
        double value;
        const char* message; // none: allowed
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Kvi, Kpp and Kpi are checked under the name fVelKp on purpose: the message has to use the
    // name passed in, not one derived from the field. The allowed rows mark the limits: 0 is valid
    // for a gain but not for a window, 1 is the smallest window, and Kvff may be negative.
    const Case cases[] = {
        {TuningField::Kvp, std::nan(""), "fVelKp must be a finite number of 0 or more (not nan)."},
        {TuningField::Kvi, inf, "fVelKp must be a finite number of 0 or more (not inf)."},
        {TuningField::Kpp, -inf, "fVelKp must be a finite number of 0 or more (not -inf)."},
        {TuningField::Kpi, -2.5, "fVelKp must be a finite number of 0 or more (not -2.5)."},
        {TuningField::Kvp, 0.0, nullptr},
        {TuningField::Kpi, 1e6, nullptr},
        {TuningField::PosErr, 0.0, "fVelKp must be 1 or more counts (not 0)."},
        {TuningField::SyncErr, 1.0, nullptr},
        {TuningField::Kvff, -5.0, nullptr},
        {TuningField::VelLowPass, 0.0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(InfoOf(c.field).label);
        const auto refused = LoopValueRefusal(c.field, c.value, QStringLiteral("fVelKp"));
        if (c.message == nullptr) {
            EXPECT_FALSE(refused);
        } else {
            // A missing refusal becomes an empty text, so it fails as a plain mismatch and no
            // empty optional is read.
            EXPECT_EQ(refused.value_or(QString()), QLatin1String(c.message));
        }
    }
    EXPECT_EQ(FieldOfBlockName("uiFollowingErrWindow"), TuningField::PosErr);
    EXPECT_EQ(FieldOfBlockName("uiSyncErrWindow"), TuningField::SyncErr);
    // A name that belongs to no field of the screen gives an empty result.
    EXPECT_FALSE(FieldOfBlockName("fMotorMaxSpeed"));
}

TEST(TuningFields, RotaryToLinearIsZeroWhenItIsNoNumber) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        std::uint32_t linear;
        std::uint32_t rotary;
        float lead;
        float ratio;
    };
    // The first case is the regular one: 10000 / 4000 * 5 = 12.5. The others would give NaN or
    // infinity, through the lead or through a division by zero, and must come out as 0.
    for (const Case& c :
         {Case{10000, 4000, 5.0F, 12.5F}, Case{10000, 4000, nan, 0.0F},
          Case{10000, 4000, inf, 0.0F}, Case{10000, 0, 5.0F, 0.0F}, Case{0, 0, 0.0F, 0.0F}}) {
        // NaN equals nothing, not even itself, so a NaN that got through would fail this
        // comparison.
        EXPECT_EQ(RotaryToLinear(c.linear, c.rotary, c.lead), c.ratio)
            << c.linear << " " << c.rotary << " " << c.lead;
    }
}

} // namespace
} // namespace velmora::machine
