// The Testing view bound to its presenter and the shared axis motion, on the simulated
// controller: it opens from the View menu, draws the live status, moves an axis, refuses a
// velocity that is no number, says why a move was not sent, stops on Esc, and shows and clears
// an axis fault.

#include "GuiRig.h"
#include "app/ResultIcon.h"
#include "app/charts/Chart.h"
#include "app/views/testing/CVelmoraDlg.h"
#include "machine/LogFolder.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

namespace cmd = velmora::app::cmd;
using velmora::test::GuiRig;

namespace {

// Gives null when no child has both this name and this type.
template <typename T> T* Find(GuiRig& rig, const char* name) {
    return rig.frame->findChild<T*>(QLatin1String(name));
}

// A label that is not there comes back as "<missing name>", so a comparison fails with the name in
// its output instead of crashing on a null pointer.
QString Text(GuiRig& rig, const char* label) {
    auto* found = Find<QLabel>(rig, label);
    return found != nullptr ? found->text() : QStringLiteral("<missing %1>").arg(label);
}

// Brings the rig to the state the tests start from, or returns null if a step fails. The log
// folder is set before the view opens, because the view's cycle counts live in that folder and
// must come from the test's temporary one.
velmora::app::CVelmoraDlg* OpenTesting(GuiRig& rig, const QTemporaryDir& logs) {
    if (!rig.WaitIdle() || !rig.frame->Logs().SetPath(logs.path())) {
        return nullptr;
    }
    rig.frame->Action(cmd::kViewTesting)->trigger();
    auto* view = qobject_cast<velmora::app::CVelmoraDlg*>(rig.frame->ActiveView());
    // The title is the sign that the machine has been found and is idle. Returning earlier would
    // let a test click before the view is ready for it.
    if (view == nullptr || !rig.WaitFor([&rig] {
            return rig.frame->windowTitle() ==
                   QLatin1String("Testing (Machine Found!) : Machine Idle");
        })) {
        return nullptr;
    }
    return view;
}

} // namespace

// Each test builds its own rig and log folder, so a fault, an e-stop or a cycle count from one
// test cannot reach the next. What depends on machine status is awaited with WaitFor(); what must
// happen within the click itself is compared at once.
class TestingViewTest : public QObject {
    Q_OBJECT

private slots:
    void OpensLiveFromTheViewMenu() {
        GuiRig rig;
        QTemporaryDir logs;
        QVERIFY(OpenTesting(rig, logs) != nullptr);
        QVERIFY(rig.frame->Action(cmd::kViewTesting)->isChecked());
        // Charts fill, thermometers and e-stops show, the cycle counts come from the log folder.
        auto* position = Find<velmora::charts::Chart>(rig, "chart1000");
        QVERIFY(position != nullptr);
        QVERIFY(rig.WaitFor([position] { return position->Count(0) >= 3; }));
        auto* temperature = Find<QLineEdit>(rig, "edit1430");
        QVERIFY(rig.WaitFor([temperature] { return !temperature->text().isEmpty(); }));
        QCOMPARE(Text(rig, "label4007"), QStringLiteral("Pendant E-Stop : INACTIVE"));
        // The log folder is new and empty, so all three counts start from zero.
        QCOMPARE(Text(rig, "label1178"), QStringLiteral("0, 0, 0"));
        QVERIFY(QFile::exists(logs.filePath(QStringLiteral("alternating_cycle_count.txt"))));
        QVERIFY(Find<QPushButton>(rig, "button1014")->isEnabled());
    }

    void GoMovesTheAxisUntilItSettles() {
        GuiRig rig;
        QTemporaryDir logs;
        QVERIFY(OpenTesting(rig, logs) != nullptr);
        // Targets are taken relative to the position read here, so the test does not depend on
        // where the simulated axis starts.
        const double start = rig.frame->State().PositionMm()[0];
        Find<QLineEdit>(rig, "edit1006")->setText(QString::number(start - 60.0));
        Find<QPushButton>(rig, "button1015")->click(); // Go 2
        // Both conditions are needed: the label may still read "Settled" from before the move,
        // while the position alone could match with the axis still in motion.
        const bool arrived = rig.WaitFor([&rig, start] {
            return Text(rig, "label3427") == "Settled" &&
                   std::abs(rig.frame->State().PositionMm()[0] - (start - 60.0)) < 0.01;
        });
        QVERIFY2(arrived, qPrintable(QStringLiteral("at %1 of %2, %3, velocity %4")
                                         .arg(rig.frame->State().PositionMm()[0])
                                         .arg(start - 60.0)
                                         .arg(Text(rig, "label3427"))
                                         .arg(Find<QLineEdit>(rig, "edit1007")->text())));
    }

