#pragma once

// The widget of a settings grid: a table view over a GridTable with the fixed header row and
// label column as its header sections, the cells' own colours, and keyboard editing (Enter or
// F2 starts an edit, arrows move, Enter commits, Esc cancels). Double-click edits as well.

#include "app/grid/GridTable.h"

#include <QTableView>
#include <optional>

namespace velmora::grid {

struct GridPosition {
    int row;
    int column;
    friend bool operator==(GridPosition, GridPosition) = default;
};

class GridView : public QTableView {
    Q_OBJECT
public:
    explicit GridView(GridTable* table, QWidget* parent = nullptr);

    // The selected cell in grid coordinates; none when nothing is selected.
    std::optional<GridPosition> SelectedCell() const;
    void SelectCell(int row, int column);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QModelIndex ViewIndex(int row, int column) const;
};

} // namespace velmora::grid
