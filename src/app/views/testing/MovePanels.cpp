/*
 * Builds the panels for axis and grouped test moves, and passes what the user does in them to the
 * shared AxisMotion. The constructor lays out three axis boxes and the grouped box from tables of
 * widget ids. A button, combo box or check box then runs through Act(), which calls a handler with
 * the fields gathered by Form(), asks the motion for a message, and either reports it or redraws
 * the fields from the motion's own copy of the settings. The axis index 0, 1, 2 ties together the
 * id table, the controls, the form and the indicator rows, so their order must stay the same.
 */
#include "app/views/testing/MovePanels.h"

#include "app/ResultIcon.h"
#include "machine/testing/AxisMotion.h"
#include "machine/testing/TestingTips.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::app {

namespace {

// Numeric ids of one axis's widgets. They are joined to a type prefix to make the object names, so
// 1005 becomes "edit1005" and 1012 becomes "button1012".
struct AxisIds {
    const char* title;
    int controlMode;
    int profile;
    std::array<int, 2> position;
    std::array<int, 3> numbers; // velocity, acceleration, jerk
    std::array<int, 6> buttons;
    std::array<int, 3> icons;
    std::array<int, 3> labels;
};

// Indexed by axis, with X at 0, Y at 1 and Z at 2. The ids are listed rather than computed because
// they do not run evenly: the last X button is 1018 after 1016, while Y runs from 1030 to 1035
// without a gap.
constexpr std::array<AxisIds, 3> kAxisIds = {{
    {"X-Axis",
     1004,
     1010,
     {1005, 1006},
     {1007, 1008, 1009},
     {1012, 1013, 1014, 1015, 1016, 1018},
     {1202, 1203, 1204},
     {3427, 3428, 3429}},
    {"Y-Axis",
     1022,
     1028,
     {1023, 1024},
     {1025, 1026, 1027},
     {1030, 1031, 1032, 1033, 1034, 1035},
     {1205, 1206, 1207},
     {3437, 3438, 3439}},
    {"Z-Axis",
     1037,
     1043,
     {1038, 1039},
     {1040, 1041, 1042},
     {1045, 1046, 1047, 1048, 1049, 1050},
     {1208, 1209, 1210},
     {3447, 3448, 3449}},
}};
// Same order as kButtonTexts, since BuildButtons() pairs the two by index.
constexpr std::array<int, 6> kGroupButtonIds = {1613, 1614, 1615, 1616, 1617, 1618};
// The position in this array decides what a button does: BuildButtons() connects index 0 to the
// first target, index 4 to the cycle and index 5 to the stop. Reordering the texts alone would put
// the wrong caption on an action.
constexpr std::array<const char*, 6> kButtonTexts = {"Set 1", "Set 2",     "Go 1",
                                                     "Go 2",  "Cycle 1-2", "Stop"};

QLineEdit* MakeNumberEdit(QWidget* parent, int id) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("edit%1").arg(id));
    edit->setAlignment(Qt::AlignRight);
    // Measured in the field's own font, so a value as long as the sample text has room whatever
    // font size is in use.
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("-0000.0000")));
    return edit;
}

// The counter label clears the counts on a double-click.
class CounterLabel : public QLabel {
public:
    using QLabel::QLabel;
    // Set after construction by BuildGroup(). While it is empty, a double-click does nothing
    // beyond the normal label behaviour.
    std::function<void()> onDoubleClick;

protected:
    // The enabled state matters here: SetMotionEnabled() disables this label along with the move
    // controls, and the counts must not be cleared then.
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (onDoubleClick && isEnabled()) {
            onDoubleClick();
        }
        QLabel::mouseDoubleClickEvent(event);
    }
};

} // namespace

// Keeps a reference to the motion, which must therefore outlive this widget. The fields are not
// filled from the motion's settings here; that takes a call to ShowSettings().
MovePanels::MovePanels(machine::AxisMotion& motion, QWidget* parent)
    : QWidget(parent), motion_(motion) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (int axis = 0; axis < 3; ++axis) {
        layout->addWidget(BuildAxis(axis));
    }
    layout->addWidget(BuildGroup());
}

