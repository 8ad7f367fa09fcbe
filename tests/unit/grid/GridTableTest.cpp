/*
 * Exercises a table model whose row 0 and column 0 act as headers while the remaining cells are
 * model items. Calls such as SetText and IndexOf take grid coordinates that count the headers,
 * whereas Qt's model calls use positions one lower. The tests follow a cell from its setters to
 * the roles, flags and signals a view would see, including edits that must be turned down.
 */
#include "app/grid/GridTable.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using velmora::grid::GridTable;

class GridTableTest : public ::testing::Test {
protected:
    // Four grid rows by three columns, headers included, so the model side has 3 by 2 items. Cell
    // (1, 1) is the only one made editable, which the edit test relies on.
    GridTableTest() : grid_(4, 3) {
        grid_.SetText(0, 1, "Header");
        grid_.SetText(2, 0, "Label");
        grid_.SetText(1, 1, "value");
        grid_.SetColours(1, 1, 0xFFFF80, 0xFF00FF);
        grid_.SetEditable(1, 1, true);
    }
    GridTable grid_;
};

TEST_F(GridTableTest, FixedRowAndColumnAreTheHeadersAndTheRestAreItems) {
    EXPECT_EQ(grid_.rowCount(), 3);
    EXPECT_EQ(grid_.columnCount(), 2);
    EXPECT_EQ(grid_.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Header");
    // Section 1 of the vertical header is grid row 2, where the fixture put "Label".
    EXPECT_EQ(grid_.headerData(1, Qt::Vertical, Qt::DisplayRole).toString(), "Label");
    EXPECT_EQ(grid_.data(grid_.IndexOf(1, 1), Qt::DisplayRole).toString(), "value");
    EXPECT_EQ(GridTable::GridRow(grid_.IndexOf(3, 2)), 3);
    EXPECT_EQ(GridTable::GridColumn(grid_.IndexOf(3, 2)), 2);
}

TEST_F(GridTableTest, CellsCarryTheirColours) {
    const QModelIndex item = grid_.IndexOf(1, 1);
    EXPECT_EQ(grid_.data(item, GridTable::kBackgroundRgbRole).toUInt(), 0xFFFF80U);
    EXPECT_EQ(grid_.data(item, GridTable::kForegroundRgbRole).toUInt(), 0xFF00FFU);
    // A cell that was never given colours reports a white background.
    EXPECT_EQ(grid_.data(grid_.IndexOf(2, 2), GridTable::kBackgroundRgbRole).toUInt(), 0xFFFFFFU);
}

TEST_F(GridTableTest, OnlyEditableCellsOfAnEnabledGridTakeEdits) {
    QSignalSpy ended(&grid_, &GridTable::EditEnded);
    EXPECT_FALSE(grid_.setData(grid_.IndexOf(2, 2), "x", Qt::EditRole));
    EXPECT_FALSE(grid_.flags(grid_.IndexOf(2, 2)) & Qt::ItemIsEditable);
    EXPECT_EQ(grid_.Text(2, 2), "");

    // Disabling the grid overrides the cell's own editable mark without clearing it: the same cell
    // takes an edit again once the grid is enabled.
    grid_.SetEnabled(false);
    EXPECT_FALSE(grid_.flags(grid_.IndexOf(1, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(grid_.setData(grid_.IndexOf(1, 1), "x", Qt::EditRole));
    EXPECT_EQ(ended.count(), 0);

    grid_.SetEnabled(true);
    EXPECT_TRUE(grid_.setData(grid_.IndexOf(1, 1), "12.5", Qt::EditRole));
    EXPECT_EQ(grid_.Text(1, 1), "12.5");
    // Refused edits must not be announced, so the count is still one here. The arguments are grid
    // coordinates, (1, 1); the model's own row and column for this cell would be 0 and 0.
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended[0][0].toInt(), 1);
    EXPECT_EQ(ended[0][1].toInt(), 1);
}

TEST_F(GridTableTest, CellsOutsideTheGridReadEmptyAndIgnoreWrites) {
    // Valid rows are 0 to 3, so row 4 is the first one past the end.
    grid_.SetText(4, 0, "lost");
    grid_.SetText(-1, 1, "lost");
    EXPECT_EQ(grid_.Text(4, 0), "");
    EXPECT_EQ(grid_.Text(0, 3), "");
    EXPECT_FALSE(grid_.Cell(9, 9).editable);
}

TEST_F(GridTableTest, ChangesOfHeaderCellsAreAnnouncedAsHeaderChanges) {
    QSignalSpy headers(&grid_, &GridTable::headerDataChanged);
    QSignalSpy items(&grid_, &GridTable::dataChanged);
    grid_.SetText(0, 2, "Second");
    grid_.SetText(3, 0, "Row");
    grid_.SetText(3, 2, "cell");
    // Views repaint headers and items through different signals. Sections are counted without the
    // fixed cells, so grid column 2 is announced as section 1 and grid row 3 as section 2. These
    // are asserted because the lines after them index into the recorded signals.
    ASSERT_EQ(headers.count(), 2);
    EXPECT_EQ(headers[0][0].value<Qt::Orientation>(), Qt::Horizontal);
    EXPECT_EQ(headers[0][1].toInt(), 1);
    EXPECT_EQ(headers[1][0].value<Qt::Orientation>(), Qt::Vertical);
    EXPECT_EQ(headers[1][1].toInt(), 2);
    ASSERT_EQ(items.count(), 1);
    EXPECT_EQ(items[0][0].value<QModelIndex>(), grid_.IndexOf(3, 2));
}

} // namespace
