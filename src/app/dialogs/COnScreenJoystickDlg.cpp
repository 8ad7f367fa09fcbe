/*
 * Turns the pointer's place in two pads into axis velocities by feeding a
 * machine::OnScreenJoystick from a timer. Each tick holds the pointer, passes the pads' rectangles
 * and the cursor position to the joystick, and redraws from its Screen(), which is the state the
 * widgets show. Double-clicks, the sliders and the stop button act on the same joystick between
 * ticks. Leaving the dialog stops the timer first and then closes the joystick, so no tick follows
 * the stop.
 */
#include "app/dialogs/COnScreenJoystickDlg.h"

#include "app/CMainFrame.h"
#include "app/ResultIcon.h"
#include "app/dialogs/JoystickPad.h"
#include "config/ParameterStore.h"

#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace velmora::app {

namespace {

// The numbers become the object names of a slider and of the labels at its two ends.
struct SliderIds {
    int slider;
    int lowest;
    int highest;
    const char* caption;
};
// The order is X, Y, Z: the row's index is the axis number given to SliderSet and the index into
// the limit texts.
constexpr std::array<SliderIds, 3> kSliders = {{
    {1236, 1239, 1240, "Maximum X-Velocity (mm/s):"},
    {1237, 1241, 1242, "Maximum Y-Velocity (mm/s):"},
    {1238, 1243, 1244, "Maximum Z-Velocity (mm/s):"},
}};
constexpr std::array<std::pair<int, const char*>, 3> kCommandFields = {{
    {1245, "X-Velocity Command (mm/s):"},
    {1246, "Y-Velocity Command (mm/s):"},
    {1247, "Z-Velocity Command (mm/s):"},
}};

// Takes the accessory values from the working set but the defines from the set that was read. It
// is evaluated once, in the constructor, so later changes to the store do not reach the ranges of
// an open dialog.
machine::JoystickSpeedRanges RangesNow(CMainFrame& frame, bool volumeKnown) {
    const config::ParameterStore& store = frame.Store();
    return machine::JoystickSpeeds(store.working.accessory, store.read.define, volumeKnown);
}

QLabel* MakeLabel(QWidget* parent, int id, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("label%1").arg(id));
    return label;
}

// Starts as "neutral", the state name Draw compares with before it changes an icon.
IconLabel* MakeArmedIcon(QWidget* parent, int id) {
    auto* icon = new IconLabel(parent);
    icon->setObjectName(QStringLiteral("icon%1").arg(id));
    icon->ShowIcon(IndicatorIcon("neutral"), QStringLiteral("neutral"));
    icon->setToolTip(QStringLiteral("Green while the area is armed and drives the axes."));
    return icon;
}

} // namespace

// Keeps a reference to the frame and works with its command port and state, so the frame must
// outlive the dialog.
COnScreenJoystickDlg::COnScreenJoystickDlg(CMainFrame& frame, bool volumeKnown, QWidget* parent)
    : QDialog(parent), frame_(frame),
      joystick_(frame.CommandPort(), frame.State(), frame.LastJoystickTick(),
                RangesNow(frame, volumeKnown)) {
    setObjectName(QStringLiteral("COnScreenJoystickDlg"));
    setWindowTitle(QStringLiteral("On-Screen Joystick"));
    // Set before the timer starts, so that messages from the first tick already reach the status
    // bar.
    joystick_.SetReporter([this](const QString& text, bool failed) {
        failed ? frame_.StatusBar().ActionFailed(text) : frame_.StatusBar().ActionDone(text);
    });
    BuildLayout();
    Draw();
    connect(&timer_, &QTimer::timeout, this, &COnScreenJoystickDlg::Tick);
    // Started last, because Tick uses the pads that BuildLayout creates.
    timer_.start(machine::kJoystickPeriod);
}

// After a normal close, done has already called Close, so Close runs a second time here and has to
// tolerate that.
COnScreenJoystickDlg::~COnScreenJoystickDlg() {
    // Destroyed with its view rather than closed: what moves must stop all the same.
    joystick_.Close();
}

