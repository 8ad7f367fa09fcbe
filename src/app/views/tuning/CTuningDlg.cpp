/*
 * Lets the user tune one selected axis: edit its gains and limits, make moves, watch the live
 * plot, compare runs and open the related dialogs. Clicks, status records and feedback go to the
 * presenter, which holds the state, and Draw then copies its screen into the widgets and brings
 * the plot up to date. The texts of the move panel are not part of Draw; handlers show them when
 * the presenter has settled a new form, so typing survives a redraw. The constructor only builds
 * the widgets, and InitialUpdate sets up the presenter and draws for the first time. Polling runs
 * from link up to link down.
 */
#include "app/views/tuning/CTuningDlg.h"

#include "app/CMainFrame.h"
#include "app/DesktopTransferWorkflow.h"
#include "app/ResultIcon.h"
#include "app/views/tuning/AutoTuneDialog.h"
#include "app/views/tuning/StepResponseGroup.h"
#include "app/views/tuning/TuningMovePanel.h"
#include "app/views/tuning/TuningPlotPanel.h"
#include "app/views/tuning/TuningRunsPanel.h"
#include "app/views/tuning/TuningStoreRow.h"
#include "config/ParameterStore.h"
#include "machine/ControlTips.h"
#include "machine/polling/PollSteps.h"
#include "machine/testing/AxisMotion.h"
#include "machine/testing/TestingTips.h"
#include "machine/tuning/TuningTips.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

namespace velmora::app {

namespace {

// There is no default case, so compilers that check enum switches can point out a colour added
// later. Neutral and a value outside the enum both end at the last return.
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

// The number goes into the object name, so 1095 gives icon1095, by which the widget can be found.
// The neutral picture stands until the first Draw.
IconLabel* MakeIcon(QWidget* parent, int id, const QString& tip) {
    auto* icon = new IconLabel(parent);
    icon->setObjectName(QStringLiteral("icon%1").arg(id));
    icon->ShowIcon(IndicatorIcon("neutral"), QStringLiteral("neutral"));
    icon->setToolTip(tip);
    return icon;
}

QLabel* MakeLabel(QWidget* parent, int id) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("label%1").arg(id));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QPushButton* MakeButton(QWidget* parent, int id, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QStringLiteral("button%1").arg(id));
    // Inside a QDialog, Enter presses an auto-default button; this keeps Enter in an edit from
    // starting an action there.
    button->setAutoDefault(false);
    return button;
}

void ShowLamp(IconLabel* icon, const char* colour) {
    icon->ShowIcon(IndicatorIcon(colour), QLatin1String(colour));
}

// Draw runs on every status record, so a text that has not changed is left alone.
void SetText(QLabel* label, const QString& text) {
    if (label->text() != text) {
        label->setText(text);
    }
}

} // namespace

// Hands the presenter the frame's command port, state, store and motion objects, so this view
// works on the same ones as the frame.
CTuningDlg::CTuningDlg(CMainFrame& frame)
    : CControllerView(frame), presenter_(frame.CommandPort(), frame.State(), frame.Store(),
                                         frame.Access(), frame.EstopWarning(), frame.Motion()),
      analysis_(machine::ReadAxisSampleFrom(frame.Link())) {
    setObjectName(QStringLiteral("CTuningDlg"));
    // Passed by address, so analysis_ has to live as long as the presenter uses it. It is attached
    // in the body because both members exist by then.
    presenter_.AttachAnalysis(&analysis_);
    presenter_.AttachUnstored(&frame.Unstored());
    BuildLayout();
}

