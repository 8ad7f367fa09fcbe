/*
 * Carries seven motion inputs to and from a machine::AxisMoveForm and turns clicks into signals.
 * Form() passes the edits' texts on unparsed and the combos' choices as indices; Show() writes the
 * same members back. Show() does not set off the combo signals, so the owner can refresh the panel
 * from a handler without starting a loop.
 */
#include "app/views/tuning/TuningMovePanel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace velmora::app {

namespace {

// The id ends up in the object name: 1624 gives "edit1624". No validator is set, so whatever was
// typed reaches Form().
QLineEdit* MakeNumberEdit(QWidget* parent, int id) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("edit%1").arg(id));
    edit->setAlignment(Qt::AlignRight);
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("-0000.0000")));
    return edit;
}

// The order of the items matters: Form() and Show() exchange the index, not the text.
QComboBox* MakeCombo(QWidget* parent, int id, const QStringList& items) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("combo%1").arg(id));
    combo->addItems(items);
    return combo;
}

// Setting a text moves the cursor to the end and drops the selection and undo history. Skipping
// equal texts lets a refresh run while the user is typing.
void ShowText(QLineEdit* edit, const QString& text) {
    if (edit->text() != text) {
        edit->setText(text);
    }
}

} // namespace

TuningMovePanel::TuningMovePanel(QWidget* parent) : QWidget(parent) {
    // The order of creation is also the Tab order, since no other is set.
    controlMode_ =
        MakeCombo(this, 1621, {QStringLiteral("Position Mode"), QStringLiteral("Velocity Mode")});
    profile_ = MakeCombo(this, 1623, {QStringLiteral("S-Curve"), QStringLiteral("Trapezoidal")});
    position_[0] = MakeNumberEdit(this, 1624);
    position_[1] = MakeNumberEdit(this, 1625);
    velocity_ = MakeNumberEdit(this, 1626);
    acceleration_ = MakeNumberEdit(this, 1627);
    jerk_ = MakeNumberEdit(this, 1628);

    // Label and field pairs, two a row, then the buttons in one row.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    const std::array<std::pair<const char*, QWidget*>, 7> fields = {{
        {"Control Mode", controlMode_},
        {"Profile", profile_},
        {"Position 1 (mm)", position_[0]},
        {"Position 2 (mm)", position_[1]},
        {"Velocity (mm/s)", velocity_},
        {"Accel (mm/s^2)", acceleration_},
        {"Jerk (mm/s^3)", jerk_},
    }};
    // Even entries go to the left pair of columns, odd ones to the right. Entry 5 (Accel) gets row
    // 2, label in column 2 and edit in column 3; entry 6 (Jerk) stands alone in row 3.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const int row = static_cast<int>(i / 2);
        const int column = static_cast<int>(i % 2) * 2;
        auto* label = new QLabel(QLatin1String(fields[i].first), this);
        label->setBuddy(fields[i].second);
        grid->addWidget(label, row, column);
        grid->addWidget(fields[i].second, row, column + 1);
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    // The connections below pick buttons by index, so this order has to match them.
    static constexpr std::array<const char*, 6> kTexts = {"Set 1", "Set 2",     "Go 1",
                                                          "Go 2",  "Cycle 1-2", "Stop"};
    auto* strip = new QGridLayout;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i] = new QPushButton(QLatin1String(kTexts[i]), this);
        buttons_[i]->setObjectName(QStringLiteral("button%1").arg(1629 + static_cast<int>(i)));
        // Inside a dialog a push button is auto-default, and Enter in an edit could then press one
        // and start a move.
        buttons_[i]->setAutoDefault(false);
        // Three buttons a row: index 3 (Go 2) begins the second row, at column 0.
        strip->addWidget(buttons_[i], static_cast<int>(i / 3), static_cast<int>(i % 3));
    }
    // Row 4 is the first one free below the seven fields, which fill rows 0 to 3.
    grid->addLayout(strip, 4, 0, 1, 4);

    // activated fires on a choice by the user, not on setCurrentIndex(), which keeps Show()
    // silent.
    connect(controlMode_, &QComboBox::activated, this, &TuningMovePanel::ControlModeActivated);
    connect(profile_, &QComboBox::activated, this, &TuningMovePanel::ProfileActivated);
    connect(buttons_[0], &QPushButton::clicked, this,
            [this] { emit SetClicked(machine::kPosition1); });
    connect(buttons_[1], &QPushButton::clicked, this,
            [this] { emit SetClicked(machine::kPosition2); });
    connect(buttons_[2], &QPushButton::clicked, this,
            [this] { emit GoClicked(machine::kPosition1); });
    connect(buttons_[3], &QPushButton::clicked, this,
            [this] { emit GoClicked(machine::kPosition2); });
    connect(buttons_[4], &QPushButton::clicked, this, &TuningMovePanel::CycleClicked);
    connect(buttons_[5], &QPushButton::clicked, this, &TuningMovePanel::StopClicked);
}

machine::AxisMoveForm TuningMovePanel::Form() const {
    machine::AxisMoveForm form;
    form.controlMode = controlMode_->currentIndex();
    form.profile = profile_->currentIndex();
    form.position1 = position_[0]->text();
    form.position2 = position_[1]->text();
    form.velocity = velocity_->text();
    form.acceleration = acceleration_->text();
    form.jerk = jerk_->text();
    return form;
}

void TuningMovePanel::Show(const machine::AxisMoveForm& form) {
    controlMode_->setCurrentIndex(form.controlMode);
    profile_->setCurrentIndex(form.profile);
    ShowText(position_[0], form.position1);
    ShowText(position_[1], form.position2);
    ShowText(velocity_, form.velocity);
    ShowText(acceleration_, form.acceleration);
    ShowText(jerk_, form.jerk);
}

void TuningMovePanel::SetMotionEnabled(bool enabled, const QString& why) {
    // The list type is spelled out because combos and edits have no common type to deduce.
    for (QWidget* child : std::initializer_list<QWidget*>{
             controlMode_, profile_, position_[0], position_[1], velocity_, acceleration_, jerk_}) {
        child->setEnabled(enabled);
    }
    for (QPushButton* button : buttons_) {
        button->setEnabled(enabled);
    }
    // The reason is set on the panel itself: a child without a tooltip passes the request up to
    // its parent, so it appears over the disabled controls too.
    setToolTip(enabled ? QString() : why);
}

} // namespace velmora::app
