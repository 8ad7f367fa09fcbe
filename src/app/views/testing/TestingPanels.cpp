/*
 * Builds the status and control boxes of the Testing view and paints them from ready-made state.
 * Show() copies a TestingScreen into the widgets and ends with ShowEStop(), while ShowUsbLog()
 * updates the log box on its own. User actions leave as signals, and nothing here talks to the
 * machine. Redrawing does not set those signals off, because they hang on clicks, double-clicks
 * and user selections rather than on value changes. Several arrays are read by index in both the
 * build and the show methods, so their orders must match.
 */
#include "app/views/testing/TestingPanels.h"

#include "app/ResultIcon.h"
#include "machine/console/UsbLog.h"
#include "machine/estop/EStopIndicators.h"
#include "machine/testing/TestingPresenter.h"
#include "machine/testing/TestingTips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::app {

namespace {

// Icons start out neutral, so nothing looks active before the first Show().
IconLabel* MakeIcon(QWidget* parent, int id, const QString& tip) {
    auto* icon = new IconLabel(parent);
    icon->setObjectName(QStringLiteral("icon%1").arg(id));
    icon->ShowIcon(IndicatorIcon("neutral"), QStringLiteral("neutral"));
    icon->setToolTip(tip);
    return icon;
}

// The text can be selected with the mouse, so a user can copy a reading. This also means the label
// handles mouse clicks itself, which matters for the trigger count in eventFilter().
QLabel* MakeLabel(QWidget* parent, int id, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("label%1").arg(id));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Auto-default is off so that Enter in a surrounding dialog does not press one of these buttons.
QPushButton* MakeButton(QWidget* parent, int id, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QStringLiteral("button%1").arg(id));
    button->setAutoDefault(false);
    return button;
}

// An unlit lamp is neutral whatever colour is passed; the colour counts only when the lamp is on.
void ShowLamp(IconLabel* icon, bool on, const char* onColour = "green") {
    const char* colour = on ? onColour : "neutral";
    icon->ShowIcon(IndicatorIcon(colour), QLatin1String(colour));
}

// A value outside the listed ones also ends at the last return and shows as neutral.
const char* EStopColourName(machine::IndicatorColour colour) {
    switch (colour) {
    case machine::IndicatorColour::Green:
        return "green";
    case machine::IndicatorColour::Red:
        return "red";
    case machine::IndicatorColour::Yellow:
        return "yellow";
    case machine::IndicatorColour::Neutral:
        break;
    }
    return "neutral";
}

// Writes only a changed text, so repeated calls with the same state leave the label alone.
void SetText(QLabel* label, const QString& text) {
    if (label->text() != text) {
        label->setText(text);
    }
}

} // namespace

TestingPanels::TestingPanels(QWidget* parent) : QWidget(parent) {
    // The e-stops first: they must be seen whatever else is scrolled away.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(BuildEStop());
    layout->addWidget(BuildPendant());
    layout->addWidget(BuildProbe());
    layout->addWidget(BuildSensors());
    layout->addWidget(BuildThermometers());
    layout->addWidget(BuildUsbLog());
    // Takes up the spare height at the bottom, so the boxes stay packed at the top instead of
    // spreading out.
    layout->addStretch(1);
}

// The trigger count and the three sync buttons built here are enabled and disabled together by
// Show().
QGroupBox* TestingPanels::BuildSensors() {
    auto* group = new QGroupBox(QStringLiteral("Sensors"), this);
    triggerCount_ = MakeLabel(group, 1211, QStringLiteral("0"));
    triggerCount_->setToolTip(QStringLiteral("Double-click to clear the trigger count."));
    // A plain QLabel has no double-click signal, so this object watches the label's events in
    // eventFilter().
    triggerCount_->installEventFilter(this);
    triggerSource_ = MakeLabel(group, 1238, QStringLiteral("None"));
    triggerSource_->setWordWrap(true);
    triggerPosition_ = MakeLabel(group, 1239, QStringLiteral("(0, 0, 0)"));
    triggerTime_ = MakeLabel(group, 1240, QStringLiteral("(0, 000000000)"));
    auto* grid = new QGridLayout(group);
    const std::array<std::pair<const char*, QLabel*>, 4> rows = {{
        {"Trigger Count: ", triggerCount_},
        {"Last Source: ", triggerSource_},
        {"Position: ", triggerPosition_},
        {"Time (s, ns): ", triggerTime_},
    }};
    int row = 0;
    for (const auto& [caption, label] : rows) {
        grid->addWidget(new QLabel(QLatin1String(caption), group), row, 0);
        grid->addWidget(label, row, 1);
        ++row;
    }
    const std::array<std::pair<int, const char*>, 3> buttons = {
        {{1062, "Sync Settings..."}, {1069, "Apply Sync Settings"}, {1070, "Disable Sync"}}};
    // Two rows, so that the column stays narrow enough for a 1366-pixel screen: Sync Settings...
    // and Disable Sync, then Apply Sync Settings across both.
    auto* strip = new QGridLayout;
    // Row, column and column span for each button, in the order of the list above. The second
    // entry, {1, 0, 2}, puts Apply Sync Settings on row 1 across two columns.
    constexpr std::array<std::array<int, 3>, 3> kPlaces = {{{0, 0, 1}, {1, 0, 2}, {0, 1, 1}}};
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        syncButtons_[i] = MakeButton(group, buttons[i].first, QLatin1String(buttons[i].second));
        // The signal carries the button's index: 0 for the settings, 1 for apply, 2 for disable.
        // Changing the order of the list changes what receivers are told.
        connect(syncButtons_[i], &QPushButton::clicked, this,
                [this, i] { emit SyncButtonClicked(static_cast<int>(i)); });
        strip->addWidget(syncButtons_[i], kPlaces[i][0], kPlaces[i][1], 1, kPlaces[i][2]);
    }
    // After the loop, row is 4, the first free row below the four readings.
    grid->addLayout(strip, row, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    return group;
}