QWidget* CTuningDlg::BuildAxisChoice() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* choice = new QButtonGroup(row);
    // Each pair holds the numbers of the radio button and of the fault icon; the pair's position
    // is the axis number.
    const std::array<std::pair<int, int>, 3> ids = {{{1106, 1203}, {1107, 1206}, {1108, 1209}}};
    for (std::size_t axis = 0; axis < ids.size(); ++axis) {
        axisButtons_[axis] =
            new QRadioButton(QString(QLatin1Char(static_cast<char>('X' + axis))), row);
        axisButtons_[axis]->setObjectName(QStringLiteral("radio%1").arg(ids[axis].first));
        // The button's id in the group is the axis number, so idClicked can go to AxisClicked
        // without a lookup.
        choice->addButton(axisButtons_[axis], static_cast<int>(axis));
        axisIcons_[axis] = MakeIcon(row, ids[axis].second, machine::TuningAxisIconTip());
        connect(axisIcons_[axis], &IconLabel::DoubleClicked, this, &CTuningDlg::ClearFaults);
        layout->addWidget(axisButtons_[axis]);
        layout->addWidget(axisIcons_[axis]);
        layout->addSpacing(12);
    }
    layout->addStretch(1);
    axisButtons_[0]->setChecked(true);
    // idClicked follows the user's clicks and not setChecked, so Draw can set the buttons without
    // selecting an axis again.
    connect(choice, &QButtonGroup::idClicked, this, &CTuningDlg::AxisClicked);
    return row;
}

QGroupBox* CTuningDlg::BuildParameters() {
    auto* group = new QGroupBox(QStringLiteral("Gains and Limits"), this);
    auto* grid = new QGridLayout(group);
    // The six gains in two columns, then the windows and limits.
    const auto& table = machine::TuningFieldTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const machine::TuningFieldInfo& info = table[i];
        auto* edit = new QLineEdit(group);
        edit->setObjectName(QStringLiteral("edit%1").arg(info.id));
        edit->setAlignment(Qt::AlignRight);
        // Leaves room for a sign, six decimals and a two-digit exponent.
        edit->setMinimumWidth(
            edit->fontMetrics().horizontalAdvance(QStringLiteral("-0.000000e+00")));
        // Lets eventFilter tell the presenter when an edit gains or loses the focus.
        edit->installEventFilter(this);
        // Stored under the field's enum value and not its place in the table, because eventFilter,
        // Apply and DrawFields treat the index in fields_ as a TuningField.
        fields_[static_cast<std::size_t>(info.field)] = edit;
        auto* label = new QLabel(QLatin1String(info.label), group);
        label->setBuddy(edit);
        // Two fields share a row, each as a label and an edit. Entry 5 lands in row 2, column 2;
        // entry 6 starts the second block in row 3, column 0; entry 9 goes to row 4, column 2.
        const bool gain = i < 6;
        const int row = gain ? static_cast<int>(i / 2) : static_cast<int>(3 + (i - 6) / 2);
        const int column = static_cast<int>(i % 2) * 2;
        grid->addWidget(label, row, column);
        grid->addWidget(edit, row, column + 1);
    }
    // Rot to Lin is shown but never typed in; DrawFields leaves its enabled state alone, so it
    // stays greyed.
    QLineEdit* rotToLin = fields_[static_cast<std::size_t>(machine::TuningField::RotToLin)];
    rotToLin->setReadOnly(true);
    rotToLin->setEnabled(false);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    apply_ = MakeButton(group, 1121, QStringLiteral("Apply"));
    allSettings_ = MakeButton(group, 1079, QStringLiteral("All Settings..."));
    allSettings_->setToolTip(machine::AllSettingsTip());
    connect(apply_, &QPushButton::clicked, this, &CTuningDlg::Apply);
    connect(this, &CTuningDlg::AllSettingsRequested, &Frame(), &CMainFrame::OpenMotionSettings);
    // Within one thread, emit returns after the frame's slot has run, so the presenter hears of
    // the closed settings afterwards and Draw shows what they changed.
    connect(allSettings_, &QPushButton::clicked, this, [this] {
        emit AllSettingsRequested(presenter_.Axis());
        presenter_.SettingsDialogClosed();
        Draw();
    });
    autoTune_ = new QPushButton(QStringLiteral("Auto-Tune..."), group);
    autoTune_->setObjectName(QStringLiteral("buttonAutoTune"));
    connect(autoTune_, &QPushButton::clicked, this, &CTuningDlg::OpenAutoTune);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(apply_);
    buttons->addWidget(allSettings_);
    buttons->addWidget(autoTune_);
    // Row 6 stays free for up to twelve table entries: entry 11 lands in row 3 + 5 / 2 = 5, and a
    // further one would share the buttons' row.
    grid->addLayout(buttons, 6, 0, 1, 4);
    return group;
}

