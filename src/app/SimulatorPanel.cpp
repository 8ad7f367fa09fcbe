#include "app/SimulatorPanel.h"

#include "sim/SimulatedMachine.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <array>

namespace velmora::app {

namespace {

QPushButton* Button(QWidget* parent, const QString& text, const QString& name) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// The module a plugged-in light reports: a ringlight of the current generation.
records::LightModuleReply Ringlight() {
    records::LightModuleReply module;
    module.present = true;
    module.lightModel = 0x21030003; // unique id 0x2103, variant 0, ringlight class
    module.lightPca = 0x00012345;
    module.channelCount = 8;
    module.lowestValue = 0;
    module.highestValue = 4095;
    module.version = {1, 4, 12, 0x3a};
    return module;
}

} // namespace

SimulatorPanel::SimulatorPanel(std::shared_ptr<sim::SimulatedMachine> machine, QWidget* parent)
    : QDockWidget(QStringLiteral("Simulator"), parent), machine_(std::move(machine)) {
    setObjectName(QStringLiteral("SimulatorPanel"));
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->addWidget(BuildConnection());
    layout->addWidget(BuildEStops());
    layout->addWidget(BuildFaults());
    layout->addWidget(BuildLights());
    layout->addStretch(1);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The panel scrolls up and down only: it is as wide as its widest row, with room for the
    // vertical scroll bar.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumWidth(body->minimumSizeHint().width() +
                            scroll->verticalScrollBar()->sizeHint().width());
    setWidget(scroll);
    // The machine can also leave the bus by itself (a restart after an upgrade).
    auto* presenceTimer = new QTimer(this);
    connect(presenceTimer, &QTimer::timeout, this, &SimulatorPanel::RefreshPresence);
    presenceTimer->start(250);
    RefreshPresence();
}

QWidget* SimulatorPanel::BuildConnection() {
    auto* group = new QGroupBox(QStringLiteral("Controller"), this);
    presence_ = new QLabel(group);
    auto* unplugButton = Button(group, QStringLiteral("Unplug"), QStringLiteral("simUnplug"));
    auto* replugButton = Button(group, QStringLiteral("Replug"), QStringLiteral("simReplug"));
    auto* restart = Button(group, QStringLiteral("Restart"), QStringLiteral("simRestart"));
    connect(unplugButton, &QPushButton::clicked, this, &SimulatorPanel::Unplug);
    connect(replugButton, &QPushButton::clicked, this, &SimulatorPanel::Replug);
    connect(restart, &QPushButton::clicked, this, [this] { machine_->Restart(); });
    auto* grid = new QGridLayout(group);
    grid->addWidget(presence_, 0, 0, 1, 3);
    grid->addWidget(unplugButton, 1, 0);
    grid->addWidget(replugButton, 1, 1);
    grid->addWidget(restart, 1, 2);
    return group;
}

QWidget* SimulatorPanel::BuildEStops() {
    auto* group = new QGroupBox(QStringLiteral("Emergency stops"), this);
    auto* grid = new QGridLayout(group);
    const std::array<std::pair<const char*, sim::EStopCircuit>, 3> circuits = {{
        {"Pendant", sim::EStopCircuit::Pendant},
        {"Chassis", sim::EStopCircuit::Chassis},
        {"Software", sim::EStopCircuit::Software},
    }};
    int row = 0;
    for (const auto& [name, circuit] : circuits) {
        const QString text = QLatin1String(name);
        auto* press = Button(group, QStringLiteral("Press"), QStringLiteral("simPress") + text);
        auto* release =
            Button(group, QStringLiteral("Release"), QStringLiteral("simRelease") + text);
        connect(press, &QPushButton::clicked, this, [this, c = circuit] {
            machine_->WithController(
                [c](sim::Controller& controller) { controller.PressEStop(c); });
        });
        connect(release, &QPushButton::clicked, this, [this, c = circuit] {
            machine_->WithController(
                [c](sim::Controller& controller) { controller.ReleaseEStop(c); });
        });
        grid->addWidget(new QLabel(text, group), row, 0);
        grid->addWidget(press, row, 1);
        grid->addWidget(release, row, 2);
        ++row;
    }
    return group;
}