// The six icons share one array: 0 to 2 stand beside the check boxes, 3 to 5 beside the SYNC, HALT
// and ERROR captions. Show() lights them from probeBits by the same index, so the bits must come
// in that order.
QGroupBox* TestingPanels::BuildProbe() {
    auto* group = new QGroupBox(QStringLiteral("PI-200"), this);
    probeLink_ = MakeIcon(group, 1449, machine::ProbeLinkTip());
    const std::array<std::pair<int, const char*>, 3> checks = {
        {{1396, "PDAMP"}, {1603, "PPOFF"}, {1605, "STOP"}}};
    const std::array<int, 6> iconIds = {1398, 1604, 1606, 1610, 1611, 1612};
    for (std::size_t i = 0; i < iconIds.size(); ++i) {
        probeIcons_[i] = MakeIcon(group, iconIds[i], {});
    }
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("Connection:"), group), 0, 0);
    grid->addWidget(probeLink_, 0, 1);
    for (std::size_t i = 0; i < checks.size(); ++i) {
        probeChecks_[i] = new QCheckBox(QLatin1String(checks[i].second), group);
        probeChecks_[i]->setObjectName(QStringLiteral("check%1").arg(checks[i].first));
        // Row 0 holds the connection lamp, so check box 0 goes to row 1. The flags below use the
        // same offset and line up with the check boxes.
        const int row = static_cast<int>(i) + 1;
        grid->addWidget(probeChecks_[i], row, 0);
        grid->addWidget(probeIcons_[i], row, 1);
        // Uses clicked, not toggled, because Show() calls setChecked() and a redraw must not be
        // reported as a user's request.
        connect(probeChecks_[i], &QCheckBox::clicked, this,
                [this, i](bool checked) { emit ProbeSignalClicked(static_cast<int>(i), checked); });
    }
    const std::array<const char*, 3> flags = {"SYNC", "HALT", "ERROR"};
    for (std::size_t i = 0; i < flags.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        grid->addWidget(new QLabel(QLatin1String(flags[i]), group), row, 2);
        grid->addWidget(probeIcons_[i + 3], row, 3);
    }
    tripMode_ = new QComboBox(group);
    tripMode_->setObjectName(QStringLiteral("combo1619"));
    tripMode_->addItems(machine::TestingPresenter::TripModeItems());
    grid->addWidget(new QLabel(QStringLiteral("Trip Mode:"), group), 4, 0);
    grid->addWidget(tripMode_, 4, 1, 1, 3);
    grid->setColumnStretch(2, 1);
    // Fires on a user's choice only, so the setCurrentIndex() call in Show() does not send a trip
    // mode back.
    connect(tripMode_, &QComboBox::activated, this, &TestingPanels::TripModeSelected);
    return group;
}