QGroupBox* CTuningDlg::BuildMotion() {
    axisGroup_ = new QGroupBox(QStringLiteral("X-Axis"), this);
    axisGroup_->setObjectName(QStringLiteral("group1620"));
    move_ = new TuningMovePanel(axisGroup_);
    auto* layout = new QVBoxLayout(axisGroup_);
    layout->addWidget(move_);

    auto* states = new QHBoxLayout;
    // The order is motion, fault, limit, the same as in the tips below and in the parts array of
    // Draw.
    const std::array<std::pair<int, int>, 3> ids = {{{1508, 1511}, {1509, 1512}, {1510, 1513}}};
    const std::array<QString, 3> tips = {machine::TuningStateTip(), machine::TuningFaultTip(),
                                         machine::TuningLimitTip()};
    for (std::size_t i = 0; i < ids.size(); ++i) {
        stateIcons_[i] = MakeIcon(axisGroup_, ids[i].first, tips[i]);
        stateLabels_[i] = MakeLabel(axisGroup_, ids[i].second);
        // Sized once for the longest state text, so a state change repaints the label alone
        // and never asks the window for a new layout (they change several times a second).
        const QFontMetrics metrics = stateLabels_[i]->fontMetrics();
        stateLabels_[i]->setFixedSize(metrics.horizontalAdvance(QStringLiteral("Synchronization")),
                                      metrics.height());
        states->addWidget(stateIcons_[i]);
        states->addWidget(stateLabels_[i]);
        states->addStretch(1);
    }
    // Of the three lamps, only the fault lamp clears faults on a double click.
    connect(stateIcons_[1], &IconLabel::DoubleClicked, this, &CTuningDlg::ClearFaults);
    layout->addLayout(states);

    // The panel's signals all go through Move, which reads the form as shown, passes it to the
    // presenter and shows either the message or the settled form.
    connect(move_, &TuningMovePanel::ControlModeActivated, this,
            [this] { Move([this](const auto& form) { presenter_.ControlModeChanged(form); }); });
    connect(move_, &TuningMovePanel::ProfileActivated, this,
            [this] { Move([this](const auto& form) { presenter_.ProfileChanged(form); }); });
    connect(move_, &TuningMovePanel::SetClicked, this, [this](int index) {
        Move([this, index](const auto& form) { presenter_.SetTarget(index, form); });
    });
    connect(move_, &TuningMovePanel::GoClicked, this, [this](int index) {
        Move([this, index](const auto& form) { presenter_.Go(index, form); });
    });
    connect(move_, &TuningMovePanel::CycleClicked, this,
            [this] { Move([this](const auto& form) { presenter_.Cycle(form); }); });
    connect(move_, &TuningMovePanel::StopClicked, this,
            [this] { Move([this](const auto& form) { presenter_.Stop(form); }); });
    return axisGroup_;
}