QWidget* SimulatorPanel::BuildFaults() {
    auto* group = new QGroupBox(QStringLiteral("Faults"), this);
    faultAxis_ = new QComboBox(group);
    faultAxis_->addItems({QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")});
    fault_ = new QComboBox(group);
    const std::array<std::pair<const char*, sim::AxisFault>, 6> faults = {{
        {"Following", sim::AxisFault::Following},
        {"Stall", sim::AxisFault::Stall},
        {"Encoder Error", sim::AxisFault::EncoderError},
        {"Runaway", sim::AxisFault::Runaway},
        {"OverCurrent", sim::AxisFault::Overcurrent},
        {"Synchronization", sim::AxisFault::Synchronization},
    }};
    for (const auto& [name, fault] : faults) {
        fault_->addItem(QLatin1String(name), static_cast<int>(fault));
    }
    auto* raise = Button(group, QStringLiteral("Fault axis"), QStringLiteral("simFaultAxis"));
    connect(raise, &QPushButton::clicked, this, [this] {
        const auto axis = static_cast<std::size_t>(faultAxis_->currentIndex());
        const auto fault = static_cast<sim::AxisFault>(fault_->currentData().toInt());
        machine_->WithController(
            [axis, fault](sim::Controller& controller) { controller.FaultAxis(axis, fault); });
    });
    failUpgrade_ =
        Button(group, QStringLiteral("Fail next upgrade"), QStringLiteral("simFailUpgrade"));
    upgradeFailure_ = new QLabel(group);
    upgradeFailure_->setObjectName(QStringLiteral("simUpgradeFailure"));
    upgradeFailure_->setWordWrap(true);
    connect(failUpgrade_, &QPushButton::clicked, this, [this] {
        machine_->WithController([](sim::Controller& controller) { controller.FailNextUpgrade(); });
        RefreshPresence();
    });
    auto* grid = new QGridLayout(group);
    grid->addWidget(faultAxis_, 0, 0);
    grid->addWidget(fault_, 0, 1);
    grid->addWidget(raise, 0, 2);
    grid->addWidget(failUpgrade_, 1, 0, 1, 3);
    grid->addWidget(upgradeFailure_, 2, 0, 1, 3);
    return group;
}

QWidget* SimulatorPanel::BuildLights() {
    auto* group = new QGroupBox(QStringLiteral("Lights"), this);
    lightChannel_ = new QComboBox(group);
    for (int channel = 0; channel < 4; ++channel) {
        lightChannel_->addItem(QStringLiteral("SPI channel %1").arg(channel));
    }
    auto* plug = Button(group, QStringLiteral("Plug in"), QStringLiteral("simLightIn"));
    auto* unplugLight = Button(group, QStringLiteral("Unplug"), QStringLiteral("simLightOut"));
    connect(plug, &QPushButton::clicked, this, [this] {
        const auto channel = static_cast<std::size_t>(lightChannel_->currentIndex());
        machine_->WithController([channel](sim::Controller& controller) {
            controller.PlugInLight(channel, Ringlight());
        });
    });
    connect(unplugLight, &QPushButton::clicked, this, [this] {
        const auto channel = static_cast<std::size_t>(lightChannel_->currentIndex());
        machine_->WithController(
            [channel](sim::Controller& controller) { controller.UnplugLight(channel); });
    });
    auto* grid = new QGridLayout(group);
    grid->addWidget(lightChannel_, 0, 0);
    grid->addWidget(plug, 0, 1);
    grid->addWidget(unplugLight, 0, 2);
    return group;
}

void SimulatorPanel::Unplug() {
    machine_->Unplug();
    RefreshPresence();
}

void SimulatorPanel::Replug() {
    machine_->Replug();
    RefreshPresence();
}

void SimulatorPanel::RefreshPresence() {
    presence_->setText(machine_->IsPresent(link::ExchangeDevice::Controller)
                           ? QStringLiteral("Plugged in")
                           : QStringLiteral("Unplugged"));
    const bool armed = machine_->WithController(
        [](sim::Controller& controller) { return controller.UpgradeFailureArmed(); });
    upgradeFailure_->setText(armed ? QStringLiteral("Armed: the next upgrade fails.") : QString());
    upgradeFailure_->setVisible(armed);
    failUpgrade_->setEnabled(!armed);
}

} // namespace velmora::app