// Shared by the axis boxes and the grouped box. The axis value is captured by each click handler
// and passed on to the motion, so the same six handlers serve machine::kGrouped as well. The
// created buttons are stored in the caller's array.
QWidget* MovePanels::BuildButtons(QWidget* parent, int axis, const std::array<int, 6>& ids,
                                  std::array<QPushButton*, 6>& buttons) {
    auto* row = new QWidget(parent);
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        buttons[i] = new QPushButton(QLatin1String(kButtonTexts[i]), row);
        buttons[i]->setObjectName(QStringLiteral("button%1").arg(ids[i]));
        // Inside a dialog, an auto-default button can be pressed by the Enter key. For buttons
        // that start motion, typing a number and pressing Enter must not count as a click.
        buttons[i]->setAutoDefault(false);
        grid->addWidget(buttons[i], 0, static_cast<int>(i));
    }
    // Called inside each handler, so the fields are read at the moment of the click and not when
    // the buttons are built.
    const auto form = [this] { return Form(); };
    // The second argument of SetTarget() and Go() picks the position, counted from 0: "Set 1" and
    // "Go 1" pass 0, "Set 2" and "Go 2" pass 1.
    connect(buttons[0], &QPushButton::clicked, this,
            [this, axis, form] { Act([&] { motion_.SetTarget(axis, 0, form()); }); });
    connect(buttons[1], &QPushButton::clicked, this,
            [this, axis, form] { Act([&] { motion_.SetTarget(axis, 1, form()); }); });
    connect(buttons[2], &QPushButton::clicked, this,
            [this, axis, form] { Act([&] { motion_.Go(axis, 0, form()); }); });
    connect(buttons[3], &QPushButton::clicked, this,
            [this, axis, form] { Act([&] { motion_.Go(axis, 1, form()); }); });
    connect(buttons[4], &QPushButton::clicked, this,
            [this, axis, form] { Act([&] { motion_.Cycle(axis, form()); }); });
    connect(buttons[5], &QPushButton::clicked, this,
            [this, axis, form] { Act([&] { motion_.Stop(axis, form()); }); });
    return row;
}

// Fills axes_[axis] as it goes. Form(), ShowSettings() and ShowAxisRows() use these pointers
// without a null check, so every control must exist before any of them runs.
QGroupBox* MovePanels::BuildAxis(int axis) {
    const AxisIds& ids = kAxisIds[static_cast<std::size_t>(axis)];
    AxisControls& c = axes_[static_cast<std::size_t>(axis)];
    c.group = new QGroupBox(QLatin1String(ids.title), this);
    QWidget* g = c.group;
    c.controlMode = new QComboBox(g);
    c.controlMode->setObjectName(QStringLiteral("combo%1").arg(ids.controlMode));
    c.controlMode->addItems({QStringLiteral("Position Mode"), QStringLiteral("Velocity Mode")});
    c.profile = new QComboBox(g);
    c.profile->setObjectName(QStringLiteral("combo%1").arg(ids.profile));
    c.profile->addItems({QStringLiteral("S-Curve"), QStringLiteral("Trapezoidal")});
    for (std::size_t i = 0; i < 2; ++i) {
        c.position[i] = MakeNumberEdit(g, ids.position[i]);
    }
    c.velocity = MakeNumberEdit(g, ids.numbers[0]);
    c.acceleration = MakeNumberEdit(g, ids.numbers[1]);
    c.jerk = MakeNumberEdit(g, ids.numbers[2]);

    // Three label and field pairs a row (modes, targets, limits), each row ended by one of the
    // axis's state indicators; then the buttons. Kept to four rows, so that the three axes and
    // the grouped panel show whole on a 1366x768 screen.
    auto* grid = new QGridLayout(g);
    // A null field marks an unused place in the grid; the loop below skips it before its null
    // caption is used.
    const std::array<std::array<std::pair<const char*, QWidget*>, 3>, 3> rows = {{
        {{{"Control Mode", c.controlMode}, {"Profile", c.profile}, {nullptr, nullptr}}},
        {{{"Position 1 (mm)", c.position[0]},
          {"Position 2 (mm)", c.position[1]},
          {nullptr, nullptr}}},
        {{{"Velocity (mm/s)", c.velocity},
          {"Accel (mm/s^2)", c.acceleration},
          {"Jerk (mm/s^3)", c.jerk}}},
    }};
    for (std::size_t row = 0; row < rows.size(); ++row) {
        for (std::size_t pair = 0; pair < rows[row].size(); ++pair) {
            const auto& [caption, field] = rows[row][pair];
            if (field == nullptr) {
                continue;
            }
            // Each pair takes two columns, caption then field. The third pair, index 2, lands in
            // columns 4 and 5, which leaves column 6 as the first one free for the state icons.
            const int column = static_cast<int>(pair) * 2;
            grid->addWidget(new QLabel(QLatin1String(caption), g), static_cast<int>(row), column);
            grid->addWidget(field, static_cast<int>(row), column + 1);
        }
    }
    constexpr int kStateColumn = 6;
    for (std::size_t i = 0; i < 3; ++i) {
        c.icons[i] = new IconLabel(g);
        c.icons[i]->setObjectName(QStringLiteral("icon%1").arg(ids.icons[i]));
        c.icons[i]->ShowIcon(IndicatorIcon("neutral"), QStringLiteral("neutral"));
        c.labels[i] = new QLabel(g);
        c.labels[i]->setObjectName(QStringLiteral("label%1").arg(ids.labels[i]));
        // Reserves room for a long state text, so the columns do not shift each time
        // ShowAxisRows() writes a shorter or longer one.
        c.labels[i]->setMinimumWidth(
            c.labels[i]->fontMetrics().horizontalAdvance(QStringLiteral("Synchronization")));
        grid->addWidget(c.icons[i], static_cast<int>(i), kStateColumn);
        grid->addWidget(c.labels[i], static_cast<int>(i), kStateColumn + 1);
    }
    c.icons[0]->setToolTip(machine::AxisMotionTip());
    c.icons[1]->setToolTip(machine::AxisFaultTip());
    c.icons[2]->setToolTip(machine::AxisLimitTip());
    // Row 3 lies below the three field rows. The span of kStateColumn + 2 is 8 columns, 0 to 7,
    // which covers the fields, the icons and their texts.
    grid->addWidget(BuildButtons(g, axis, ids.buttons, c.buttons), 3, 0, 1, kStateColumn + 2);
    // These are the field columns; they share the spare width while captions and icons keep their
    // own size.
    for (int column : {1, 3, 5}) {
        grid->setColumnStretch(column, 1);
    }

    // This goes straight out as a signal and does not pass through Act(), so no form is read and
    // no settings are redrawn.
    connect(c.icons[1], &IconLabel::DoubleClicked, this, &MovePanels::FaultIconDoubleClicked);
    // QComboBox::activated fires on a user's choice and not on setCurrentIndex(). ShowSettings()
    // can therefore set the index without calling back into Act().
    connect(c.controlMode, &QComboBox::activated, this,
            [this] { Act([&] { motion_.ControlModeChanged(Form()); }); });
    connect(c.profile, &QComboBox::activated, this,
            [this] { Act([&] { motion_.ReadForm(Form()); }); });
    return c.group;
}