// The returned pointer is valid only while the dialog is open.
COnScreenJoystickDlg* COnScreenJoystickDlg::OpenOver(CMainFrame& frame, bool volumeKnown,
                                                     QWidget* parent) {
    auto* dialog = new COnScreenJoystickDlg(frame, volumeKnown, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

void COnScreenJoystickDlg::BuildLayout() {
    const machine::JoystickScreen& screen = joystick_.Screen();
    auto* layout = new QVBoxLayout(this);
    // The areas have fixed sizes; the rest fits around them.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    xyPad_ = new JoystickPad(JoystickPad::Kind::XY, this);
    xyPad_->setObjectName(QStringLiteral("area1232"));
    zPad_ = new JoystickPad(JoystickPad::Kind::Z, this);
    zPad_->setObjectName(QStringLiteral("area1233"));
    armedIcons_[0] = MakeArmedIcon(this, 1234);
    armedIcons_[1] = MakeArmedIcon(this, 1235);
    connect(xyPad_, &JoystickPad::DoubleClicked, this,
            [this] { Toggle(machine::JoystickArea::XY); });
    connect(zPad_, &JoystickPad::DoubleClicked, this, [this] { Toggle(machine::JoystickArea::Z); });

    auto* areas = new QGridLayout;
    auto* xyCaption = new QHBoxLayout;
    xyCaption->addWidget(new QLabel(QStringLiteral("(X, Y):"), this));
    xyCaption->addWidget(armedIcons_[0]);
    xyCaption->addStretch(1);
    auto* zCaption = new QHBoxLayout;
    zCaption->addWidget(new QLabel(QStringLiteral("Z:"), this));
    zCaption->addWidget(armedIcons_[1]);
    zCaption->addStretch(1);
    areas->addLayout(xyCaption, 0, 0);
    areas->addLayout(zCaption, 0, 1);
    areas->addWidget(xyPad_, 1, 0);
    areas->addWidget(zPad_, 1, 1);
    // An empty third column takes the spare width and keeps the pads together on the left.
    areas->setColumnStretch(2, 1);
    layout->addLayout(areas);
    layout->addWidget(new QLabel(
        QStringLiteral("NOTE: Double click in the above area to activate the on-screen joystick."),
        this));
    layout->addWidget(new QLabel(
        QStringLiteral("Double click again to deactivate the on-screen joystick."), this));

    auto* sliders = new QGridLayout;
    for (std::size_t axis = 0; axis < kSliders.size(); ++axis) {
        const SliderIds& ids = kSliders[axis];
        // Two grid rows per axis: captions go in rows 0, 2 and 4, sliders with their limits in
        // rows 1, 3 and 5.
        const int row = static_cast<int>(axis) * 2;
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setObjectName(QStringLiteral("slider%1").arg(ids.slider));
        slider->setRange(0, machine::kJoystickSliderMax);
        slider->setValue(0);
        // The top speed changes when the slider is let go (or stepped from the keyboard), not
        // on every pixel of a drag.
        slider->setTracking(false);
        // The axis is captured by value, since the loop variable is gone when the slider moves.
        // The connection is made after setValue, so the joystick is not told of the starting
        // position.
        connect(slider, &QSlider::valueChanged, this, [this, axis](int position) {
            joystick_.SliderSet(static_cast<int>(axis), position);
        });
        sliders->addWidget(new QLabel(QLatin1String(ids.caption), this), row, 0, 1, 3);
        // The limit texts are taken once here; Draw does not refresh them.
        sliders->addWidget(MakeLabel(this, ids.lowest, screen.lowestText[axis]), row + 1, 0);
        sliders->addWidget(slider, row + 1, 1);
        sliders->addWidget(MakeLabel(this, ids.highest, screen.highestText[axis]), row + 1, 2);
    }
    sliders->setColumnStretch(1, 1);
    layout->addLayout(sliders);

    auto* commands = new QGridLayout;
    for (std::size_t axis = 0; axis < kCommandFields.size(); ++axis) {
        const int column = static_cast<int>(axis);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("edit%1").arg(kCommandFields[axis].first));
        edit->setReadOnly(true);
        edit->setAlignment(Qt::AlignRight);
        commands_[axis] = edit;
        commands->addWidget(new QLabel(QLatin1String(kCommandFields[axis].second), this), 0,
                            column);
        commands->addWidget(edit, 1, column);
    }
    layout->addLayout(commands);

    // No button is a default: Enter must not close the dialog. Stop (and Esc) lets go of the
    // areas and stops every axis, and leaves the dialog open.
    auto* buttons = new QHBoxLayout;
    auto* stop = new QPushButton(QIcon(QStringLiteral(":/icons/stop.svg")),
                                 QStringLiteral("Stop All Axes"), this);
    stop->setObjectName(QStringLiteral("buttonStop"));
    stop->setAutoDefault(false);
    stop->setToolTip(QStringLiteral("Disarms both areas and stops X, Y and Z (Esc)"));
    connect(stop, &QPushButton::clicked, this, &COnScreenJoystickDlg::StopAll);
    buttons->addWidget(stop);
    buttons->addStretch(1);
    for (const auto& [text, accepts] : {std::pair{"OK", true}, std::pair{"Cancel", false}}) {
        auto* button = new QPushButton(QLatin1String(text), this);
        button->setObjectName(accepts ? QStringLiteral("buttonOK")
                                      : QStringLiteral("buttonCancel"));
        button->setAutoDefault(false);
        // Both accept and reject end in done, so either button stops the timer and closes the
        // joystick.
        connect(button, &QPushButton::clicked, this, accepts ? &QDialog::accept : &QDialog::reject);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
}

// Redraws at once, so the icon and the pad do not wait up to a whole period for the next tick.
void COnScreenJoystickDlg::Toggle(machine::JoystickArea area) {
    joystick_.ToggleArmed(area);
    Draw();
}

// Disarming comes first: if an area stayed armed, the next tick could send a velocity again right
// after the stop.
void COnScreenJoystickDlg::StopAll() {
    joystick_.Disarm();
    frame_.StopAllAxes();
    Draw();
}

void COnScreenJoystickDlg::Tick() {
    // The pointer is held before its position is read, so the joystick gets the place after any
    // correction.
    xyPad_->HoldPointer();
    zPad_->HoldPointer();
    // The rectangles and the cursor position are both in screen coordinates. The last argument
    // tells the joystick whether the Testing view is the one shown.
    joystick_.Tick(xyPad_->ScreenRect(), zPad_->ScreenRect(), QCursor::pos(),
                   frame_.ShownView() == ViewKind::Testing);
    Draw();
}

// Copies the joystick's state into the widgets without changing it, so it may be called after any
// action. It needs the widgets from BuildLayout.
void COnScreenJoystickDlg::Draw() {
    const machine::JoystickScreen& screen = joystick_.Screen();
    xyPad_->SetArmed(screen.xyArmed);
    zPad_->SetArmed(screen.zArmed);
    xyPad_->ShowDeflection(screen.xyDeflection);
    // This pad has one axis, so the horizontal part stays at zero.
    zPad_->ShowDeflection({0.0, screen.zDeflection});
    const std::array<bool, 2> armed = {screen.xyArmed, screen.zArmed};
    for (std::size_t i = 0; i < armed.size(); ++i) {
        const char* colour = armed[i] ? "green" : "neutral";
        // Runs on each tick, so an icon is replaced only when its colour name has changed.
        if (armedIcons_[i]->State() != QLatin1String(colour)) {
            armedIcons_[i]->ShowIcon(IndicatorIcon(colour), QLatin1String(colour));
        }
    }
    for (std::size_t axis = 0; axis < commands_.size(); ++axis) {
        // Setting a line edit's text clears its selection; skipping equal text lets the user
        // select and copy a steady value between ticks.
        if (commands_[axis]->text() != screen.commandText[axis]) {
            commands_[axis]->setText(screen.commandText[axis]);
        }
    }
}

// OK, Cancel and the title bar's close button all arrive here. The base call comes last, when the
// joystick has been closed and the final state drawn.
void COnScreenJoystickDlg::done(int result) {
    timer_.stop();
    joystick_.Close();
    Draw();
    QDialog::done(result);
}

// QDialog itself would reject on Esc and press a default button on Enter, so these keys are taken
// before the base class sees them. Accepting the event also keeps it from travelling on to the
// parent.
void COnScreenJoystickDlg::keyPressEvent(QKeyEvent* event) {
    // Only OK and Cancel close the dialog; Esc stops the axes, Enter does nothing here.
    switch (event->key()) {
    case Qt::Key_Escape:
        event->accept();
        StopAll();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void COnScreenJoystickDlg::changeEvent(QEvent* event) {
    // Another window took the user's attention: nobody watches the pointer any more, so the
    // armed areas let go of it and stop their axes.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        // The same event arrives when the dialog becomes active, which the test above excludes.
        // Unlike StopAll this only disarms: with no area armed nothing is done, and the frame's
        // stop for all axes is not called.
        const machine::JoystickScreen& screen = joystick_.Screen();
        if (screen.xyArmed || screen.zArmed) {
            joystick_.Disarm();
            Draw();
        }
    }
    QDialog::changeEvent(event);
}

} // namespace velmora::app
