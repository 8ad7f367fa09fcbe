#pragma once

#include <QDockWidget>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;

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

private:
    QWidget* BuildEStops();
    QWidget* BuildConnection();
    QWidget* BuildFaults();
    QWidget* BuildLights();

    std::shared_ptr<sim::SimulatedMachine> machine_;
    QLabel* presence_ = nullptr;
    QLabel* upgradeFailure_ = nullptr;
    QPushButton* failUpgrade_ = nullptr;
    QComboBox* faultAxis_ = nullptr;
    QComboBox* fault_ = nullptr;
    QComboBox* lightChannel_ = nullptr;
};

} // namespace velmora::app
