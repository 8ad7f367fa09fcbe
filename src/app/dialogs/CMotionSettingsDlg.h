#pragma once

#include "app/grid/GridTable.h"
#include "machine/motiongrid/MotionSettingsForm.h"

#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QScrollArea;

namespace velmora::grid {
class GridView;
}

namespace velmora::app {

// "Motion Control Settings": every define, tuning and accessory parameter in a grid with a
// column per axis and the baseline of one axis, and the swap-direction boxes of each axis. The
// widget binds the grid and the boxes to a machine::MotionSettingsForm; what OK writes is the
// caller's (machine::ApplyMotionSettings with Form()).
class CMotionSettingsDlg : public QDialog {
    Q_OBJECT
public:
    // unlock runs the engineering password prompt (Ctrl+Alt+P in the dialog) and says whether
    // access is granted afterwards.
    CMotionSettingsDlg(machine::MotionSettingsForm form, std::function<bool()> unlock,
                       QWidget* parent = nullptr);
    ~CMotionSettingsDlg() override;

    const machine::MotionSettingsForm& Form() const { return form_; }
    grid::GridTable& Table() const { return *table_; }
    grid::GridView* View() const { return view_; }
    // The box of a control id, 3417 to 3425 (X linear, rotary, motor, then Y, then Z).
    QCheckBox* Box(int id) const;

    // OK: the boxes are stored into the form before the dialog closes.
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* BuildBoxes();
    void FitGridToRows();
    void ApplyEnabling();
    void SelectBaselineFromSelection();

    machine::MotionSettingsForm form_;
    std::function<bool()> unlock_;
    std::unique_ptr<grid::GridTable> table_;
    grid::GridView* view_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    std::array<std::array<QCheckBox*, 3>, 3> boxes_{};
};

} // namespace velmora::app
