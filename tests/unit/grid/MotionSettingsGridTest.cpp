/*
 * Checks the grid that shows motion settings for three axes, from its layout to reading typed text
 * back. The fixture builds the grid, fills the default column from one set of settings and the
 * axis columns from another, and the tests then compare cell text or type into cells. Reading back
 * goes through the text of the cells into an existing settings object, so fields without a row
 * have to survive. Row numbers count the header row as 0.
 */
#include "app/grid/MotionSettingsGrid.h"

#include "app/grid/SettingsGridStyle.h"

#include <gtest/gtest.h>

namespace {

using namespace velmora::grid;

// Expected label, unit and axis coverage of one row. With xOnly set, the row holds a single
// machine-wide value, shown and edited in the X column alone.
struct RowCase {
    const char* label;
    const char* unit;
    bool xOnly;
};

// Rows 1 to 43 as the grid shows them.
const RowCase kRows[] = {
    {" PWM Duty Max ", "%", false},
    {" PWM Duty Min ", "%", false},
    {" Motor Peak Speed ", "rpm", false},
    {" Motor Peak Current ", "A", false},
    {" Mech Acc/Dec Limit ", "mm/s^2", false},
    {" Traj Speed Limit ", "mm/s", false},
    {" Traj Acc/Dec Limit ", "mm/s^2", false},
    {" Traj Jerk Limit ", "mm/s^3", false},
    {" Traj Jerk Limit (Fast) ", "mm/s^3", false},
    {" Mechanical Lead ", "mm/rev", false},
    {" Linear Encoder Resolution ", "counts/mm", false},
    {" Rotary Encoder Resolution ", "counts/rev", false},
    {" Limit Pos Margin ", "mm", false},
    {" Limit Neg Margin ", "mm", false},
    {" Over Current Time ", "ms", false},
    {" Sync Error Window ", "counts", false},
    {" Initialization Velocity ", "mm/s", false},
    {" Kvp ", "Hz", false},
    {" Kvi ", "-", false},
    {" Kpp ", "Hz", false},
    {" Kpi ", "-", false},
    {" Kdff ", "-", false},
    {" Kvff ", "-", false},
    {" Kaff ", "-", false},
    {" Vel Integ Settle Limit ", "counts/s", false},
    {" Vel Integ Limit ", "counts/s", false},
    {" Pos Integ Settle Limit ", "counts", false},
    {" Pos Integ Limit ", "counts", false},
    {" Following Error Window ", "counts", false},
    {" LPF Cutoff ", "Hz", false},
    {" Settling Window ", "counts", false},
    {" Cycles until Settle ", "cycle", false},
    {" PWM Duty Offset ", "%", false},
    {" Joystick Speed (Normal) ", "mm/s", false},
    {" Joystick Speed (Fast) ", "mm/s", false},
    {" Snapshot Capture Delay ", "s", true},
    {" TProbe Type ", "", true},
    {" TP20 Debounce Speed Thresh ", "mm/s", true},
    {" TP20 Debounce Time Fast ", "s", true},
    {" TP20 Debounce Time Slow ", "s", true},
    {" TP200 Debounce Speed Thresh ", "mm/s", true},
    {" TP200 Debounce Time Fast ", "s", true},
    {" TP200 Debounce Time Slow ", "s", true},
};

// Grid rows, counted from 1 because row 0 is the header, so each is one more than the index into
// kRows. Inserting a row in the table shifts those that follow it.
constexpr int kPwmDutyMax = 1;
constexpr int kKvp = 18;
constexpr int kJoystickFast = 35;
constexpr int kProbeType = 37;
constexpr int kTp200Slow = 43;

// Gives each axis its own values so that a mixed-up column shows. The scale touches only the
// mechanical lead: with 10 the axes get 10, 20 and 30, with 1 they get 1, 2 and 3.
MotionSettings Settings(float scale) {
    MotionSettings s;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const float a = static_cast<float>(axis + 1);
        s.define[axis].uiPWMDutyMax = static_cast<std::uint32_t>(90 + axis);
        s.define[axis].fMechanicalLead = scale * a;
        s.tuning[axis].fVelKp = 23.938942F * a;
        s.tuning[axis].uiLPFFreq = 1000;
        s.accessory.fJoystickTopSpeedRapid[axis] = 50.0F * a;
    }
    s.accessory.sTouchProbeParams.u32Type = 2;
    s.accessory.sTouchProbeParams.sPrbTP200.fDebounceTimeSlow = 0.25F;
    return s;
}

