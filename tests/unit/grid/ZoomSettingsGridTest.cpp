/*
 * Exercises the zoom settings table as a user sees it: seven columns, one header row and 17 value
 * rows. The fixture builds a new grid for each test and fills it from a known parameter set. The
 * tests then look at cell text and colours, edit cells through the Qt model interface, and read
 * the parameters back out. Row r shows values[r - 1], so data index and edit bit both trail the
 * row number by one.
 */
#include "app/grid/ZoomSettingsGrid.h"

#include "app/grid/SettingsGridStyle.h"

#include <gtest/gtest.h>

namespace {

using namespace velmora::grid;
using velmora::records::ZoomParams;

// Gives each entry a different value, so a swapped row shows up: values[2] is 3.0 and must appear
// in row 3 as "3.000000".
ZoomParams Values() {
    ZoomParams p;
    for (std::size_t i = 0; i < ZoomParams::kCount; ++i) {
        p.values[i] = 1.5F * static_cast<float>(i);
    }
    return p;
}

class ZoomSettingsGridTest : public ::testing::Test {
protected:
    ZoomSettingsGridTest() : grid_(NewZoomSettingsGrid()) { ShowZoomValues(*grid_, Values()); }
    std::unique_ptr<GridTable> grid_;
};

TEST_F(ZoomSettingsGridTest, LayoutTitlesAndAttributes) {
    ASSERT_EQ(grid_->Rows(), 18);
    ASSERT_EQ(grid_->Columns(), 7);
    const QString headers[] = {QString(20, ' '), " Data Index ",  " Attribute ",
                               "     Unit     ", " Last Value  ", "     Value      ",
                               "    Range     "};
    for (int c = 0; c < 7; ++c) {
        EXPECT_EQ(grid_->Text(0, c), headers[c]);
        EXPECT_EQ(grid_->Cell(0, c).background, kHeaderBackground);
    }
    EXPECT_EQ(grid_->Text(1, 0), "Zoom Motor Rated Voltage");
    EXPECT_EQ(grid_->Text(1, 1), "0x00");
    // The index is printed in hexadecimal and counts from zero, so row 11 holds index 10, shown as
    // 0x0A.
    EXPECT_EQ(grid_->Text(11, 1), "0x0A");
    EXPECT_EQ(grid_->Text(17, 0), "Zoom Motor Settle Window");
    EXPECT_EQ(grid_->Text(17, 1), "0x10");
    EXPECT_EQ(grid_->Text(17, 3), "count");
    EXPECT_EQ(grid_->Text(12, 3), "rad");
    EXPECT_EQ(grid_->Text(6, 6), "-");
    EXPECT_EQ(grid_->data(grid_->IndexOf(3, 3), Qt::TextAlignmentRole).toInt(), Qt::AlignCenter);
}

TEST_F(ZoomSettingsGridTest, ReadOnlyRowsAreMagentaAndLocked) {
    for (int row = 1; row < 18; ++row) {
        const bool readOnly = row == 14 || row == 15; // the mechanical limits
        EXPECT_EQ(grid_->Text(row, 2), readOnly ? "RO" : "RW") << row;
        EXPECT_EQ(grid_->Cell(row, 5).editable, !readOnly) << row;
        EXPECT_EQ(grid_->Cell(row, 4).editable, false) << row;
        EXPECT_EQ(grid_->Cell(row, 3).foreground, readOnly ? kReadOnlyText : kBlack) << row;
        EXPECT_EQ(grid_->Cell(row, 0).background, kLabelBackground) << row;
    }
}

TEST_F(ZoomSettingsGridTest, ShowsAndReadsBackValues) {
    EXPECT_EQ(grid_->Text(3, 4), "3.000000");
    EXPECT_EQ(grid_->Text(3, 5), "3.000000");
    EXPECT_EQ(ReadZoomValues(*grid_), Values());

    // The model accepts text that is not a number; the failure surfaces on reading back, where the
    // cell counts as 0.
    ASSERT_TRUE(grid_->setData(grid_->IndexOf(2, 5), "letters", Qt::EditRole));
    ASSERT_TRUE(grid_->setData(grid_->IndexOf(5, 5), "0.1", Qt::EditRole));
    ZoomParams expected = Values();
    expected.values[1] = 0.0F;
    expected.values[4] = 0.1F;
    EXPECT_EQ(ReadZoomValues(*grid_), expected);
    EXPECT_EQ(grid_->Text(2, 4), "1.500000"); // the last value read stays
}

TEST_F(ZoomSettingsGridTest, AnEditedCellTurnsYellowAndNamesItsRowBit) {
    // The result is a mask with bit row - 1 set: row 1 gives 1, row 17 gives 1 << 16.
    EXPECT_EQ(MarkZoomEdited(*grid_, 1, 5), 1U);
    EXPECT_EQ(MarkZoomEdited(*grid_, 17, 5), 1U << 16);
    EXPECT_EQ(grid_->Cell(17, 5).background, kEditedBackground);
    EXPECT_EQ(grid_->Cell(17, 5).foreground, kBlack);
    EXPECT_EQ(grid_->Cell(16, 5).background, kWhite);
    // The header row has no parameter behind it, so it yields an empty mask.
    EXPECT_EQ(MarkZoomEdited(*grid_, 0, 5), 0U);
}

} // namespace