    void AVelocityThatIsNoNumberSendsNothing() {
        GuiRig rig;
        QTemporaryDir logs;
        QVERIFY(OpenTesting(rig, logs) != nullptr);
        const double start = rig.frame->State().PositionMm()[1];
        Find<QLineEdit>(rig, "edit1024")->setText(QString::number(start - 30.0));
        Find<QLineEdit>(rig, "edit1025")->setText(QStringLiteral("fast"));
        // Made before the click, so it is in place when the message box opens.
        velmora::test::MessageBoxCatcher boxes;
        Find<QPushButton>(rig, "button1033")->click(); // Y Go 2
        QCOMPARE(boxes.Texts(), QStringList{QStringLiteral("Enter a number.")});
        QCOMPARE(Find<QLineEdit>(rig, "edit1025")->text(), QStringLiteral("fast"));
        // Lets the machine run on before looking, so that a move sent in spite of the message
        // would have time to show. The position is then compared exactly, since the axis should
        // not have moved at all.
        rig.Run(600);
        QCOMPARE(rig.frame->State().PositionMm()[1], start);
        QVERIFY(Text(rig, "label3437") != QLatin1String("Moving"));
    }

    void AnAxisFaultShowsAndADoubleClickClearsIt() {
        GuiRig rig;
        QTemporaryDir logs;
        QVERIFY(OpenTesting(rig, logs) != nullptr);
        // The fault is raised in the simulated controller, so the view can only learn of it from
        // what the machine reports.
        rig.machine->WithController([](velmora::sim::Controller& c) {
            c.FaultAxis(2, velmora::sim::AxisFault::Following);
        });
        QVERIFY(rig.WaitFor([&rig] { return Text(rig, "label3448") == "Following"; }));
        auto* icon = Find<velmora::app::IconLabel>(rig, "icon1209");
        QCOMPARE(icon->State(), QStringLiteral("darkred"));
        QTest::mouseDClick(icon, Qt::LeftButton);
        QVERIFY(rig.WaitFor([&rig] { return Text(rig, "label3448").isEmpty(); }));
    }

    void AMoveAnEStopBlocksSaysWhyInTheStatusBar() {
        GuiRig rig;
        QTemporaryDir logs;
        QVERIFY(OpenTesting(rig, logs) != nullptr);
        rig.machine->WithController(
            [](velmora::sim::Controller& c) { c.PressEStop(velmora::sim::EStopCircuit::Pendant); });
        // The frame must have seen the e-stop before the click; otherwise the move might be judged
        // on the old state.
        QVERIFY(rig.WaitFor([&rig] { return rig.frame->LastEStopBytes().pendant == 1; }));
        const double start = rig.frame->State().PositionMm()[1];
        Find<QLineEdit>(rig, "edit1024")->setText(QString::number(start - 30.0));
        Find<QPushButton>(rig, "button1033")->click(); // Y Go 2
        // Read with no wait, so the reason has to be in the status bar by the time the click
        // returns.
        QCOMPARE(Text(rig, "statusLastAction"),
                 QStringLiteral("Y: not moved: the pendant e-stop is activated"));
    }