QGroupBox* TestingPanels::BuildThermometers() {
    auto* group = new QGroupBox(QStringLiteral("Thermometers"), this);
    auto* grid = new QGridLayout(group);
    const std::array<int, 4> ids = {1430, 1433, 1436, 1439};
    for (std::size_t i = 0; i < ids.size(); ++i) {
        temperatures_[i] = new QLineEdit(group);
        temperatures_[i]->setObjectName(QStringLiteral("edit%1").arg(ids[i]));
        // The fields only display readings; being read-only still lets the user select and copy
        // them.
        temperatures_[i]->setReadOnly(true);
        temperatures_[i]->setAlignment(Qt::AlignRight);
        const int row = static_cast<int>(i);
        grid->addWidget(new QLabel(QStringLiteral(" Sensor Temp (\u00B0C) %1").arg(i + 1), group),
                        row, 0);
        grid->addWidget(temperatures_[i], row, 1);
    }
    grid->setColumnStretch(1, 1);
    // Gives the spare height to the empty row after the last sensor, which keeps the four rows
    // together.
    grid->setRowStretch(static_cast<int>(ids.size()), 1);
    return group;
}

QGroupBox* TestingPanels::BuildPendant() {
    auto* group = new QGroupBox(QStringLiteral("Pendant"), this);
    joystickIcon_ = MakeIcon(group, 1086, machine::JoystickTip());
    joystickMode_ = MakeLabel(group, 1176, QStringLiteral("     NC"));
    const std::array<std::pair<int, const char*>, 3> axes = {
        {{1096, "X: "}, {1097, "Y: "}, {1098, "Z: "}}};
    auto* grid = new QGridLayout(group);
    grid->addWidget(joystickIcon_, 0, 0);
    grid->addWidget(joystickMode_, 0, 1, 1, 3);
    for (std::size_t i = 0; i < axes.size(); ++i) {
        joystick_[i] = MakeLabel(group, axes[i].first, QLatin1String(axes[i].second));
        // Column 0 is left to the joystick icon above, so X, Y and Z take columns 1 to 3.
        grid->addWidget(joystick_[i], 1, static_cast<int>(i) + 1);
    }
    auto* buttons = new QHBoxLayout;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        // The ids run on from 1087, one per button, so the array index is also the offset of the
        // id.
        buttons_[i] = MakeIcon(group, 1087 + static_cast<int>(i), machine::PendantButtonTip());
        buttons->addWidget(buttons_[i]);
    }
    buttons->addStretch(1);
    grid->addLayout(buttons, 2, 0, 1, 4);
    onScreenJoystick_ = MakeButton(group, 1231, QStringLiteral("On-Screen Joystick..."));
    connect(onScreenJoystick_, &QPushButton::clicked, this,
            &TestingPanels::OnScreenJoystickClicked);
    grid->addWidget(onScreenJoystick_, 3, 0, 1, 4);
    grid->setColumnStretch(3, 1);
    return group;
}

// Icons and lines are indexed by machine::EStopSource, as ShowEStop() casts the index to that
// type. Both id lists must follow the order of that enumeration.
QGroupBox* TestingPanels::BuildEStop() {
    auto* group = new QGroupBox(QStringLiteral("ESTOP"), this);
    const std::array<int, 3> iconIds = {1095, 7457, 4012};
    const std::array<int, 3> lineIds = {4007, 1179, 4011};
    // The three icons share one place; the one drawn last of those shown is seen.
    auto* stack = new QGridLayout;
    for (std::size_t i = 0; i < iconIds.size(); ++i) {
        // All three go into the same grid cell. Later siblings are drawn over earlier ones, so
        // icon 2 covers 1 and 0 while it is visible.
        estopIcons_[i] = MakeIcon(group, iconIds[i], machine::TestingEStopTip());
        stack->addWidget(estopIcons_[i], 0, 0);
        connect(estopIcons_[i], &IconLabel::DoubleClicked, this,
                &TestingPanels::EStopDoubleClicked);
    }
    auto* lines = new QVBoxLayout;
    // Software first, then chassis, then the pendant line the machine state may override.
    for (std::size_t i : {2U, 1U, 0U}) {
        estopLines_[i] = MakeLabel(group, lineIds[i], {});
        lines->addWidget(estopLines_[i]);
    }
    QFont strong = estopLines_[0]->font();
    strong.setBold(true);
    estopLines_[0]->setFont(strong);
    auto* layout = new QHBoxLayout(group);
    layout->addLayout(stack);
    layout->addLayout(lines, 1);
    return group;
}

QGroupBox* TestingPanels::BuildUsbLog() {
    auto* group = new QGroupBox(QStringLiteral("USB Log"), this);
    usbLog_ = MakeIcon(group, 3460, {});
    usbLogLabel_ = MakeLabel(group, 1420, QStringLiteral("USB Log"));
    // Show() does not touch this box. Its icon, tooltip and label text come from ShowUsbLog().
    connect(usbLog_, &IconLabel::DoubleClicked, this, &TestingPanels::UsbLogDoubleClicked);
    auto* layout = new QHBoxLayout(group);
    layout->addWidget(usbLogLabel_);
    layout->addWidget(usbLog_);
    layout->addStretch(1);
    return group;
}

