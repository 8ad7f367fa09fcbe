#pragma once

#include "machine/testing/AxisIndicators.h"
#include "machine/testing/MoveSettings.h"

#include <QWidget>
#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora::machine {
class AxisMotion;
}

namespace velmora::app {

class IconLabel;

// The four test-move panels of the Testing view (X-Axis, Y-Axis, Z-Axis, XYZ-Grouped) and the
// axes' state indicators. Every button hands the fields as typed to the shared axis motion,
// which decides what to send; the panels only show what it keeps.
class MovePanels : public QWidget {
    Q_OBJECT
public:
    MovePanels(machine::AxisMotion& motion, QWidget* parent = nullptr);

    // Shows the settings in the fields and the cycle counts in the counter label.
    void ShowSettings();
    // The cycle counts alone, when they changed: the cycle step counts between two settings.
    void ShowCounts();
    void ShowAxisRows(const std::array<machine::AxisIndicatorRow, 3>& rows);
    void SetMotionEnabled(bool enabled, const QString& why);
    // The fields as the user left them.
    machine::MoveForm Form() const;

signals:
    // A double-click on an axis's fault icon: clear the faults.
    void FaultIconDoubleClicked();
    // The counter file or the daily log could not be written, or the user typed no number.
    void MotionMessage(const QString& text);

private:
    struct AxisControls {
        QGroupBox* group = nullptr;
        QComboBox* controlMode = nullptr;
        QComboBox* profile = nullptr;
        std::array<QLineEdit*, 2> position{};
        QLineEdit* velocity = nullptr;
        QLineEdit* acceleration = nullptr;
        QLineEdit* jerk = nullptr;
        std::array<QPushButton*, 6> buttons{}; // Set 1, Set 2, Go 1, Go 2, Cycle 1-2, Stop
        std::array<IconLabel*, 3> icons{};     // motion, fault, limit
        std::array<QLabel*, 3> labels{};
    };

    QGroupBox* BuildAxis(int axis);
    QGroupBox* BuildGroup();
    QWidget* BuildButtons(QWidget* parent, int axis, const std::array<int, 6>& ids,
                          std::array<QPushButton*, 6>& buttons);
    // Runs one handler of the motion with the fields as typed, then shows what it decided.
    template <typename Handler> void Act(Handler handler);
    void ClearCountsAsked();

    machine::AxisMotion& motion_;
    std::array<AxisControls, 3> axes_;
    QGroupBox* group_ = nullptr;
    std::array<QCheckBox*, 3> enable_{};
    QCheckBox* synchronized_ = nullptr;
    QCheckBox* logCycleCount_ = nullptr;
    QLabel* counter_ = nullptr;
    std::array<QPushButton*, 6> groupButtons_{};
};

} // namespace velmora::app
