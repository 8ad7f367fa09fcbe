/*
 * Keeps the cells of a grid in one vector, row after row, and serves them as a Qt table model. The
 * setters find their cell through At and then call CellChanged, which picks the signal for a
 * header or an item. Model rows and columns are one less than the grid's, because the fixed row
 * and column are headers there. An edit in a view enters through setData, is stored by SetText and
 * is then announced by EditEnded.
 */
#include "app/grid/GridTable.h"

#include <algorithm>

namespace velmora::grid {

// cells_ is sized from the corrected rows_ and columns_, which are declared before it and so are
// set first. A request for 0 by 5 gives 1 by 5: five header cells and no items.
GridTable::GridTable(int rows, int columns, QObject* parent)
    : QAbstractTableModel(parent), rows_(std::max(rows, 1)), columns_(std::max(columns, 1)),
      cells_(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_)) {}

std::optional<std::size_t> GridTable::Slot(int row, int column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_) {
        return std::nullopt;
    }
    // With 4 columns, row 2 and column 3 are slot 2 * 4 + 3 = 11.
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
           static_cast<std::size_t>(column);
}

GridCell* GridTable::At(int row, int column) {
    const auto slot = Slot(row, column);
    return slot ? &cells_[*slot] : nullptr;
}

const GridCell& GridTable::Cell(int row, int column) const {
    // Static, so that the returned reference stays valid after the call.
    static const GridCell kOutside;
    const auto slot = Slot(row, column);
    return slot ? cells_[*slot] : kOutside;
}

void GridTable::SetText(int row, int column, const QString& text) {
    if (GridCell* cell = At(row, column)) {
        cell->text = text;
        CellChanged(row, column);
    }
}

void GridTable::SetColours(int row, int column, std::uint32_t background,
                           std::uint32_t foreground) {
    if (GridCell* cell = At(row, column)) {
        cell->background = background;
        cell->foreground = foreground;
        CellChanged(row, column);
    }
}

void GridTable::SetEditable(int row, int column, bool editable) {
    if (GridCell* cell = At(row, column)) {
        cell->editable = editable;
        CellChanged(row, column);
    }
}

void GridTable::SetEnabled(bool enabled) {
    enabled_ = enabled;
    // A grid of only fixed cells has no items to report. With 5 rows the last model row is 3,
    // hence the 2.
    if (rows_ > 1 && columns_ > 1) {
        emit dataChanged(index(0, 0), index(rows_ - 2, columns_ - 2));
    }
}

// The corner cell at 0, 0 belongs to no section and no item, so a change to it emits nothing. The
// last branch is reached only with both coordinates above 0.
void GridTable::CellChanged(int row, int column) {
    if (row == 0 && column > 0) {
        emit headerDataChanged(Qt::Horizontal, column - 1, column - 1);
    } else if (column == 0 && row > 0) {
        emit headerDataChanged(Qt::Vertical, row - 1, row - 1);
    } else if (row > 0) {
        const QModelIndex item = IndexOf(row, column);
        emit dataChanged(item, item);
    }
}

int GridTable::rowCount(const QModelIndex& parent) const {
    // Items of a table have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : rows_ - 1;
}

int GridTable::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns_ - 1;
}

QVariant GridTable::CellData(const GridCell& cell, int role) const {
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return cell.text;
    case kBackgroundRgbRole:
        return cell.background;
    case kForegroundRgbRole:
        return cell.foreground;
    case Qt::TextAlignmentRole:
        return centred_ ? QVariant(Qt::AlignCenter) : QVariant();
    default:
        return {};
    }
}

QVariant GridTable::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) {
        return {};
    }
    return CellData(Cell(GridRow(index), GridColumn(index)), role);
}

QVariant GridTable::headerData(int section, Qt::Orientation orientation, int role) const {
    const bool across = orientation == Qt::Horizontal;
    return CellData(Cell(across ? 0 : section + 1, across ? section + 1 : 0), role);
}

Qt::ItemFlags GridTable::flags(const QModelIndex& index) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (enabled_ && Cell(GridRow(index), GridColumn(index)).editable) {
        flags |= Qt::ItemIsEditable;
    }
    return flags;
}

bool GridTable::setData(const QModelIndex& index, const QVariant& value, int role) {
    // flags() also turns away invalid indexes, cells not marked editable and a disabled grid.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) {
        return false;
    }
    const int row = GridRow(index);
    const int column = GridColumn(index);
    // Stored before the signal, so a listener reads the new text. EditEnded follows even when the
    // text is the same as before.
    SetText(row, column, value.toString());
    emit EditEnded(row, column);
    return true;
}

} // namespace velmora::grid
