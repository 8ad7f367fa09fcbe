#pragma once

// The cells of a settings grid and the table model a view shows them through. Rows and columns
// are counted as the grid counts them: row 0 is the fixed header row and column 0 the fixed
// label column; the model presents them as its header sections and the other cells as its
// items. Colours travel in the RGB roles below; the view turns them into brushes.

#include "app/grid/GridCell.h"

#include <QAbstractTableModel>
#include <optional>
#include <vector>

namespace velmora::grid {

class GridTable : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kBackgroundRgbRole = Qt::UserRole + 1;
    static constexpr int kForegroundRgbRole = Qt::UserRole + 2;

    // rows and columns include the fixed header row and label column (both at least 1).
    GridTable(int rows, int columns, QObject* parent = nullptr);

    int Rows() const { return rows_; }
    int Columns() const { return columns_; }

    // Cells outside the grid read as an empty white cell; writes to them are ignored.
    const GridCell& Cell(int row, int column) const;
    QString Text(int row, int column) const { return Cell(row, column).text; }
    void SetText(int row, int column, const QString& text);
    void SetColours(int row, int column, std::uint32_t background, std::uint32_t foreground);
    void SetEditable(int row, int column, bool editable);

    // A disabled grid shows its cells but edits none of them.
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    // Centred text in every cell (word wrapping is the view's).
    void SetCentred(bool centred) { centred_ = centred; }

    // Grid coordinates of a model item, and the item of a cell below and right of the fixed ones.
    static int GridRow(const QModelIndex& index) { return index.row() + 1; }
    static int GridColumn(const QModelIndex& index) { return index.column() + 1; }
    QModelIndex IndexOf(int row, int column) const { return index(row - 1, column - 1); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // An in-place edit ending with a commit: the text is taken and EditEnded follows.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    void EditEnded(int row, int column);

private:
    std::optional<std::size_t> Slot(int row, int column) const;
    GridCell* At(int row, int column);
    QVariant CellData(const GridCell& cell, int role) const;
    void CellChanged(int row, int column);

    int rows_;
    int columns_;
    std::vector<GridCell> cells_;
    bool enabled_ = true;
    bool centred_ = false;
};

} // namespace velmora::grid
