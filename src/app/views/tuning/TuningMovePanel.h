#pragma once

#include "machine/testing/MoveSettings.h"

#include <QWidget>
#include <array>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace velmora::app {

// The Tuning view's single-axis move panel: the selected axis's motion inputs and its Set, Go,
// Cycle and Stop buttons. It only shows fields and tells which button was pressed.
class TuningMovePanel : public QWidget {
    Q_OBJECT
public:
    explicit TuningMovePanel(QWidget* parent = nullptr);

    // The fields as the user left them, and the entry of the shared settings to show.
    machine::AxisMoveForm Form() const;
    void Show(const machine::AxisMoveForm& form);
    void SetMotionEnabled(bool enabled, const QString& why);

signals:
    void ControlModeActivated();
    void ProfileActivated();
    // index: machine::kPosition1 or kPosition2.
    void SetClicked(int index);
    void GoClicked(int index);
    void CycleClicked();
    void StopClicked();

private:
    QComboBox* controlMode_ = nullptr;
    QComboBox* profile_ = nullptr;
    std::array<QLineEdit*, 2> position_{};
    QLineEdit* velocity_ = nullptr;
    QLineEdit* acceleration_ = nullptr;
    QLineEdit* jerk_ = nullptr;
    std::array<QPushButton*, 6> buttons_{}; // Set 1, Set 2, Go 1, Go 2, Cycle 1-2, Stop
};

} // namespace velmora::app