QGroupBox* CTuningDlg::BuildEStop() {
    auto* group = new QGroupBox(QStringLiteral("ESTOP"), this);
    // The index is cast to EStopSource in Draw, so both arrays must keep that enum's order.
    const std::array<int, 3> iconIds = {1095, 7457, 4012};
    const std::array<int, 3> lineIds = {4007, 1179, 4011};
    // The three icons share one place; the one shown is the source that matters most.
    auto* stack = new QGridLayout;
    for (std::size_t i = 0; i < iconIds.size(); ++i) {
        estopIcons_[i] = MakeIcon(group, iconIds[i], machine::TuningEStopTip());
        stack->addWidget(estopIcons_[i], 0, 0);
        connect(estopIcons_[i], &IconLabel::DoubleClicked, this, &CTuningDlg::ClearFaults);
    }
    auto* lines = new QVBoxLayout;
    for (std::size_t i : {2U, 1U, 0U}) {
        estopLines_[i] = MakeLabel(group, lineIds[i]);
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

QWidget* CTuningDlg::BuildDialogButtons() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The zoom motor and platen tuning dialogs are the frame's Tools commands (the frame hands
    // them the status while they are open): the buttons run them and follow their enabling.
    for (const auto& [id, command, text] :
         {std::tuple{1194, cmd::kZoomMotorTuning, "Zoom Motor Tuning..."},
          std::tuple{1195, cmd::kPlatenTuning, "Platen Tuning..."}}) {
        QPushButton* button = MakeButton(row, id, QLatin1String(text));
        QAction* action = Frame().Action(command);
        // Captures the pointers by value, because the lambda outlives this pass of the loop.
        const auto follow = [button, action] {
            button->setEnabled(action->isEnabled());
            button->setToolTip(action->toolTip());
        };
        // The changed signal only reports later changes, so the button takes its first state from
        // a direct call.
        follow();
        // With the button as context, Qt drops the connection when the button is destroyed, even
        // if the action lives on.
        connect(action, &QAction::changed, button, follow);
        // trigger returns after the command's slots have run; only then is the presenter told that
        // a settings dialog has closed.
        connect(button, &QPushButton::clicked, this, [this, action] {
            action->trigger();
            presenter_.SettingsDialogClosed();
            Draw();
        });
        layout->addWidget(button);
    }
    layout->addStretch(1);
    return row;
}

// The Draw after the save reads the store mark again, so the row shows where the save has left it.
TuningStoreRow* CTuningDlg::BuildStoreRow() {
    storeRow_ = new TuningStoreRow(this);
    connect(storeRow_, &TuningStoreRow::StoreRequested, this, [this] {
        Frame().Transfer().SaveConfiguration();
        Draw();
    });
    return storeRow_;
}

void CTuningDlg::BuildLayout() {
    plot_ = new TuningPlotPanel(this);
    plot_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    // The figures of a move right under the buttons that make it.
    stepResponse_ = new StepResponseGroup(this);

    auto* side = new QVBoxLayout;
    side->addWidget(BuildAxisChoice());
    side->addWidget(BuildParameters());
    side->addWidget(BuildStoreRow());
    side->addWidget(BuildMotion());
    side->addWidget(stepResponse_);
    side->addWidget(BuildEStop());
    side->addWidget(BuildDialogButtons());
    side->addStretch(1);

    // The runs of the view's moves under the live plot, to compare gains by.
    runs_ = new TuningRunsPanel(this);
    auto* right = new QSplitter(Qt::Vertical, this);
    right->addWidget(plot_);
    right->addWidget(runs_);
    // With the factors 3 and 2, the plot takes three fifths of any height gained and the runs two
    // fifths.
    right->setStretchFactor(0, 3);
    right->setStretchFactor(1, 2);
    const auto saved = [this](const QString& done) { Frame().StatusBar().ActionDone(done); };
    connect(plot_, &TuningPlotPanel::Saved, this, saved);
    connect(runs_, &TuningRunsPanel::Saved, this, saved);

    auto* layout = new QHBoxLayout(this);
    // With stretch 0 the side column keeps its preferred width, and the splitter takes the extra
    // width of the window.
    layout->addLayout(side, 0);
    layout->addWidget(right, 1);
}

// Prefills the travel window from the two positions typed in the move panel. The dialog copies the
// encoder scale, so a define block read later does not change an open dialog. The caller deletes
// the dialog; its parent does so only if the view goes first.
AutoTuneDialog* CTuningDlg::MakeAutoTune() {
    const machine::AxisMoveForm shown = move_->Form();
    const auto axis = static_cast<std::size_t>(presenter_.Axis());
    return new AutoTuneDialog(
        Frame().Link(), presenter_.Axis(), presenter_.Screen().autoTuneWhy,
        machine::autotune::AutoTunePresenter::DefaultForm(shown.position1, shown.position2),
        machine::autotune::ScaleOf(Frame().Store().read.define.at(axis)), this);
}

// exec runs its own event loop, so status records can still reach this view while the dialog is
// open. The report is a reference into the dialog's presenter, so the dialog is deleted only after
// it has been read. Without a report, or when the new gains were not kept, the presenter is told
// false.
void CTuningDlg::OpenAutoTune() {
    AutoTuneDialog* dialog = MakeAutoTune();
    dialog->exec();
    const std::optional<machine::autotune::TuneReport>& report = dialog->Presenter().Report();
    presenter_.AutoTuneClosed(report && report->newGainsKept);
    delete dialog;
    Draw();
}

// SetUp must come first, since both the move form and Draw read what it prepares. The move form is
// shown separately because Draw does not fill it.
void CTuningDlg::InitialUpdate() {
    presenter_.SetUp();
    move_->Show(presenter_.ShownMoveForm());
    Draw();
    CControllerView::InitialUpdate();
}

void CTuningDlg::EngineeringUnlocked() {
    presenter_.AccessGranted();
    Draw();
}

// The presenter is told before polling starts, so the first status finds it connected. Each poll
// has two steps, the machine status and the axis feedback.
void CTuningDlg::OnLinkUp() {
    presenter_.OnConnected();
    StartPolling(
        machine::kTuningPollPeriod,
        {machine::ReadStatusStep(Frame().Link()), machine::ReadAxisFeedbackStep(Frame().Link())},
        "status");
    Draw();
}

void CTuningDlg::OnLinkDown() {
    presenter_.OnDisconnected();
    StopPolling();
    Draw();
}

void CTuningDlg::OnStatus(const link::MachineStatus& status) {
    presenter_.OnStatus(status);
    // Shown only after a change, because showing the form on every status would overwrite what the
    // user is typing in the move panel.
    if (Frame().Motion().FormChanged()) {
        move_->Show(presenter_.ShownMoveForm());
    }
    // The presenter decides when an edit has held the focus long enough to give it up; the focus
    // moves before Draw, so the redraw already reflects it.
    if (presenter_.Tick()) {
        MoveFocusToFeedback();
    }
    Draw();
}

void CTuningDlg::OnLeadCalibration(const records::LeadCalibration& leads) {
    (void)leads; // the frame's state keeps the lead in use
    presenter_.OnLeadCalibration();
    Draw();
}

// The plot takes every sample, but no full Draw runs here. Only when the presenter reports a
// change are the step figures and the runs shown again, which keeps the frequent path short.
void CTuningDlg::OnAxisFeedback(const machine::AxisFeedback& feedback) {
    plot_->OnFeedback(feedback);
    if (presenter_.OnFeedbackTick()) {
        stepResponse_->Show(presenter_.Screen().stepFigures);
        runs_->Show(presenter_.Runs());
    }
}

std::optional<machine::MoveForm> CTuningDlg::ShownMoveForm() const {
    return presenter_.FullMoveForm(move_->Form());
}

// Only watches: the event always goes on to the base class, so the edit still handles its own
// focus change. The position found in fields_ is the TuningField value.
bool CTuningDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        const auto found = std::find(fields_.begin(), fields_.end(), watched);
        if (found != fields_.end()) {
            presenter_.EditFocusChanged(
                static_cast<machine::TuningField>(std::distance(fields_.begin(), found)),
                event->type() == QEvent::FocusIn);
        }
    }
    return CControllerView::eventFilter(watched, event);
}

