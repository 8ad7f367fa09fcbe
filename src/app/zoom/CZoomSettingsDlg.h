#pragma once

#include "machine/zoom/ZoomSettingsForm.h"

#include <QDialog>

namespace velmora::grid {
class GridTable;
class GridView;
} // namespace velmora::grid

namespace velmora::app {

// "Zoom Settings": the seventeen zoom-motor parameters in the settings grid. After OK the caller
// takes Values() and ChangedRows(); the grid can be edited only with engineering access.
class CZoomSettingsDlg : public QDialog {
    Q_OBJECT
public:
    CZoomSettingsDlg(const records::ZoomParams& values, bool engineeringAccess,
                     QWidget* parent = nullptr);

    const records::ZoomParams& Values() const { return form_.Values(); }
    std::uint32_t ChangedRows() const { return form_.ChangedRows(); }
    grid::GridTable& Table() const { return *table_; }
    grid::GridView* View() const { return view_; }

private:
    void EditEnded(int row, int column);

    machine::ZoomSettingsForm form_;
    grid::GridTable* table_; // owned by the dialog, as the view is
    grid::GridView* view_;
};

} // namespace velmora::app