// An event filter runs before the label's own handling, and so before Qt drops mouse events for a
// disabled widget. The enabled test is therefore needed here. Returning true keeps the
// double-click from also selecting a word in the label.
bool TestingPanels::eventFilter(QObject* watched, QEvent* event) {
    if (watched == triggerCount_ && event->type() == QEvent::MouseButtonDblClick &&
        triggerCount_->isEnabled()) {
        emit TriggerCountDoubleClicked();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Can be called again and again with the full state, as it keeps nothing between calls. Every
// value shown comes from the two arguments.
void TestingPanels::Show(const machine::TestingScreen& screen,
                         const machine::EStopIndicators& estop) {
    SetText(triggerCount_, screen.triggerCount);
    triggerCount_->setEnabled(screen.syncEnabled);
    for (QPushButton* button : syncButtons_) {
        button->setEnabled(screen.syncEnabled);
        // The reason is shown only while the buttons are off.
        button->setToolTip(screen.syncEnabled ? QString() : screen.controlsWhy);
    }
    SetText(triggerSource_, screen.triggerSource);
    SetText(triggerPosition_, screen.triggerPosition);
    SetText(triggerTime_, screen.triggerTime);

    // Both flags are needed for a lit lamp, so a link whose state is not yet known looks the same
    // as one that is down.
    ShowLamp(probeLink_, screen.probeLinkKnown && screen.probeConnected);
    for (std::size_t i = 0; i < probeIcons_.size(); ++i) {
        ShowLamp(probeIcons_[i], screen.probeBits[i]);
    }
    for (std::size_t i = 0; i < probeChecks_.size(); ++i) {
        probeChecks_[i]->setChecked(screen.probeChecked[i]);
        probeChecks_[i]->setEnabled(screen.connected);
        probeChecks_[i]->setToolTip(screen.controlsWhy);
    }
    // Without a bound mode the list falls back to its first item, whatever tripModeIndex holds.
    tripMode_->setCurrentIndex(screen.tripModeBound ? screen.tripModeIndex : 0);
    tripMode_->setEnabled(screen.tripModeEnabled);
    tripMode_->setToolTip(screen.tripModeWhy);

    for (std::size_t i = 0; i < temperatures_.size(); ++i) {
        if (temperatures_[i]->text() != screen.temperatures[i]) {
            temperatures_[i]->setText(screen.temperatures[i]);
        }
    }

    static constexpr std::array<const char*, 3> kJoystickColours = {"neutral", "green", "yellow"};
    // Converted to an unsigned type for indexing, so a negative value would become a very large
    // one and is caught by the same mode < 3 test.
    const auto mode = static_cast<std::size_t>(screen.joystickMode);
    // Mode 1 gives green and mode 2 yellow. A mode of 3 or more counts as on but takes entry 0, so
    // it still shows neutral and never reads past the array.
    ShowLamp(joystickIcon_, mode != 0, kJoystickColours[mode < 3 ? mode : 0]);
    SetText(joystickMode_, screen.joystickModeText);
    for (std::size_t i = 0; i < joystick_.size(); ++i) {
        SetText(joystick_[i], screen.joystickText[i]);
    }
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        ShowLamp(buttons_[i], screen.buttonPressed[i]);
    }
    onScreenJoystick_->setEnabled(screen.joystickEnabled);
    onScreenJoystick_->setToolTip(screen.joystickWhy);
    ShowEStop(estop);
}

// While the icon is disabled its tooltip gives the reason instead of the indicator's own tip. The
// lamp and the label are updated either way.
void TestingPanels::ShowUsbLog(const machine::UsbLogIndicator& indicator, bool enabled,
                               const QString& why) {
    ShowLamp(usbLog_, indicator.on);
    usbLog_->setEnabled(enabled);
    usbLog_->setToolTip(enabled ? indicator.tip : why);
    SetText(usbLogLabel_, indicator.label);
}

void TestingPanels::ShowEStop(const machine::EStopIndicators& estop) {
    for (std::size_t i = 0; i < estopIcons_.size(); ++i) {
        const machine::EStopIndicator& indicator =
            estop.Indicator(static_cast<machine::EStopSource>(i));
        const char* colour = EStopColourName(indicator.colour);
        estopIcons_[i]->ShowIcon(IndicatorIcon(colour), QLatin1String(colour));
        // Hiding an icon uncovers the one beneath it in the shared cell. The text line is set even
        // when the icon is hidden, so it does not depend on which icon is on top.
        estopIcons_[i]->setVisible(indicator.visible);
        SetText(estopLines_[i], indicator.line);
    }
}

} // namespace velmora::app
