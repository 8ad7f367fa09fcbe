// The on-screen joystick opened from the Testing view on the simulated controller: an armed
// area holds the pointer and jogs its axes from where the pointer is, disarming stops them,
// closing the dialog or turning to another window stops them and lets the pointer go; Enter and
// Esc leave it open.

#include "GuiRig.h"
#include "app/ResultIcon.h"
#include "app/dialogs/COnScreenJoystickDlg.h"
#include "app/dialogs/JoystickPad.h"
#include "app/views/testing/CVelmoraDlg.h"
#include "machine/LogFolder.h"

#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace cmd = velmora::app::cmd;
using velmora::app::COnScreenJoystickDlg;
using velmora::app::JoystickPad;
using velmora::test::GuiRig;

namespace {

// Searches all descendants by object name and type. Null means that either one does not match.
template <typename T> T* Find(QObject* parent, const char* name) {
    return parent->findChild<T*>(QLatin1String(name));
}

// A missing label yields a text that names it, so a comparison fails with a readable message and
// no null pointer is used.
QString Text(GuiRig& rig, const char* label) {
    auto* found = Find<QLabel>(rig.frame.get(), label);
    return found != nullptr ? found->text() : QStringLiteral("<missing %1>").arg(label);
}

// The log folder is moved to the caller's temporary directory before the view opens. The title is
// awaited because it shows both that the view has changed and that the machine is idle.
bool OpenTesting(GuiRig& rig, const QTemporaryDir& logs) {
    if (!rig.WaitIdle() || !rig.frame->Logs().SetPath(logs.path())) {
        return false;
    }
    rig.frame->Action(cmd::kViewTesting)->trigger();
    return rig.WaitFor([&rig] {
        return rig.frame->windowTitle() == QLatin1String("Testing (Machine Found!) : Machine Idle");
    });
}

// Null covers a missing or disabled button, a dialog that did not open and one that never reached
// the screen. The dialog can be deleted on closing, so a caller that goes on after that needs a
// QPointer.
COnScreenJoystickDlg* OpenJoystick(GuiRig& rig) {
    auto* button = Find<QPushButton>(rig.frame.get(), "button1231");
    if (button == nullptr || !button->isEnabled()) {
        return nullptr;
    }
    button->click();
    auto* dialog = Find<COnScreenJoystickDlg>(rig.frame.get(), "COnScreenJoystickDlg");
    if (dialog == nullptr || !QTest::qWaitForWindowExposed(dialog)) {
        return nullptr;
    }
    return dialog;
}

double Position(GuiRig& rig, int axis) {
    return rig.frame->State().PositionMm()[static_cast<std::size_t>(axis)];
}

// Stopped: the axis reports itself settled and stays where it is.
bool Stopped(GuiRig& rig, int axis, const char* motionLabel) {
    if (!rig.WaitFor([&] { return Text(rig, motionLabel) == QLatin1String("Settled"); })) {
        return false;
    }
    // The position is taken only after the label says settled and is compared again after a
    // further run. An axis still creeping would move more than 0.01 mm in that time, even with the
    // label already changed.
    const double at = Position(rig, axis);
    rig.Run(600);
    return std::abs(Position(rig, axis) - at) < 0.01;
}

// Turns fractions of the pad, measured from its left and bottom edges, into a screen position.
// Widget y grows downwards, so the height is flipped: on a pad of 200 by 100, (0.5, 0.95) is the
// point (100, 5), near the top.
QPoint Inside(const JoystickPad* pad, double across, double up) {
    return pad->mapToGlobal(QPoint(static_cast<int>(pad->width() * across),
                                   static_cast<int>(pad->height() * (1.0 - up))));
}

} // namespace

