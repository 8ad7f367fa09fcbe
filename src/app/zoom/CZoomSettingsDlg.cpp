/*
 * Shows the zoom parameters in a grid and keeps form_ in step with it. The constructor fills the
 * grid, locks it when form_ does not allow editing, and sizes the window to fit. A finished cell
 * edit in an editable row comes back through EditEnded, which marks the cell and hands the reread
 * grid to form_, where the caller finds the values and changed rows.
 */
#include "app/zoom/CZoomSettingsDlg.h"

#include "app/grid/GridView.h"
#include "app/grid/ZoomSettingsGrid.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::app {

CZoomSettingsDlg::CZoomSettingsDlg(const records::ZoomParams& values, bool engineeringAccess,
                                   QWidget* parent)
    : QDialog(parent), form_(values, engineeringAccess),
      table_(grid::NewZoomSettingsGrid(this).release()), view_(new grid::GridView(table_, this)) {
    setObjectName(QStringLiteral("CZoomSettingsDlg"));
    setWindowTitle(QStringLiteral("Zoom Settings"));
    setSizeGripEnabled(true);
    grid::ShowZoomValues(*table_, values);
    table_->SetEnabled(form_.Editable());
    view_->setObjectName(QStringLiteral("grid1201"));
    view_->resizeColumnsToContents();
    view_->resizeRowsToContents();
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Connected after the grid is filled, so the filling cannot reach EditEnded as if the user had
    // typed it.
    connect(table_, &grid::GridTable::EditEnded, this, &CZoomSettingsDlg::EditEnded);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Enter commits a cell edit; it must not close the dialog as well.
    for (QAbstractButton* button : buttons->buttons()) {
        if (auto* push = qobject_cast<QPushButton*>(button)) {
            push->setAutoDefault(false);
        }
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_, 1);
    layout->addWidget(buttons);
    // The whole grid without scrolling where the screen allows it.
    const int width = view_->verticalHeader()->width() + view_->horizontalHeader()->length() +
                      view_->frameWidth() * 2 + layout->contentsMargins().left() +
                      layout->contentsMargins().right();
    // The header lengths are the summed row and column sizes, so they are right only after the
    // resizing to contents above.
    const int height = view_->horizontalHeader()->height() + view_->verticalHeader()->length() +
                       view_->frameWidth() * 2 + buttons->sizeHint().height() + 40;
    resize(width + 4, height);
}

void CZoomSettingsDlg::EditEnded(int row, int column) {
    // Grid rows run one ahead of the form's index: row 3 is index 2. Row 0 would wrap round to a
    // huge index, so the row test has to stand before RowEditable.
    const auto index = static_cast<std::size_t>(row - 1);
    if (row < 1 || !form_.RowEditable(index)) {
        return;
    }
    grid::MarkZoomEdited(*table_, row, column);
    form_.EditEnded(index, grid::ReadZoomValues(*table_));
}

} // namespace velmora::app