class MotionSettingsGridTest : public ::testing::Test {
protected:
    MotionSettingsGridTest() : grid_(NewMotionSettingsGrid()) {
        // The two sets differ in the mechanical lead, which tells the default column from the axis
        // columns: row 10 shows 10 as the X default but 1 as the X value.
        ShowMotionBaseline(*grid_, Settings(10.0F), 0);
        ShowMotionValues(*grid_, Settings(1.0F));
    }
    // Enters text the way a view's editor does, so it works only on editable cells. A failed
    // assertion here returns from this helper alone, and the calling test carries on.
    void Type(int row, int column, const QString& text) {
        ASSERT_TRUE(grid_->setData(grid_->IndexOf(row, column), text, Qt::EditRole));
    }
    std::unique_ptr<GridTable> grid_;
};

TEST_F(MotionSettingsGridTest, RowsComeFromTheFieldTablesInGridOrder) {
    // Asserted because the loop indexes both tables by row; a different length would read past the
    // end of one. The 44 grid rows are the 43 settings plus the header.
    ASSERT_EQ(MotionSettingsRows().size(), std::size(kRows));
    ASSERT_EQ(grid_->Rows(), 44);
    ASSERT_EQ(grid_->Columns(), 9);
    for (int r = 1; r < grid_->Rows(); ++r) {
        const RowCase& c = kRows[r - 1];
        EXPECT_EQ(grid_->Text(r, 0), QString::fromLatin1(c.label)) << r;
        EXPECT_EQ(grid_->Text(r, 3), QString::fromLatin1(c.unit)) << r;
        EXPECT_EQ(MotionSettingsRows()[static_cast<std::size_t>(r - 1)].XOnly(), c.xOnly) << r;
        EXPECT_EQ(grid_->Text(r, 1), "") << r;
        EXPECT_EQ(grid_->Text(r, 2), "RW") << r;
        EXPECT_EQ(grid_->Text(r, 8), "-") << r;
    }
}

TEST_F(MotionSettingsGridTest, HeadersAndColours) {
    const QString headers[] = {QString(20, ' '), QString(12, ' '),  " Attribute ",
                               " Unit ",         " Default Value ", " Value For X ",
                               " Value For Y ",  " Value For Z ",   " Range "};
    // The first two captions are nothing but spaces, 20 and 12 of them, and the comparison is
    // exact, so trimming them would fail here.
    for (int c = 0; c < 9; ++c) {
        EXPECT_EQ(grid_->Text(0, c), headers[c]);
        EXPECT_EQ(grid_->Cell(0, c).background, kHeaderBackground);
        EXPECT_EQ(grid_->Cell(0, c).foreground, kWhite);
    }
    EXPECT_EQ(grid_->Cell(5, 0).background, kLabelBackground);
    EXPECT_EQ(grid_->Cell(5, 0).foreground, kWhite);
    EXPECT_EQ(grid_->Cell(5, 6).background, kWhite);
    EXPECT_EQ(grid_->Cell(5, 6).foreground, kBlack);
}

TEST_F(MotionSettingsGridTest, OnlyTheAxisValueCellsAreEditable) {
    for (int r = 1; r < grid_->Rows(); ++r) {
        for (int c = 1; c < grid_->Columns(); ++c) {
            // Columns 5, 6 and 7 are X, Y and Z. For a machine-wide row the upper bound drops to
            // 5, so its Y and Z cells must refuse edits, as must the attribute, unit, default and
            // range columns in each row.
            const bool valueCell = c >= 5 && c <= (kRows[r - 1].xOnly ? 5 : 7);
            EXPECT_EQ(grid_->Cell(r, c).editable, valueCell) << r << "," << c;
        }
    }
}