// Does nothing when the focus is outside the gain and limit fields, so it never pulls the user out
// of another control.
void CTuningDlg::MoveFocusToFeedback() {
    const auto focused = std::find(fields_.begin(), fields_.end(), QApplication::focusWidget());
    if (focused == fields_.end()) {
        return;
    }
    // The plot's LinPosCmd display takes the focus; without one the edit just gives it up.
    if (auto* feedback = plot_->findChild<QWidget*>(QStringLiteral("edit1130"))) {
        feedback->setFocus(Qt::OtherFocusReason);
    } else {
        (*focused)->clearFocus();
    }
}

// The presenter may refuse the new axis, with or without a message. The click has already moved
// the radio button by then, so the final Draw is needed to put it back on the presenter's axis.
void CTuningDlg::AxisClicked(int axis) {
    if (!presenter_.SelectAxis(axis, move_->Form())) {
        if (const QString message = presenter_.TakeMessage(); !message.isEmpty()) {
            QMessageBox::warning(this, QStringLiteral("Velmora"), message);
        }
    } else {
        move_->Show(presenter_.ShownMoveForm());
    }
    Draw();
}

// The handler gets the form as read from the panel at this moment. When the presenter leaves no
// message, the panel shows the form as the presenter settled it, so any value it changed becomes
// visible.
template <typename Handler> void CTuningDlg::Move(Handler handler) {
    handler(move_->Form());
    if (const QString message = presenter_.TakeMessage(); !message.isEmpty()) {
        // The fields keep what was typed, so the user can mend it.
        QMessageBox::warning(this, QStringLiteral("Velmora"), message);
    } else {
        move_->Show(presenter_.ShownMoveForm());
    }
    Draw();
}

