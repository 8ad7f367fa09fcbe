/*
 * Declares a thin view that owns its presenter by value and points to three child widgets, which
 * Draw brings in line with it.
 */
#pragma once

#include "machine/estop/UnsafeModePresenter.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace velmora::app {

// Turns off the following-error and synchronization-error faults until the machine restarts.
class CUnsafeModeDlg : public QDialog {
    Q_OBJECT
public:
    CUnsafeModeDlg(machine::CommandPort& port, config::ParameterStore& store,
                   QWidget* parent = nullptr);

    QPushButton* FollowingButton() const { return following_; }
    QPushButton* SynchronizationButton() const { return synchronization_; }
    QString FailureText() const;

private:
    void Draw();

    machine::UnsafeModePresenter presenter_;
    // Children of the dialog, so Qt deletes them with it; the pointers stay valid for the dialog's
    // lifetime.
    QPushButton* following_;
    QPushButton* synchronization_;
    QLabel* failure_;
};

} // namespace velmora::app