TEST_F(MotionSettingsGridTest, ShowsValuesInTheRowFormats) {
    EXPECT_EQ(grid_->Text(kPwmDutyMax, 5), "90");
    // Column 7 is the third axis, and 90 + 2 gives 92. Unsigned rows show plain digits, while
    // single-precision rows show six decimals.
    EXPECT_EQ(grid_->Text(kPwmDutyMax, 7), "92");
    EXPECT_EQ(grid_->Text(kKvp, 5), "23.938942");
    EXPECT_EQ(grid_->Text(kJoystickFast, 6), "100.000000");
    EXPECT_EQ(grid_->Text(kProbeType, 5), "2");
    // A machine-wide value is not repeated under Y and Z; those cells stay empty.
    EXPECT_EQ(grid_->Text(kProbeType, 6), "");
    EXPECT_EQ(grid_->Text(kTp200Slow, 5), "0.250000");
    EXPECT_EQ(grid_->Text(kTp200Slow, 7), "");
    EXPECT_EQ(grid_->Text(10, 4), "10.000000"); // baseline X mechanical lead
}

TEST_F(MotionSettingsGridTest, BaselineColumnFollowsTheSelectedAxis) {
    // The axis counts from zero, so 2 selects Z: the lead is 10 * 3 = 30 and the fast joystick
    // speed 50 * 3 = 150. Showing the baseline again replaces the X defaults the fixture put
    // there.
    ShowMotionBaseline(*grid_, Settings(10.0F), 2);
    EXPECT_EQ(grid_->Text(10, 4), "30.000000");
    EXPECT_EQ(grid_->Text(kJoystickFast, 4), "150.000000");
    EXPECT_EQ(grid_->Text(kProbeType, 4), "2"); // machine-wide rows keep their one value
}

TEST_F(MotionSettingsGridTest, ReadsBackTypedTextWithTheConversionRules) {
    struct Case {
        int row;
        int column;
        const char* text;
    };
    // The cells cover truncation, wrapping of a negative number, text that is no number, and a
    // single-precision value, spread over the three axis columns and a machine-wide row.
    const Case typed[] = {
        {kPwmDutyMax, 5, "95.7"}, {kPwmDutyMax, 6, "-1"},     {kKvp, 6, "abc"},
        {kProbeType, 5, "3.9"},   {kJoystickFast, 7, "12.5"},
    };
    for (const Case& c : typed) {
        Type(c.row, c.column, QString::fromLatin1(c.text));
    }
    // Starts from the values the grid was filled with, so a field that differs afterwards was
    // changed by the typed text. Column 5 lands in axis 0, column 6 in axis 1 and column 7 in axis
    // 2.
    MotionSettings current = Settings(1.0F);
    ReadMotionValues(*grid_, current);
    EXPECT_EQ(current.define[0].uiPWMDutyMax, 95U);
    EXPECT_EQ(current.define[1].uiPWMDutyMax, 4294967295U);
    EXPECT_EQ(current.tuning[1].fVelKp, 0.0F);
    EXPECT_EQ(current.accessory.sTouchProbeParams.u32Type, 3U);
    EXPECT_EQ(current.accessory.fJoystickTopSpeedRapid[2], 12.5F);
    // Untouched cells come back as the single nearest to their text.
    EXPECT_EQ(current.tuning[0].fVelKp, 23.938942F);
    // 0.25 is exact in binary and in six decimals, so the trip through text loses nothing.
    EXPECT_EQ(current.accessory.sTouchProbeParams.sPrbTP200.fDebounceTimeSlow, 0.25F);
    EXPECT_EQ(current.define[2].uiPWMDutyMax, 92U);
}

TEST_F(MotionSettingsGridTest, ReadingBackKeepsWhatNoRowShows) {
    // These fields have no row, so the grid cannot supply them. Reading must write into the object
    // it is given, field by field; building a fresh one would lose them.
    MotionSettings current = Settings(1.0F);
    current.define[1].bSwapMotorDirection = 1;
    current.define[1].carried[0x50] = 0xAB;
    current.accessory.carried[0x20] = 0xCD;
    const MotionSettings before = current;
    ReadMotionValues(*grid_, current);
    EXPECT_EQ(current.define[1].bSwapMotorDirection, 1);
    EXPECT_EQ(current.define[1].carried[0x50], 0xAB);
    EXPECT_EQ(current.accessory.carried[0x20], 0xCD);
    // The grid still shows the same settings that current began with, so the fields that do have
    // rows must also come back unchanged.
    EXPECT_TRUE(current.define == before.define);
}

} // namespace