// fields_ is ordered by TuningField, so the texts come out in the order the presenter expects.
machine::TuningFieldTexts CTuningDlg::FieldTexts() const {
    machine::TuningFieldTexts texts;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        texts[i] = fields_[i]->text();
    }
    return texts;
}

// Has three endings: a refused field gets a message and the focus, another failure goes to the
// status bar and a message box, and success goes to the status bar alone. Draw comes first, so the
// view behind a message box is already up to date.
void CTuningDlg::Apply() {
    const machine::ApplyOutcome outcome = presenter_.Apply(FieldTexts());
    Draw();
    if (outcome.refusedField) {
        QMessageBox::warning(this, QStringLiteral("Velmora"), outcome.message);
        QLineEdit* edit = fields_[static_cast<std::size_t>(*outcome.refusedField)];
        // Has to follow the message box, which holds the focus while it is open. With the text
        // selected, the next key replaces the refused value.
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
        return;
    }
    if (!outcome.message.isEmpty()) {
        Frame().StatusBar().ActionFailed(outcome.message);
        QMessageBox::warning(this, QStringLiteral("Velmora"), outcome.message);
    } else {
        Frame().StatusBar().ActionDone(outcome.done);
    }
}

// Shared by the double clicks on the axis icons, the fault lamp and the ESTOP icons; the frame
// does the clearing and its answer goes to the presenter.
void CTuningDlg::ClearFaults() {
    presenter_.FaultsCleared(Frame().ClearFaults());
    Draw();
}

void CTuningDlg::UpdatePlot() {
    const machine::TuningScreen& screen = presenter_.Screen();
    // Taken once into a local, because both the clear and the scale check below need it.
    const bool cleared = presenter_.TakePlotCleared();
    // An axis change calls SetAxis alone; ClearAndRedraw is for a clear on the same axis.
    if (screen.axis != plotAxis_) {
        plotAxis_ = screen.axis;
        plot_->SetAxis(screen.axis);
    } else if (cleared) {
        plot_->ClearAndRedraw();
    }
    // A new axis, a lead reply or a define block read back may change the scales.
    const machine::PlotScales scales = presenter_.Scales();
    // scalesShown_ is empty before the first call, so the scales are sent at least once. After a
    // clear they are sent again even if they are equal.
    if (cleared || !scalesShown_ || *scalesShown_ != scales) {
        scalesShown_ = scales;
        plot_->SetScales(scales.linearResolution, scales.rotaryResolution, scales.leadInUse);
    }
    plot_->SetGains(presenter_.Gains());
    // Unchanged leaves the plot as it is, so a redraw neither freezes it again nor ends a freeze.
    switch (presenter_.TakeFreeze()) {
    case machine::PlotFreeze::Freeze:
        plot_->Freeze();
        break;
    case machine::PlotFreeze::EndFreeze:
        plot_->EndFreeze();
        break;
    case machine::PlotFreeze::Unchanged:
        break;
    }
}