// Each test opens the Testing view and works on real pads: a double click arms one, the system
// cursor is then moved over it, and the axis position read from the frame shows whether it jogs. A
// test that moves an axis ends by checking that it has come to rest, each time after a different
// way of disarming.
class OnScreenJoystickTest : public QObject {
    Q_OBJECT

private slots:
    void TheButtonOpensTheDialogOnlyWithAMachine() {
        GuiRig rig;
        QTemporaryDir logs;
        QVERIFY(OpenTesting(rig, logs));
        auto* button = Find<QPushButton>(rig.frame.get(), "button1231");
        QVERIFY(button->isEnabled());
        QVERIFY(button->toolTip().isEmpty());
        rig.machine->Unplug();
        // The loss of the machine is noticed only as the rig runs on, so the button is polled. The
        // tooltip, empty while the button works, must then have a text.
        QVERIFY(rig.WaitFor([button] { return !button->isEnabled(); }));
        QVERIFY(!button->toolTip().isEmpty());
    }

    void AnArmedAreaJogsFromThePointerAndDisarmingStops() {
        GuiRig rig;
        QTemporaryDir logs;
        QVERIFY(OpenTesting(rig, logs));
        COnScreenJoystickDlg* dialog = OpenJoystick(rig);
        QVERIFY(dialog != nullptr);
        QVERIFY(dialog->isModal());
        auto* xy = Find<JoystickPad>(dialog, "area1232");
        auto* command = Find<QLineEdit>(dialog, "edit1245");
        // Taken before arming, since the axis may move as soon as the pad follows the cursor.
        const double start = Position(rig, 0);

        // The double click is sent straight to the pad and does not move the system cursor. That
        // is done separately with QCursor::setPos, which sets the direction and size of the jog.
        QTest::mouseDClick(xy, Qt::LeftButton, {}, xy->rect().center());
        QVERIFY(xy->Armed());
        QCOMPARE(QWidget::mouseGrabber(), xy);
        QCOMPARE(Find<velmora::app::IconLabel>(dialog, "icon1234")->State(),
                 QStringLiteral("green"));
        // Towards the right edge: X runs in the positive direction and the field shows it.
        QCursor::setPos(Inside(xy, 0.95, 0.5));
        // Asking for 2 mm beyond the start proves the direction as well as the movement; a jog the
        // wrong way would time out.
        QVERIFY(rig.WaitFor([&] { return Position(rig, 0) > start + 2.0; }));
        QVERIFY(command->text().toDouble() > 0.0);
        // The pointer cannot leave the armed area.
        QCursor::setPos(xy->mapToGlobal(QPoint(xy->width() + 80, -40)));
        QVERIFY(rig.WaitFor([xy] { return xy->ScreenRect().contains(QCursor::pos()); }));

        // The same gesture on an armed pad disarms it. Pad and mouse grab are checked without
        // waiting, the axis with time to slow down.
        QTest::mouseDClick(xy, Qt::LeftButton, {}, xy->rect().center());
        QVERIFY(!xy->Armed());
        QCOMPARE(QWidget::mouseGrabber(), nullptr);
        QVERIFY(Stopped(rig, 0, "label3427"));
        QVERIFY(dialog->isVisible());
        dialog->accept();
    }

    void ClosingTheDialogStopsTheAxisAndFreesThePointer() {
        GuiRig rig;
        QTemporaryDir logs;
        QVERIFY(OpenTesting(rig, logs));
        // Closing deletes the dialog, and a QPointer then turns null, which is what the wait below
        // looks for.
        QPointer<COnScreenJoystickDlg> dialog = OpenJoystick(rig);
        QVERIFY(dialog != nullptr);
        auto* z = Find<JoystickPad>(dialog, "area1233");
        const double start = Position(rig, 2);

        QTest::mouseDClick(z, Qt::LeftButton, {}, z->rect().center());
        QVERIFY(z->Armed());
        QCursor::setPos(Inside(z, 0.5, 0.95)); // near the top: Z up
        QVERIFY(rig.WaitFor([&] { return Position(rig, 2) > start + 2.0; }));

        Find<QPushButton>(dialog, "buttonCancel")->click();
        // The pads go with the dialog, so z must not be used from here on. The dialog was closed
        // while armed, so the grab has to be released on that path too.
        QVERIFY(rig.WaitFor([&dialog] { return dialog.isNull(); }));
        QCOMPARE(QWidget::mouseGrabber(), nullptr);
        QVERIFY(Stopped(rig, 2, "label3447"));
    }

