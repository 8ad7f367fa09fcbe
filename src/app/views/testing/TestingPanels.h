#pragma once

#include <QWidget>
#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora::machine {
class EStopIndicators;
struct TestingScreen;
struct UsbLogIndicator;
} // namespace velmora::machine

namespace velmora::app {

class IconLabel;

// The Testing view's indicator groups: ESTOP, Pendant, PI-200, Sensors, thermometers and USB
// log. They draw the presenter's screen and report the user's clicks.
class TestingPanels : public QWidget {
    Q_OBJECT
public:
    explicit TestingPanels(QWidget* parent = nullptr);

    void Show(const machine::TestingScreen& screen, const machine::EStopIndicators& estop);
    // The USB log switch: its state, and whether it can be switched (why not, when not).
    void ShowUsbLog(const machine::UsbLogIndicator& indicator, bool enabled, const QString& why);

signals:
    void ProbeSignalClicked(int which, bool checked); // 0 PDAMP, 1 PPOFF, 2 STOP
    void TripModeSelected(int index);
    void EStopDoubleClicked();
    void OnScreenJoystickClicked();
    void UsbLogDoubleClicked();
    // 0 "Sync Settings...", 1 "Apply Sync Settings", 2 "Disable Sync".
    void SyncButtonClicked(int which);
    void TriggerCountDoubleClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QGroupBox* BuildSensors();
    QGroupBox* BuildProbe();
    QGroupBox* BuildThermometers();
    QGroupBox* BuildPendant();
    QGroupBox* BuildEStop();
    QGroupBox* BuildUsbLog();
    void ShowEStop(const machine::EStopIndicators& estop);

    QLabel* triggerCount_ = nullptr;
    QLabel* triggerSource_ = nullptr;
    QLabel* triggerPosition_ = nullptr;
    QLabel* triggerTime_ = nullptr;
    std::array<QPushButton*, 3> syncButtons_{};

    IconLabel* probeLink_ = nullptr;
    std::array<QCheckBox*, 3> probeChecks_{};
    std::array<IconLabel*, 6> probeIcons_{}; // PDAMP, PPOFF, STOP, SYNC, HALT, ERROR
    QComboBox* tripMode_ = nullptr;

    std::array<QLineEdit*, 4> temperatures_{};

    QLabel* joystickMode_ = nullptr;
    IconLabel* joystickIcon_ = nullptr;
    std::array<QLabel*, 3> joystick_{};
    std::array<IconLabel*, 8> buttons_{};
    QPushButton* onScreenJoystick_ = nullptr;

    std::array<IconLabel*, 3> estopIcons_{}; // pendant, chassis, software
    std::array<QLabel*, 3> estopLines_{};

    IconLabel* usbLog_ = nullptr;
    QLabel* usbLogLabel_ = nullptr;
};

} // namespace velmora::app