// The enable boxes are stored by axis, X first, because Form() and ShowSettings() read enable_
// with the same index as axes_.
QGroupBox* MovePanels::BuildGroup() {
    group_ = new QGroupBox(QStringLiteral("XYZ-Grouped"), this);
    QWidget* g = group_;
    const std::array<std::pair<int, const char*>, 3> enables = {
        {{1197, "Enable X"}, {1198, "Enable Y"}, {1199, "Enable Z"}}};
    auto* checks = new QHBoxLayout;
    for (std::size_t i = 0; i < enables.size(); ++i) {
        enable_[i] = new QCheckBox(QLatin1String(enables[i].second), g);
        enable_[i]->setObjectName(QStringLiteral("check%1").arg(enables[i].first));
        checks->addWidget(enable_[i]);
        // QCheckBox::clicked is not emitted by setChecked(), so redrawing the boxes in
        // ShowSettings() does not start another ReadForm().
        connect(enable_[i], &QCheckBox::clicked, this,
                [this] { Act([&] { motion_.ReadForm(Form()); }); });
    }
    synchronized_ = new QCheckBox(QStringLiteral("Synchronized"), g);
    synchronized_->setObjectName(QStringLiteral("check1058"));
    logCycleCount_ = new QCheckBox(QStringLiteral("Log Cycle Count:"), g);
    logCycleCount_->setObjectName(QStringLiteral("check1177"));
    auto* counter = new CounterLabel(QStringLiteral("0, 0, 0"), g);
    counter->setObjectName(QStringLiteral("label1178"));
    counter->setToolTip(machine::CycleCounterTip());
    counter->onDoubleClick = [this] { ClearCountsAsked(); };
    // The member is a plain QLabel pointer, so the double-click handler has to be set through the
    // local pointer first.
    counter_ = counter;
    for (QCheckBox* box : {synchronized_, logCycleCount_}) {
        connect(box, &QCheckBox::clicked, this, [this] { Act([&] { motion_.ReadForm(Form()); }); });
    }

    // The enables and the options on one row: the panel stays two rows high.
    checks->addSpacing(12);
    checks->addWidget(synchronized_);
    checks->addSpacing(12);
    checks->addWidget(logCycleCount_);
    checks->addWidget(counter_, 1);

    auto* layout = new QVBoxLayout(g);
    layout->addLayout(checks);
    layout->addWidget(BuildButtons(g, machine::kGrouped, kGroupButtonIds, groupButtons_));
    return group_;
}

// The handler runs before Act() returns, which is why callers may capture by reference. The
// message is taken after the handler, because it tells whether the action was accepted. With a
// message the fields are left alone; without one they are redrawn from the motion, which also
// shows any value the handler changed.
template <typename Handler> void MovePanels::Act(Handler handler) {
    handler();
    const QString message = motion_.TakeMessage();
    if (!message.isEmpty()) {
        // The fields keep what was typed, so the user can mend it.
        ShowCounts();
        emit MotionMessage(message);
        return;
    }
    ShowSettings();
}

