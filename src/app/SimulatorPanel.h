#pragma once

#include <QDockWidget>
#include <array>
#include <memory>

class QCheckBox;
class QDoubleSpinBox;
class QSpinBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

namespace velmora::sim {
class SimulatedMachine;
}

namespace velmora::app {

// The Simulator panel, shown only on the simulated controller: it drives the machine through
// its control API, so everything it does reaches the tool the way a real machine's events do.
class SimulatorPanel : public QDockWidget {
    Q_OBJECT
public:
    SimulatorPanel(std::shared_ptr<sim::SimulatedMachine> machine, QWidget* parent = nullptr);

    void Unplug();
    void Replug();
    // What the panel shows of the machine: presence and whether an upgrade failure is armed. A
    // timer calls it too, since the machine changes by itself (a restart, an install).
    void RefreshPresence();
    // The probe-interface bits and the joystick mode as the machine reports them: the tool
    // switches STOP, PPOFF and PDAMP, and a touch sets SYNC and HALT.
    void RefreshSignals();

private:
    QWidget* BuildEStops();
    QWidget* BuildConnection();
    QWidget* BuildFaults();
    QWidget* BuildMechanics();
    QWidget* BuildLights();
    QWidget* BuildPendant();
    QWidget* BuildProbe();
    void SendJoystick();
    // The selected axis's plant factors as the machine has them.
    void ShowPlant();

    std::shared_ptr<sim::SimulatedMachine> machine_;
    QLabel* presence_ = nullptr;
    QLabel* upgradeFailure_ = nullptr;
    QPushButton* failUpgrade_ = nullptr;
    QComboBox* faultAxis_ = nullptr;
    QComboBox* fault_ = nullptr;
    QComboBox* plantAxis_ = nullptr;
    std::array<QDoubleSpinBox*, 4> plantFactors_{}; // mass, stiffness, friction, damping
    QSpinBox* plantSeed_ = nullptr;
    QLabel* plantAnswer_ = nullptr;
    QComboBox* lightChannel_ = nullptr;
    QCheckBox* pendantValid_ = nullptr;
    QComboBox* joystickMode_ = nullptr;
    std::array<QSlider*, 3> joystick_{};
    std::array<QLabel*, 3> joystickValue_{};
    QCheckBox* probeConnected_ = nullptr;
    std::array<QCheckBox*, 5> probeBits_{}; // bits 0 to 4 of the probe-interface word
};

} // namespace velmora::app