    void AnotherWindowTakingOverDisarmsAndStops() {
        GuiRig rig;
        QTemporaryDir logs;
        QVERIFY(OpenTesting(rig, logs));
        QPointer<COnScreenJoystickDlg> dialog = OpenJoystick(rig);
        QVERIFY(dialog != nullptr);
        auto* xy = Find<JoystickPad>(dialog, "area1232");
        const double start = Position(rig, 1);
        QTest::mouseDClick(xy, Qt::LeftButton, {}, xy->rect().center());
        QCursor::setPos(Inside(xy, 0.5, 0.95)); // near the top: Y up
        QVERIFY(rig.WaitFor([&] { return Position(rig, 1) > start + 2.0; }));

        // A second top-level window of this process takes the activation away from the dialog, as
        // a window of another program would. The change arrives through the window system, so
        // disarming is polled.
        QWidget other;
        other.setWindowTitle(QStringLiteral("another program"));
        other.show();
        other.activateWindow();
        QVERIFY(rig.WaitFor([xy] { return !xy->Armed(); }));
        QCOMPARE(QWidget::mouseGrabber(), nullptr);
        QVERIFY(Stopped(rig, 1, "label3437"));
        QVERIFY(dialog->isVisible());
        dialog->reject();
    }

    // The dialog's Stop All Axes and Esc disarm the areas and stop the axes; the dialog stays.
    void StopAndEscapeDisarmAndStop() {
        GuiRig rig;
        QTemporaryDir logs;
        QVERIFY(OpenTesting(rig, logs));
        QPointer<COnScreenJoystickDlg> dialog = OpenJoystick(rig);
        QVERIFY(dialog != nullptr);
        auto* xy = Find<JoystickPad>(dialog, "area1232");
        // Both passes use the same dialog, so the second one also shows that a pad can be armed
        // again after a stop. The start is read anew because the first pass has moved X.
        for (const bool byKey : {false, true}) {
            const double start = Position(rig, 0);
            QTest::mouseDClick(xy, Qt::LeftButton, {}, xy->rect().center());
            QVERIFY(xy->Armed());
            QCursor::setPos(Inside(xy, 0.95, 0.5));
            QVERIFY(rig.WaitFor([&] { return Position(rig, 0) > start + 2.0; }));
            if (byKey) {
                QTest::keyClick(dialog, Qt::Key_Escape);
            } else {
                Find<QPushButton>(dialog, "buttonStop")->click();
            }
            // Checked without waiting: the click or key press itself must disarm the pad, before
            // the axis has come to rest.
            QVERIFY(!xy->Armed());
            QCOMPARE(QWidget::mouseGrabber(), nullptr);
            QCOMPARE(Text(rig, "statusLastAction"), QStringLiteral("All axes: stopped"));
            QVERIFY(Stopped(rig, 0, "label3427"));
            QVERIFY(dialog->isVisible());
        }
        dialog->accept();
    }

    void EnterAndEscapeLeaveItOpen() {
        GuiRig rig;
        QTemporaryDir logs;
        QVERIFY(OpenTesting(rig, logs));
        QPointer<COnScreenJoystickDlg> dialog = OpenJoystick(rig);
        QVERIFY(dialog != nullptr);
        // A plain QDialog closes on Esc and lets Return and the keypad's Enter press its default
        // button. With no pad armed, none of the three may close this one.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTest::keyClick(dialog, Qt::Key_Return);
        QTest::keyClick(dialog, Qt::Key_Enter);
        QVERIFY(dialog->isVisible());
        // The OK button is still a way out, and it deletes the dialog just as Cancel does.
        Find<QPushButton>(dialog, "buttonOK")->click();
        QVERIFY(rig.WaitFor([&dialog] { return dialog.isNull(); }));
    }
};

QTEST_MAIN(OnScreenJoystickTest)
#include "OnScreenJoystickTest.moc"
