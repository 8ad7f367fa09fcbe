/*
 * Checks the table that turns one axis tuning sample into plotted signals. Rows 0 to 14 each take
 * a number from a field, and rows 15 to 19 turn flag bits into 0 or 1. Rows are addressed by
 * position here, so reordering the table or inserting a row fails these tests even if every row is
 * right in itself.
 */
#include "app/charts/TuningSignals.h"

#include <gtest/gtest.h>

namespace {

using velmora::charts::ChartColour;
using velmora::charts::SignalForm;
using velmora::records::AxisTuningSample;

// Each field set here has a value of its own, so a row that reads its neighbour's field is caught.
// The fractions are exact in binary, which lets the float fields be compared with doubles for
// equality.
AxisTuningSample Sample() {
    AxisTuningSample s;
    s.linPosCmd = -120000;
    s.cmdVel = 1.5F;
    s.cmdAcc = -3.25F;
    s.linPosSrc = 119990;
    s.linPosErr = -10;
    s.posInteg = 0.125F;
    s.velPosSrc = 2048;
    s.velRef = 1.25F;
    s.velLimited = 1.0F;
    s.velLpf = 0.75F;
    s.velErr = -0.5F;
    s.velInteg = 2.5F;
    s.pwmDutyCmd = 42.0F;
    s.current = 1.75F;
    s.syncErr = 7;
    return s;
}

TEST(TuningSignals, TakeEachValueFromItsField) {
    const auto table = velmora::charts::TuningSignals();
    ASSERT_EQ(table.size(), velmora::charts::kTuningSignalCount);
    const AxisTuningSample s = Sample();
    const double expected[] = {-120000, 1.5,  -3.25, 119990, -10,  0.125, 2048, 1.25,
                               1.0,     0.75, -0.5,  2.5,    42.0, 1.75,  7};
    // Covers the fifteen field signals only; the flag rows after them are read in the next test.
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(table[i].value(s), expected[i]) << table[i].name;
    }
}

TEST(TuningSignals, FlagSignalsReadTheirBits) {
    struct Case {
        std::uint16_t loop;
        std::uint8_t trigger;
        double stopped, settled, sync, halt, tripped;
    };
    // Stopped is the inverse of the moving bit, so it is 1 with no flags at all and 0 in the last
    // row, where every bit is set. The other four signals follow their own bit.
    const Case cases[] = {
        {0, 0, 1, 0, 0, 0, 0},
        {AxisTuningSample::kLoopMoving, 0, 0, 0, 0, 0, 0},
        {AxisTuningSample::kLoopSettled, 0, 1, 1, 0, 0, 0},
        {0, AxisTuningSample::kTriggerSync, 1, 0, 1, 0, 0},
        {0, AxisTuningSample::kTriggerHalt, 1, 0, 0, 1, 0},
        {0, AxisTuningSample::kTriggerTripped, 1, 0, 0, 0, 1},
        {0xFFFF, 0xFF, 0, 1, 1, 1, 1},
    };
    const auto table = velmora::charts::TuningSignals();
    for (const Case& c : cases) {
        AxisTuningSample s;
        s.loopFlags = c.loop;
        s.triggerFlags = c.trigger;
        EXPECT_EQ(table[15].value(s), c.stopped) << c.loop;
        EXPECT_EQ(table[16].value(s), c.settled) << c.loop;
        EXPECT_EQ(table[17].value(s), c.sync) << int{c.trigger};
        EXPECT_EQ(table[18].value(s), c.halt) << int{c.trigger};
        EXPECT_EQ(table[19].value(s), c.tripped) << int{c.trigger};
    }
}

TEST(TuningSignals, NamesAxesFormsAndColoursFollowThePlotDesign) {
    const auto table = velmora::charts::TuningSignals();
    EXPECT_EQ(table[0].name, "LinPosCmd");
    EXPECT_EQ(table[19].name, "TpTripped");
    for (std::size_t i = 0; i < table.size(); ++i) {
        // The first fifteen signals each have an axis of their own, while the five flag signals
        // share axis 15.
        EXPECT_EQ(table[i].axis, i < 15 ? static_cast<int>(i) : 15) << table[i].name;
    }
    EXPECT_EQ(table[4].form, SignalForm::Integer);
    EXPECT_EQ(table[5].form, SignalForm::Real);
    // Red in the low byte: RGB 0x0080FF is 0xFF8000 for the chart.
    EXPECT_EQ(table[2].colour, ChartColour{0xFF8000});
    EXPECT_EQ(table[0].colour.Red(), 0xFF);
    EXPECT_EQ(table[0].colour.Blue(), 0);
    int shown = 0;
    for (const auto& row : table) {
        shown += row.shownAtStart ? 1 : 0;
    }
    EXPECT_EQ(shown, 3); // CmdVel, LinPosErr, VelInteg
}

} // namespace
