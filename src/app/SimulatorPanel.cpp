/*
 * Builds a dock of controls that act on a simulated controller by hand: unplugging it, pressing
 * stops, raising faults, changing the mechanics and moving the pendant and probe inputs. User
 * actions go down to the shared machine, mostly as small lambdas passed to WithController, while
 * plant changes go as text through RunControlCommand. State comes back by polling: a timer rereads
 * presence, upgrade arming, probe bits and pendant mode, so changes made elsewhere show up as
 * well. The Build methods create the widgets and store the pointers that the Refresh methods,
 * ShowPlant and SendJoystick dereference, so they have to run first.
 */
#include "app/SimulatorPanel.h"

#include "sim/ControlCommands.h"
#include "sim/PlantDraw.h"
#include "sim/SimulatedMachine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <array>

namespace velmora::app {

namespace {

// The parent owns the button, so callers don't delete it. The object name makes it findable from
// outside the panel. With auto-default off, pressing Return in another field does not trigger the
// button if the panel ever sits inside a dialog.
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

// The machine pointer is moved into the member, so the body and the Build methods go through
// machine_; the parameter is empty by then. The panel shares ownership, which keeps the machine
// alive for as long as the lambdas connected here can run.
SimulatorPanel::SimulatorPanel(std::shared_ptr<sim::SimulatedMachine> machine, QWidget* parent)
    : QDockWidget(QStringLiteral("Simulator"), parent), machine_(std::move(machine)) {
    // QMainWindow identifies docks by object name when it saves and restores its layout, so
    // changing this name loses a stored position.
    setObjectName(QStringLiteral("SimulatorPanel"));
    // The closable flag is left out, so the dock has no close button; it can still be moved and
    // floated.
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->addWidget(BuildConnection());
    layout->addWidget(BuildEStops());
    layout->addWidget(BuildFaults());
    layout->addWidget(BuildMechanics());
    layout->addWidget(BuildPendant());
    layout->addWidget(BuildProbe());
    layout->addWidget(BuildLights());
    // The stretch takes up spare height, which keeps the groups packed at the top of a tall dock.
    layout->addStretch(1);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The panel scrolls up and down only: it is as wide as its widest row, with room for the
    // vertical scroll bar.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // This is measured after all the groups are in the layout, since the hint of an empty body
    // would be too narrow. With the horizontal bar off, a narrower panel would cut off controls
    // with no way to scroll to them.
    scroll->setMinimumWidth(body->minimumSizeHint().width() +
                            scroll->verticalScrollBar()->sizeHint().width());
    setWidget(scroll);
    // The machine can also leave the bus by itself (a restart after an upgrade).
    auto* presenceTimer = new QTimer(this);
    // Both refreshes hang on one timer, so a change inside the machine appears within about a
    // quarter of a second.
    connect(presenceTimer, &QTimer::timeout, this, &SimulatorPanel::RefreshPresence);
    connect(presenceTimer, &QTimer::timeout, this, &SimulatorPanel::RefreshSignals);
    presenceTimer->start(250);
    // The first refresh is made by hand so the labels and check boxes are right before the first
    // timer tick. Both calls need the widgets of every group they touch, so they stay after the
    // Build calls.
    RefreshPresence();
    RefreshSignals();
}

QWidget* SimulatorPanel::BuildConnection() {
    auto* group = new QGroupBox(QStringLiteral("Controller"), this);
    presence_ = new QLabel(group);
    auto* unplugButton = Button(group, QStringLiteral("Unplug"), QStringLiteral("simUnplug"));
    auto* replugButton = Button(group, QStringLiteral("Replug"), QStringLiteral("simReplug"));
    auto* restart = Button(group, QStringLiteral("Restart"), QStringLiteral("simRestart"));
    connect(unplugButton, &QPushButton::clicked, this, &SimulatorPanel::Unplug);
    connect(replugButton, &QPushButton::clicked, this, &SimulatorPanel::Replug);
    // Unlike Unplug and Replug, this does not refresh the label itself; the next timer tick shows
    // the new presence.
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
    // The visible name also forms the object names, so the Chassis row gets simPressChassis and
    // simReleaseChassis. Renaming a row therefore renames its buttons for anyone who looks them
    // up.
    for (const auto& [name, circuit] : circuits) {
        const QString text = QLatin1String(name);
        auto* press = Button(group, QStringLiteral("Press"), QStringLiteral("simPress") + text);
        auto* release =
            Button(group, QStringLiteral("Release"), QStringLiteral("simRelease") + text);
        // The circuit is copied into the lambda under a new name. A reference to the loop variable
        // would dangle by the time the button is clicked, and C++17 does not allow a structured
        // binding to be captured directly.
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
        // The enum value travels as item data, so the order and wording of the list can change
        // without raising the wrong fault.
        fault_->addItem(QLatin1String(name), static_cast<int>(fault));
    }
    auto* raise = Button(group, QStringLiteral("Fault axis"), QStringLiteral("simFaultAxis"));
    connect(raise, &QPushButton::clicked, this, [this] {
        // The axis has no item data: its list position is the axis number, X 0, Y 1 and Z 2, so
        // those items must keep their order.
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
        // Refreshing at once disables the button and shows the armed text without waiting for the
        // timer.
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

// The plant factors of an axis through the control API's plant command (its ranges and its
// answer), and every axis drawn from a seed as --plant-seed draws them.
QWidget* SimulatorPanel::BuildMechanics() {
    auto* group = new QGroupBox(QStringLiteral("Mechanics"), this);
    group->setToolTip(QStringLiteral(
        "Factors of the factory mechanics, 1 = as built (0.1 to 10): the moving mass, the drive's "
        "stiffness, the friction and the drive's damping. A seed draws every axis at random: mass "
        "0.5-3, stiffness 0.3-3, friction 0.3-3, damping 0.5-2."));
    plantAxis_ = new QComboBox(group);
    plantAxis_->setObjectName(QStringLiteral("simPlantAxis"));
    plantAxis_->addItems({QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")});
    auto* grid = new QGridLayout(group);
    grid->addWidget(plantAxis_, 0, 0);
    const std::array<const char*, 4> names = {"mass", "stiffness", "friction", "damping"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto* box = new QDoubleSpinBox(group);
        box->setObjectName(QStringLiteral("simPlant%1").arg(QLatin1String(names[i])));
        // The limits come from the simulator's own settable range, so the boxes and the plant
        // command agree on what can be entered.
        box->setRange(sim::kSettableFactor.low, sim::kSettableFactor.high);
        // A box holds two decimals, and Set sends what the boxes hold. A drawn factor of 1.2345
        // appears as 1.23, and pressing Set then sends 1.23.
        box->setDecimals(2);
        box->setSingleStep(0.1);
        // Two factors share a row below the selectors, each a label followed by its box. For
        // damping, i is 3: row 3 / 2 + 1 = 2, label in column 1 * 2 = 2 and box in column 3.
        const int row = static_cast<int>(i / 2) + 1;
        const int column = static_cast<int>(i % 2) * 2;
        grid->addWidget(new QLabel(QLatin1String(names[i]), group), row, column);
        grid->addWidget(box, row, column + 1);
        plantFactors_[i] = box;
    }
    auto* set = Button(group, QStringLiteral("Set"), QStringLiteral("simPlantSet"));
    // The array of names is captured by value because it is a local that is gone when the button
    // is clicked; the strings it points to are literals and stay valid.
    connect(set, &QPushButton::clicked, this, [this, names] {
        std::string line = "plant " + plantAxis_->currentText().toStdString();
        for (std::size_t i = 0; i < names.size(); ++i) {
            // QString::number writes a decimal point whatever the user's locale, and the g format
            // drops trailing zeros. With X chosen, a mass of 1.5 and the rest at 1, the line
            // becomes "plant X mass 1.5 stiffness 1 friction 1 damping 1".
            line += std::string(" ") + names[i] + " " +
                    QString::number(plantFactors_[i]->value(), 'g', 6).toStdString();
        }
        plantAnswer_->setText(
            QString::fromStdString(sim::RunControlCommand(*machine_, line).message));
        // Reading the factors back makes the boxes show what the controller now holds, even if the
        // command was refused.
        ShowPlant();
    });
    grid->addWidget(set, 0, 1);
    plantSeed_ = new QSpinBox(group);
    plantSeed_->setObjectName(QStringLiteral("simPlantSeed"));
    plantSeed_->setRange(0, 999999);
    auto* draw = Button(group, QStringLiteral("Draw all"), QStringLiteral("simPlantDraw"));
    connect(draw, &QPushButton::clicked, this, [this] {
        // The seed changes all axes, but the boxes show one, so the read-back below covers just
        // the selected axis; choosing another axis loads its factors.
        plantAnswer_->setText(QString::fromStdString(
            sim::RunControlCommand(*machine_, "plant seed " + std::to_string(plantSeed_->value()))
                .message));
        ShowPlant();
    });
    grid->addWidget(plantSeed_, 0, 2);
    grid->addWidget(draw, 0, 3);
    plantAnswer_ = new QLabel(group);
    plantAnswer_->setObjectName(QStringLiteral("simPlantAnswer"));
    plantAnswer_->setWordWrap(true);
    grid->addWidget(plantAnswer_, 3, 0, 1, 4);
    // Connected after the items are added and the boxes exist. Adding the first item moves the
    // index from -1 to 0, which would otherwise call ShowPlant while the box pointers are not yet
    // set.
    connect(plantAxis_, &QComboBox::currentIndexChanged, this, &SimulatorPanel::ShowPlant);
    ShowPlant();
    return group;
}

// Copies the selected axis's factors from the controller into the boxes. The boxes have no change
// handler, so filling them sends nothing back; edits the user has not sent with Set are
// overwritten.
void SimulatorPanel::ShowPlant() {
    const auto axis = static_cast<std::size_t>(plantAxis_->currentIndex());
    const sim::PlantFactors f =
        machine_->WithController([axis](sim::Controller& c) { return c.Plant(axis); });
    // The order must match the names in BuildMechanics, because value i goes into box i and Set
    // sends box i under name i.
    const std::array<double, 4> values = {f.mass, f.stiffness, f.friction, f.damping};
    for (std::size_t i = 0; i < values.size(); ++i) {
        plantFactors_[i]->setValue(values[i]);
    }
}

QWidget* SimulatorPanel::BuildLights() {
    auto* group = new QGroupBox(QStringLiteral("Lights"), this);
    lightChannel_ = new QComboBox(group);
    for (int channel = 0; channel < 4; ++channel) {
        // Channels are added in ascending order from 0, so the list index can be used directly as
        // the channel number by both buttons.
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

QWidget* SimulatorPanel::BuildPendant() {
    auto* group = new QGroupBox(QStringLiteral("Pendant"), this);
    auto* grid = new QGridLayout(group);
    pendantValid_ = new QCheckBox(QStringLiteral("Data valid"), group);
    pendantValid_->setObjectName(QStringLiteral("simPendantValid"));
    // Checked before the handler is connected, so building the panel does not send a pendant state
    // to the controller.
    pendantValid_->setChecked(true);
    connect(pendantValid_, &QCheckBox::toggled, this, [this](bool valid) {
        machine_->WithController(
            [valid](sim::Controller& controller) { controller.SetPendantConnected(valid); });
    });
    joystickMode_ = new QComboBox(group);
    joystickMode_->setObjectName(QStringLiteral("simJoystickMode"));
    joystickMode_->addItems(
        {QStringLiteral("Not connected"), QStringLiteral("Slow"), QStringLiteral("Rapid")});
    // The activated signal comes from a user's choice and not from setCurrentIndex, so the polling
    // in RefreshSignals cannot trigger it. The list index is cast straight to the mode, so the
    // items must stay in the order of the enum's values.
    connect(joystickMode_, &QComboBox::activated, this, [this](int index) {
        const auto mode = static_cast<link::JoystickMode>(index);
        machine_->WithController(
            [mode](sim::Controller& controller) { controller.SetJoystickMode(mode); });
    });
    grid->addWidget(pendantValid_, 0, 0, 1, 2);
    grid->addWidget(joystickMode_, 0, 2, 1, 2);

    // Buttons 1 to 8 stay down until clicked again, so several can be held at once.
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(2);
    for (int n = 1; n <= 8; ++n) {
        auto* b = Button(group, QString::number(n), QStringLiteral("simButton%1").arg(n));
        b->setCheckable(true);
        b->setToolTip(QStringLiteral("Pendant button %1: down while checked").arg(n));
        // The cap is measured from the font, so eight buttons fit in one row at different text
        // sizes.
        b->setMaximumWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("88")) * 2);
        // The toggled signal reports both going down and coming up, so one handler covers press
        // and release.
        connect(b, &QPushButton::toggled, this, [this, n](bool pressed) {
            machine_->WithController([n, pressed](sim::Controller& controller) {
                controller.SetPendantButton(n, pressed);
            });
        });
        buttons->addWidget(b);
    }
    grid->addLayout(buttons, 1, 0, 1, 4);

    static constexpr std::array<const char*, 3> kAxes{"X", "Y", "Z"};
    for (std::size_t i = 0; i < kAxes.size(); ++i) {
        const int row = 2 + static_cast<int>(i);
        auto* slider = new QSlider(Qt::Horizontal, group);
        slider->setObjectName(QStringLiteral("simJoystick") + QLatin1String(kAxes[i]));
        slider->setRange(0, 1023);
        // Set before the connection below. SendJoystick reads all three sliders, and at this point
        // the later entries of joystick_ have not been filled in.
        slider->setValue(512);
        auto* value = new QLabel(QStringLiteral("512"), group);
        // Room for four digits keeps the slider from changing width as the value goes from 0 to
        // 1023.
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("0000")));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        connect(slider, &QSlider::valueChanged, this, &SimulatorPanel::SendJoystick);
        joystick_[i] = slider;
        joystickValue_[i] = value;
        grid->addWidget(new QLabel(QLatin1String(kAxes[i]), group), row, 0);
        grid->addWidget(slider, row, 1, 1, 2);
        grid->addWidget(value, row, 3);
    }
    auto* centre = Button(group, QStringLiteral("Centre"), QStringLiteral("simJoystickCentre"));
    connect(centre, &QPushButton::clicked, this, [this] {
        // Each slider that moves sends the full set, so axes centre one after another. From 800,
        // 200, 512 the controller first gets 512, 200, 512 and then 512, 512, 512; the third
        // slider does not change and sends nothing.
        for (QSlider* slider : joystick_) {
            slider->setValue(512);
        }
    });
    grid->addWidget(centre, 5, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    return group;
}

// Any slider movement sends all three axes together, because SetJoystick takes the complete set.
// The slider range of 0 to 1023 fits the 16-bit type, so the cast loses nothing.
void SimulatorPanel::SendJoystick() {
    std::array<std::uint16_t, 3> raw{};
    for (std::size_t i = 0; i < raw.size(); ++i) {
        raw[i] = static_cast<std::uint16_t>(joystick_[i]->value());
        joystickValue_[i]->setText(QString::number(raw[i]));
    }
    machine_->WithController([raw](sim::Controller& controller) { controller.SetJoystick(raw); });
}

QWidget* SimulatorPanel::BuildProbe() {
    auto* group = new QGroupBox(QStringLiteral("Probe interface"), this);
    auto* grid = new QGridLayout(group);
    probeConnected_ = new QCheckBox(QStringLiteral("Connected"), group);
    probeConnected_->setObjectName(QStringLiteral("simProbeConnected"));
    connect(probeConnected_, &QCheckBox::toggled, this, [this](bool connected) {
        machine_->WithController([connected](sim::Controller& controller) {
            // The signal means disconnected while the box says connected, hence the negation:
            // ticking the box clears the bit. RefreshSignals inverts it again when reading.
            controller.SetProbeSignal(sim::probe_bits::kDisconnected, !connected);
        });
    });
    auto* touch = Button(group, QStringLiteral("Touch"), QStringLiteral("simProbeTouch"));
    touch->setToolTip(QStringLiteral("The stylus is deflected while the button is held down"));
    // Uses pressed and released instead of clicked, so the stylus stays deflected for as long as
    // the mouse button is held. Each handler refreshes the signals so the boxes follow without
    // waiting for the timer.
    connect(touch, &QPushButton::pressed, this, [this] {
        machine_->WithController(
            [](sim::Controller& controller) { controller.SetProbeTouched(true); });
        RefreshSignals();
    });
    connect(touch, &QPushButton::released, this, [this] {
        machine_->WithController(
            [](sim::Controller& controller) { controller.SetProbeTouched(false); });
        RefreshSignals();
    });
    grid->addWidget(probeConnected_, 0, 0, 1, 2);
    grid->addWidget(touch, 0, 2);
    // The position in this list is the bit number handed to SetProbeSignal and tested in
    // RefreshSignals, so reordering the names would attach them to other signals.
    static constexpr std::array<const char*, 5> kBits{"STOP", "PPOFF", "PDAMP", "HALT", "SYNC"};
    for (std::size_t bit = 0; bit < kBits.size(); ++bit) {
        auto* box = new QCheckBox(QLatin1String(kBits[bit]), group);
        box->setObjectName(QStringLiteral("simProbeBit%1").arg(bit));
        connect(box, &QCheckBox::toggled, this, [this, bit](bool on) {
            machine_->WithController([bit, on](sim::Controller& controller) {
                controller.SetProbeSignal(static_cast<unsigned>(bit), on);
            });
        });
        probeBits_[bit] = box;
        // Three boxes to a row, starting under the connection row. Bit 4 lands in row 1 + 4 / 3 =
        // 2, column 4 % 3 = 1.
        grid->addWidget(box, 1 + static_cast<int>(bit) / 3, static_cast<int>(bit) % 3);
    }
    return group;
}

// Brings the probe and pendant controls in line with one status snapshot, so they all describe the
// same moment. The pendant buttons and joystick sliders are not read back; they keep what the user
// set.
void SimulatorPanel::RefreshSignals() {
    const link::MachineStatus status = machine_->Status();
    // The blockers last until the end of their scope. Without them a changed check box would emit
    // toggled, and its handler would write the polled state back to the controller as if the user
    // had clicked, possibly undoing a newer change.
    const QSignalBlocker blockConnected(probeConnected_);
    probeConnected_->setChecked(
        (status.probeInterfaceBits & (1U << sim::probe_bits::kDisconnected)) == 0);
    for (std::size_t bit = 0; bit < probeBits_.size(); ++bit) {
        const QSignalBlocker block(probeBits_[bit]);
        // Bit n drives box n. If the lowest five bits read 01010, the boxes at index 1 and 3,
        // PPOFF and HALT, are ticked and the other three are cleared.
        probeBits_[bit]->setChecked((status.probeInterfaceBits & (1U << bit)) != 0);
    }
    const QSignalBlocker blockMode(joystickMode_);
    // The reverse of the cast in BuildPendant, relying on the same match between item order and
    // enum values.
    joystickMode_->setCurrentIndex(static_cast<int>(status.Joystick()));
    const QSignalBlocker blockValid(pendantValid_);
    pendantValid_->setChecked(status.PendantDataValid());
}

void SimulatorPanel::Unplug() {
    machine_->Unplug();
    RefreshPresence();
}

void SimulatorPanel::Replug() {
    machine_->Replug();
    RefreshPresence();
}

// Runs on every timer tick and right after Unplug, Replug and arming an upgrade failure. The armed
// flag is read from the controller and not remembered here, so the button comes back once the
// controller clears it.
void SimulatorPanel::RefreshPresence() {
    presence_->setText(machine_->IsPresent(link::ExchangeDevice::Controller)
                           ? QStringLiteral("Plugged in")
                           : QStringLiteral("Unplugged"));
    const bool armed = machine_->WithController(
        [](sim::Controller& controller) { return controller.UpgradeFailureArmed(); });
    upgradeFailure_->setText(armed ? QStringLiteral("Armed: the next upgrade fails.") : QString());
    // Hiding the empty label frees its row in the group instead of leaving a gap.
    upgradeFailure_->setVisible(armed);
    // Disabled while armed, since a second click would have no further state to show.
    failUpgrade_->setEnabled(!armed);
}

} // namespace velmora::app