    // Esc anywhere in the window (here in a field) is Stop All Axes: the cycle ends and the
    // axis stops where it is; the toolbar with the button stays in every view.
    // The counts the cycle step writes to the counter file show in the label as they change,
    // not only when a field or a button next redraws the panels.
    void TheCycleCountShowsWhatTheCounterFileHolds() {
        GuiRig rig;
        QTemporaryDir logs;
        QVERIFY(OpenTesting(rig, logs) != nullptr);
        const double start = rig.frame->State().PositionMm()[0];
        Find<QLineEdit>(rig, "edit1005")->setText(QString::number(start));
        Find<QLineEdit>(rig, "edit1006")->setText(QString::number(start - 5.0));
        for (const char* box : {"check1197", "check1177"}) {
            Find<QCheckBox>(rig, box)->setChecked(true); // Enable X, Log Cycle Count
        }
        for (const char* box : {"check1198", "check1199"}) {
            Find<QCheckBox>(rig, box)->setChecked(false); // Y and Z stay where they are
        }
        Find<QPushButton>(rig, "button1617")->click(); // grouped Cycle 1-2
        QFile counts(logs.filePath(QStringLiteral("alternating_cycle_count.txt")));
        const auto fileCounts = [&counts] {
            if (!counts.open(QIODevice::ReadOnly)) {
                return QString();
            }
            const QStringList lines =
                QString::fromLatin1(counts.readAll()).split(QLatin1Char('\n'));
            counts.close();
            return lines.mid(0, 3).join(QStringLiteral(", "));
        };
        // The comma makes this match a first count of exactly 2, not 20 or 21.
        QVERIFY2(rig.WaitFor([&] { return fileCounts().startsWith(QLatin1String("2,")); }),
                 qPrintable(fileCounts()));
        // The cycle is stopped before the comparison, so the counts stand still while label and
        // file are read one after the other. The short run gives the label time to take up the
        // last change.
        rig.frame->Action(cmd::kStopAllAxes)->trigger();
        rig.Run(300);
        QCOMPARE(Text(rig, "label1178"), fileCounts());
    }

    void EscapeStopsARunningCycle() {
        GuiRig rig;
        QTemporaryDir logs;
        QVERIFY(OpenTesting(rig, logs) != nullptr);
        auto* toolbarStop = rig.frame->Action(cmd::kStopAllAxes);
        QVERIFY(toolbarStop != nullptr && toolbarStop->isEnabled());
        const double start = rig.frame->State().PositionMm()[0];
        Find<QLineEdit>(rig, "edit1005")->setText(QString::number(start));
        Find<QLineEdit>(rig, "edit1006")->setText(QString::number(start - 80.0));
        Find<QPushButton>(rig, "button1016")->click(); // X Cycle 1-2
        // Waits until the axis has really left its start, 1 mm into a stroke of 80, so that Esc
        // interrupts a move and not a cycle that has yet to begin.
        const bool moving = rig.WaitFor(
            [&rig, start] { return std::abs(rig.frame->State().PositionMm()[0] - start) > 1.0; });
        QVERIFY2(moving, qPrintable(QStringLiteral("%1 at %2, %3")
                                        .arg(Text(rig, "statusLastAction"))
                                        .arg(rig.frame->State().PositionMm()[0])
                                        .arg(Text(rig, "label3427"))));
        QVERIFY(rig.frame->State().CycleRunning());

        auto* field = Find<QLineEdit>(rig, "edit1007");
        // The key goes to a line edit that has the focus, which shows that a field does not keep
        // Esc for itself.
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Escape);
        // The cycle flag and the status text must change within the key press, so neither is
        // awaited. The axis needs time to slow down, so "Settled" is.
        QVERIFY(!rig.frame->State().CycleRunning());
        QCOMPARE(Text(rig, "statusLastAction"), QStringLiteral("All axes: stopped"));
        QVERIFY(rig.WaitFor([&rig] { return Text(rig, "label3427") == "Settled"; }));
        // A cycle that was still alive would start its next stroke during this run and carry the
        // axis away from the noted position.
        const double stoppedAt = rig.frame->State().PositionMm()[0];
        rig.Run(600);
        QVERIFY(std::abs(rig.frame->State().PositionMm()[0] - stoppedAt) < 0.01);

        // The stop action must still belong to some widget, and the safety toolbar must be
        // visible, after a switch to each of the other views.
        for (const int view : {cmd::kViewTuning, cmd::kViewConfiguration}) {
            rig.frame->Action(view)->trigger();
            QVERIFY(!toolbarStop->associatedObjects().isEmpty());
            auto* bar = rig.frame->findChild<QToolBar*>(QStringLiteral("safetyToolBar"));
            QVERIFY(bar != nullptr && bar->isVisible());
        }
    }
};

QTEST_MAIN(TestingViewTest)
#include "TestingViewTest.moc"