// Any answer but Yes, including closing the box, leaves the counts as they are.
void MovePanels::ClearCountsAsked() {
    if (QMessageBox::question(this, QStringLiteral("Velmora"),
                              QStringLiteral("Clear alternating motion cycle count?")) ==
        QMessageBox::Yes) {
        Act([&] { motion_.ClearCounters(); });
    }
}

// Number fields are copied as raw text with no parsing or range check here; judging them is left
// to the motion that receives the form.
machine::MoveForm MovePanels::Form() const {
    machine::MoveForm form;
    for (std::size_t axis = 0; axis < axes_.size(); ++axis) {
        const AxisControls& c = axes_[axis];
        machine::AxisMoveForm& f = form.axes[axis];
        f.controlMode = c.controlMode->currentIndex();
        f.profile = c.profile->currentIndex();
        f.position1 = c.position[0]->text();
        f.position2 = c.position[1]->text();
        f.velocity = c.velocity->text();
        f.acceleration = c.acceleration->text();
        f.jerk = c.jerk->text();
        form.enable[axis] = enable_[axis]->isChecked();
    }
    form.synchronized = synchronized_->isChecked();
    form.logCycleCount = logCycleCount_->isChecked();
    return form;
}

// Overwrites the fields with what the motion holds, so text typed but not yet handed over is lost.
// Act() avoids this call when there is a message.
void MovePanels::ShowSettings() {
    const machine::MoveForm form = motion_.Form();
    // Setting a line edit's text moves the cursor to the end and drops the undo history, so a
    // field that already shows the right text is left untouched.
    const auto show = [](QLineEdit* edit, const QString& text) {
        if (edit->text() != text) {
            edit->setText(text);
        }
    };
    for (std::size_t axis = 0; axis < axes_.size(); ++axis) {
        AxisControls& c = axes_[axis];
        const machine::AxisMoveForm& f = form.axes[axis];
        c.controlMode->setCurrentIndex(f.controlMode);
        c.profile->setCurrentIndex(f.profile);
        show(c.position[0], f.position1);
        show(c.position[1], f.position2);
        show(c.velocity, f.velocity);
        show(c.acceleration, f.acceleration);
        show(c.jerk, f.jerk);
        enable_[axis]->setChecked(form.enable[axis]);
    }
    synchronized_->setChecked(form.synchronized);
    logCycleCount_->setChecked(form.logCycleCount);
    ShowCounts();
}

void MovePanels::ShowCounts() {
    if (const QString counts = motion_.CounterText(); counter_->text() != counts) {
        counter_->setText(counts);
    }
}

// Expects the rows in axis order, X, Y, Z. Within a row, the order motion, fault, limit must match
// the order in which BuildAxis() created the icons and gave them their tooltips.
void MovePanels::ShowAxisRows(const std::array<machine::AxisIndicatorRow, 3>& rows) {
    for (std::size_t axis = 0; axis < axes_.size(); ++axis) {
        AxisControls& c = axes_[axis];
        const machine::AxisIndicatorRow& row = rows[axis];
        // Holds pointers to the texts to avoid copying them; they stay valid because the rows
        // outlive the loop.
        const std::array<std::pair<machine::Lamp, const QString*>, 3> parts = {
            {{row.motion, &row.motionText},
             {row.fault, &row.faultText},
             {row.limit, &row.limitText}}};
        for (std::size_t i = 0; i < parts.size(); ++i) {
            // The colour name both selects the picture and is handed to the icon as its text.
            const char* colour = LampColour(parts[i].first, "darkred");
            c.icons[i]->ShowIcon(IndicatorIcon(colour), QLatin1String(colour));
            c.labels[i]->setText(*parts[i].second);
        }
    }
}

// Switches the input controls one by one instead of disabling the whole box, since a disabled box
// would disable its icons and labels too. The reason is shown as the box's tooltip only while the
// controls are off.
void MovePanels::SetMotionEnabled(bool enabled, const QString& why) {
    for (QGroupBox* box : {axes_[0].group, axes_[1].group, axes_[2].group, group_}) {
        // The state indicators and their texts stay readable; a fault icon's double-click
        // clears the faults whatever the state.
        for (QWidget* child : box->findChildren<QWidget*>()) {
            // findChildren() searches all levels, so it also reaches the move buttons inside their
            // row widget. QAbstractButton covers both push buttons and check boxes.
            if (qobject_cast<QComboBox*>(child) != nullptr ||
                qobject_cast<QLineEdit*>(child) != nullptr ||
                qobject_cast<QAbstractButton*>(child) != nullptr) {
                child->setEnabled(enabled);
            }
        }
        box->setToolTip(enabled ? QString() : why);
    }
    // The counter is a label, so the type test above passes it by and it needs its own call.
    counter_->setEnabled(enabled);
}

} // namespace velmora::app
