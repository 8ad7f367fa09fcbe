/*
 * Shows a GridTable in a table view, with colours and with Enter as an edit key. The view reads
 * through ColourProxy, which leaves positions as they are and answers Qt's brush roles from the
 * table's RGB roles. The view's own methods speak grid coordinates and shift them by one to reach
 * the model.
 */
#include "app/grid/GridView.h"

#include <QColor>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>

namespace velmora::grid {
namespace {

// Turns the table's RGB roles into the brushes the view and its headers paint with.
class ColourProxy : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        return Brushed(role, [&](int r) { return QIdentityProxyModel::data(index, r); });
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        return Brushed(role,
                       [&](int r) { return sourceModel()->headerData(section, orientation, r); });
    }

private:
    // Shared by items and headers; read fetches one role from either. A brush role is swapped for
    // its RGB role, and a missing value stays empty so that the default colour is used.
    template <class Read> static QVariant Brushed(int role, Read read) {
        if (role == Qt::BackgroundRole || role == Qt::ForegroundRole) {
            const int rgbRole = role == Qt::BackgroundRole ? GridTable::kBackgroundRgbRole
                                                           : GridTable::kForegroundRgbRole;
            const QVariant rgb = read(rgbRole);
            return rgb.isValid() ? QVariant(QColor::fromRgb(rgb.toUInt())) : QVariant();
        }
        return read(role);
    }
};

} // namespace

GridView::GridView(GridTable* table, QWidget* parent) : QTableView(parent) {
    auto* proxy = new ColourProxy(this);
    // The table is not made a child of the view or the proxy, so it must be kept alive elsewhere.
    proxy->setSourceModel(table);
    setModel(proxy);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setWordWrap(true);
    setCornerButtonEnabled(false);
    // A click on a header would otherwise select in its row or column.
    horizontalHeader()->setSectionsClickable(false);
    verticalHeader()->setSectionsClickable(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

QModelIndex GridView::ViewIndex(int row, int column) const {
    // Taken from the proxy: a view accepts only indexes of the model set on it, not those of
    // GridTable::IndexOf. Fixed cells give an invalid index.
    return model()->index(row - 1, column - 1);
}

std::optional<GridPosition> GridView::SelectedCell() const {
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (selected.isEmpty()) {
        return std::nullopt;
    }
    // Single selection leaves at most one entry, so the first is the selected one.
    return GridPosition{selected.front().row() + 1, selected.front().column() + 1};
}

void GridView::SelectCell(int row, int column) {
    setCurrentIndex(ViewIndex(row, column));
}

// Enter starts an edit of the current cell (while editing, the editor takes Enter to commit).
void GridView::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The flags come from GridTable through the proxy, so on a disabled grid or a fixed text Enter
    // falls through to QTableView.
    if (enter && state() != QAbstractItemView::EditingState && currentIndex().isValid() &&
        (model()->flags(currentIndex()) & Qt::ItemIsEditable)) {
        edit(currentIndex());
        return;
    }
    QTableView::keyPressEvent(event);
}

} // namespace velmora::grid
