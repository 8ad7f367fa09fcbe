#include "app/grid/GridTable.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using velmora::grid::GridTable;

class GridTableTest : public ::testing::Test {
protected:
    GridTableTest() : grid(4, 3) {
        grid.SetText(0, 1, "Header");
        grid.SetText(2, 0, "Label");
        grid.SetText(1, 1, "value");
        grid.SetColours(1, 1, 0xFFFF80, 0xFF00FF);
        grid.SetEditable(1, 1, true);
    }
    GridTable grid;
};

TEST_F(GridTableTest, FixedRowAndColumnAreTheHeadersAndTheRestAreItems) {
    EXPECT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(grid.columnCount(), 2);
    EXPECT_EQ(grid.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Header");
    EXPECT_EQ(grid.headerData(1, Qt::Vertical, Qt::DisplayRole).toString(), "Label");
    EXPECT_EQ(grid.data(grid.IndexOf(1, 1), Qt::DisplayRole).toString(), "value");
    EXPECT_EQ(GridTable::GridRow(grid.IndexOf(3, 2)), 3);
    EXPECT_EQ(GridTable::GridColumn(grid.IndexOf(3, 2)), 2);
}

TEST_F(GridTableTest, CellsCarryTheirColours) {
    const QModelIndex item = grid.IndexOf(1, 1);
    EXPECT_EQ(grid.data(item, GridTable::kBackgroundRgbRole).toUInt(), 0xFFFF80U);
    EXPECT_EQ(grid.data(item, GridTable::kForegroundRgbRole).toUInt(), 0xFF00FFU);
    EXPECT_EQ(grid.data(grid.IndexOf(2, 2), GridTable::kBackgroundRgbRole).toUInt(), 0xFFFFFFU);
}

TEST_F(GridTableTest, OnlyEditableCellsOfAnEnabledGridTakeEdits) {
    QSignalSpy ended(&grid, &GridTable::EditEnded);
    EXPECT_FALSE(grid.setData(grid.IndexOf(2, 2), "x", Qt::EditRole));
    EXPECT_FALSE(grid.flags(grid.IndexOf(2, 2)) & Qt::ItemIsEditable);
    EXPECT_EQ(grid.Text(2, 2), "");

    grid.SetEnabled(false);
    EXPECT_FALSE(grid.flags(grid.IndexOf(1, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(grid.setData(grid.IndexOf(1, 1), "x", Qt::EditRole));
    EXPECT_EQ(ended.count(), 0);

    grid.SetEnabled(true);
    EXPECT_TRUE(grid.setData(grid.IndexOf(1, 1), "12.5", Qt::EditRole));
    EXPECT_EQ(grid.Text(1, 1), "12.5");
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended[0][0].toInt(), 1);
    EXPECT_EQ(ended[0][1].toInt(), 1);
}

TEST_F(GridTableTest, CellsOutsideTheGridReadEmptyAndIgnoreWrites) {
    grid.SetText(4, 0, "lost");
    grid.SetText(-1, 1, "lost");
    EXPECT_EQ(grid.Text(4, 0), "");
    EXPECT_EQ(grid.Text(0, 3), "");
    EXPECT_FALSE(grid.Cell(9, 9).editable);
}

TEST_F(GridTableTest, ChangesOfHeaderCellsAreAnnouncedAsHeaderChanges) {
    QSignalSpy headers(&grid, &GridTable::headerDataChanged);
    QSignalSpy items(&grid, &GridTable::dataChanged);
    grid.SetText(0, 2, "Second");
    grid.SetText(3, 0, "Row");
    grid.SetText(3, 2, "cell");
    ASSERT_EQ(headers.count(), 2);
    EXPECT_EQ(headers[0][0].value<Qt::Orientation>(), Qt::Horizontal);
    EXPECT_EQ(headers[0][1].toInt(), 1);
    EXPECT_EQ(headers[1][0].value<Qt::Orientation>(), Qt::Vertical);
    EXPECT_EQ(headers[1][1].toInt(), 2);
    ASSERT_EQ(items.count(), 1);
    EXPECT_EQ(items[0][0].value<QModelIndex>(), grid.IndexOf(3, 2));
}

} // namespace
