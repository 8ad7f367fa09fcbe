#pragma once

#include <QDockWidget>
#include <memory>

class QComboBox;
class QLabel;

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

private:
    QWidget* BuildEStops();
    QWidget* BuildConnection();
    QWidget* BuildFaults();
    QWidget* BuildLights();
    void RefreshPresence();

    std::shared_ptr<sim::SimulatedMachine> machine_;
    QLabel* presence_ = nullptr;
    QComboBox* faultAxis_ = nullptr;
    QComboBox* fault_ = nullptr;
    QComboBox* lightChannel_ = nullptr;
};

} // namespace velmora::app