void CTuningDlg::DrawFields() {
    const machine::TuningScreen& screen = presenter_.Screen();
    const auto rotToLin = static_cast<std::size_t>(machine::TuningField::RotToLin);
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        // What the user types stays until the fields are loaded again; Rot to Lin is only shown.
        if ((screen.fieldsLoaded != fieldsShown_ || i == rotToLin) &&
            fields_[i]->text() != screen.fields[i]) {
            fields_[i]->setText(screen.fields[i]);
            // setText leaves the cursor at the end, which would scroll a long number; position 0
            // shows its leading digits.
            fields_[i]->setCursorPosition(0);
        }
        if (i != rotToLin) {
            fields_[i]->setEnabled(screen.fieldEnabled[i]);
        }
        fields_[i]->setToolTip(screen.fieldWhy[i]);
    }
    // Recorded after the loop, because setting it inside would make the remaining fields look
    // loaded and keep their old text.
    fieldsShown_ = screen.fieldsLoaded;
}

// Safe to repeat, since it sets the state from the presenter's screen and not from the widgets;
// handlers therefore call it after a refusal too.
void CTuningDlg::Draw() {
    const machine::TuningScreen& screen = presenter_.Screen();
    Frame().SetCaption(screen.title);
    setWindowTitle(screen.viewText);

    for (std::size_t axis = 0; axis < axisButtons_.size(); ++axis) {
        // In an exclusive group, setting the checked button to false has no effect; checking the
        // right one clears the other, so the order of the loop does not matter.
        axisButtons_[axis]->setChecked(static_cast<int>(axis) == screen.axis);
        axisButtons_[axis]->setEnabled(screen.connected);
        ShowLamp(axisIcons_[axis], screen.axisFaulted[axis] ? "red" : "neutral");
    }
    axisGroup_->setTitle(screen.groupCaption);
    DrawFields();
    apply_->setEnabled(screen.applyEnabled);
    apply_->setToolTip(screen.applyWhy);
    // Storing is allowed under the same condition as Apply and gives the same reason when it is
    // not.
    storeRow_->Show(presenter_.StoreMark(), screen.applyEnabled, screen.applyWhy);
    allSettings_->setEnabled(screen.connected);
    autoTune_->setEnabled(screen.autoTuneEnabled);
    autoTune_->setToolTip(screen.autoTuneEnabled
                              ? QStringLiteral("Measures the axis inside a travel window, proposes "
                                               "gains with stability margins and proves them on "
                                               "a test move.")
                              : screen.autoTuneWhy);
    allSettings_->setToolTip(screen.connected
                                 ? machine::AllSettingsTip()
                                 : machine::GreyedReason(machine::Needs::Controller, false, false));
    move_->SetMotionEnabled(screen.motionEnabled, screen.motionWhy);
    plot_->SetControlsEnabled(
        screen.connected, screen.connected
                              ? QString()
                              : machine::GreyedReason(machine::Needs::Controller, false, false));

    const machine::AxisIndicatorRow& row = screen.selected;
    // Holds pointers to the texts in the presenter's screen, which avoids copying them on each
    // redraw; they are used only within this call.
    const std::array<std::pair<machine::Lamp, const QString*>, 3> parts = {
        {{row.motion, &row.motionText}, {row.fault, &row.faultText}, {row.limit, &row.limitText}}};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        ShowLamp(stateIcons_[i], LampColour(parts[i].first, "red"));
        SetText(stateLabels_[i], *parts[i].second);
    }
    stepResponse_->Show(screen.stepFigures);
    runs_->Show(presenter_.Runs());
    const machine::EStopIndicators& estop = presenter_.EStop();
    for (std::size_t i = 0; i < estopIcons_.size(); ++i) {
        const machine::EStopIndicator& indicator =
            estop.Indicator(static_cast<machine::EStopSource>(i));
        ShowLamp(estopIcons_[i], EStopColourName(indicator.colour));
        // The three icons lie in one grid cell, so these flags decide which of them the user sees.
        estopIcons_[i]->setVisible(indicator.visible);
        SetText(estopLines_[i], indicator.line);
    }
    UpdatePlot();
}

} // namespace velmora::app
