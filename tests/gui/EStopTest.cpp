// E-stops, fault clearing and the unsafe mode on the simulated controller.

#include "GuiRig.h"
#include "app/ResultIcon.h"
#include "app/dialogs/CUnsafeModeDlg.h"
#include "app/dialogs/EStopDialog.h"
#include "app/views/configuration/CMachineSetupAndConfigDlg.h"
#include "machine/estop/UnsafeModePresenter.h"

#include <QPushButton>
#include <QTest>

namespace cmd = velmora::app::cmd;
using velmora::sim::EStopCircuit;
using velmora::test::GuiRig;

namespace {

void press(GuiRig& rig, EStopCircuit circuit) {
    rig.machine->WithController([circuit](velmora::sim::Controller& c) { c.PressEStop(circuit); });
}

void release(GuiRig& rig, EStopCircuit circuit) {
    rig.machine->WithController(
        [circuit](velmora::sim::Controller& c) { c.ReleaseEStop(circuit); });
}

bool warningShows(GuiRig& rig, const QString& start) {
    return rig.waitFor([&rig, &start] {
        const velmora::app::EStopDialog* dialog = rig.frame->estopDialog();
        return dialog != nullptr && dialog->isVisible() && dialog->text().startsWith(start);
    });
}

bool pendantIs(GuiRig& rig, std::uint8_t value) {
    return rig.waitFor([&rig, value] { return rig.frame->lastEStopBytes().pendant == value; });
}

} // namespace

class EStopTest : public QObject {
    Q_OBJECT

private slots:
    void clearFaultsIsRefusedWhileAnEStopIsActivated() {
        GuiRig rig;
        QVERIFY(rig.waitIdle());
        press(rig, EStopCircuit::Chassis);
        QVERIFY(rig.waitFor([&rig] { return rig.frame->lastEStopBytes().chassis == 1; }));
        QVERIFY(!rig.frame->clearFaults());
        QVERIFY(warningShows(rig, QStringLiteral("The Estop must be released")));
    }

    void pendantReleaseWarnsAndANewActivationClosesTheWarning() {
        GuiRig rig;
        QVERIFY(rig.waitIdle());
        press(rig, EStopCircuit::Pendant);
        QVERIFY(pendantIs(rig, 1));
        auto* view =
            qobject_cast<velmora::app::CMachineSetupAndConfigDlg*>(rig.frame->activeView());
        QVERIFY(rig.waitFor([view] {
            return view->estopText() == QStringLiteral("E-Stop Activated!") ||
                   view->machineState() != 6;
        }));
        release(rig, EStopCircuit::Pendant);
        QVERIFY(warningShows(rig, QStringLiteral("The Emergency Stop button has been released")));
        press(rig, EStopCircuit::Pendant);
        QVERIFY(rig.waitFor([&rig] { return !rig.frame->estopWarning().isShown(); }));
        QVERIFY(rig.frame->estopDialog() == nullptr);
    }

    void warningOkClearsTheFaults() {
        GuiRig rig;
        QVERIFY(rig.waitIdle());
        press(rig, EStopCircuit::Pendant);
        QVERIFY(pendantIs(rig, 1));
        release(rig, EStopCircuit::Pendant);
        QVERIFY(warningShows(rig, QStringLiteral("The Emergency Stop button has been released")));
        QTest::keyClick(rig.frame->estopDialog(), Qt::Key_Return);
        QVERIFY(!rig.frame->estopDialog()->isVisible());
        // The controller takes the confirmation: the pendant circuit reads inactive again.
        QVERIFY(pendantIs(rig, 0));
    }

    void unsafeModeDisablesItsButtonsAfterUse() {
        GuiRig rig;
        QVERIFY(rig.waitIdle());
        bool followingWasEnabled = false;
        {
            auto answer = velmora::test::answerPassword(velmora::test::kUnsafePassword);
            auto dialog = velmora::test::answerNextDialog(
                "velmora::app::CUnsafeModeDlg", [&followingWasEnabled](QWidget* widget) {
                    auto* unsafe = static_cast<velmora::app::CUnsafeModeDlg*>(widget);
                    followingWasEnabled = unsafe->followingButton()->isEnabled();
                    QTest::mouseClick(unsafe->followingButton(), Qt::LeftButton);
                    QTest::mouseClick(unsafe->synchronizationButton(), Qt::LeftButton);
                    QVERIFY(!unsafe->followingButton()->isEnabled());
                    QVERIFY(!unsafe->synchronizationButton()->isEnabled());
                    unsafe->accept();
                });
            rig.frame->action(cmd::UnsafeMode)->trigger();
        }
        QVERIFY(followingWasEnabled);
        QCOMPARE(rig.liveBlocks().tuning[1].uiFollowingErrWindow,
                 velmora::machine::kFaultWindowOff);
        QCOMPARE(rig.liveBlocks().define[2].uiSyncErrWindow, velmora::machine::kFaultWindowOff);

        bool bothDisabled = false;
        {
            auto answer = velmora::test::answerPassword(velmora::test::kUnsafePassword);
            auto dialog = velmora::test::answerNextDialog(
                "velmora::app::CUnsafeModeDlg", [&bothDisabled](QWidget* widget) {
                    auto* unsafe = static_cast<velmora::app::CUnsafeModeDlg*>(widget);
                    bothDisabled = !unsafe->followingButton()->isEnabled() &&
                                   !unsafe->synchronizationButton()->isEnabled();
                    unsafe->accept();
                });
            rig.frame->action(cmd::UnsafeMode)->trigger();
        }
        QVERIFY(bothDisabled);
        QVERIFY(!rig.frame->access().engineeringUnlocked());
    }

    void doubleClickOnTheConfigurationViewsEStopIconClearsFaults() {
        GuiRig rig;
        QVERIFY(rig.waitIdle());
        auto* icon = rig.frame->activeView()->findChild<velmora::app::IconLabel*>(
            QStringLiteral("icon1095"));
        QVERIFY(icon != nullptr);
        press(rig, EStopCircuit::Chassis);
        QVERIFY(rig.waitFor([&rig] { return rig.frame->lastEStopBytes().chassis == 1; }));
        QTest::mouseDClick(icon, Qt::LeftButton);
        QVERIFY(warningShows(rig, QStringLiteral("The Estop must be released")));

        release(rig, EStopCircuit::Chassis);
        QVERIFY(rig.waitFor([&rig] { return rig.frame->lastEStopBytes().chassis == 2; }));
        QTest::mouseDClick(icon, Qt::LeftButton);
        // The clear closes the warning and the controller takes it as the confirmation.
        QVERIFY(!rig.frame->estopWarning().isShown());
        QVERIFY(rig.waitFor([&rig] { return rig.frame->lastEStopBytes().chassis == 0; }));
    }

    void aRefusedUnsafeModeWriteIsShownAndItsButtonStays() {
        GuiRig rig;
        QVERIFY(rig.waitIdle());
        rig.machine->WithFaults([](velmora::sim::FaultInjector& faults) {
            faults.Add(velmora::sim::InjectedFault::Refuse, velmora::sim::CommandId{11, 31}, 1);
        });
        bool buttonStayed = false;
        QString failure;
        {
            auto answer = velmora::test::answerPassword(velmora::test::kUnsafePassword);
            auto dialog = velmora::test::answerNextDialog(
                "velmora::app::CUnsafeModeDlg", [&](QWidget* widget) {
                    auto* unsafe = static_cast<velmora::app::CUnsafeModeDlg*>(widget);
                    QTest::mouseClick(unsafe->followingButton(), Qt::LeftButton);
                    buttonStayed = unsafe->followingButton()->isEnabled();
                    failure = unsafe->failureText();
                    unsafe->accept();
                });
            rig.frame->action(cmd::UnsafeMode)->trigger();
        }
        QVERIFY(buttonStayed);
        QVERIFY(failure.contains(QStringLiteral("following error fault is still enabled")));
        QVERIFY(rig.store.read.tuning[0].uiFollowingErrWindow != velmora::machine::kFaultWindowOff);
    }

    void aWrongUnsafePasswordOpensNothing() {
        GuiRig rig;
        QVERIFY(rig.waitIdle());
        bool opened = false;
        auto answer = velmora::test::answerPassword(velmora::test::kEngineeringPassword);
        auto dialog = velmora::test::answerNextDialog("velmora::app::CUnsafeModeDlg",
                                                      [&opened](QWidget* widget) {
                                                          opened = true;
                                                          static_cast<QDialog*>(widget)->reject();
                                                      });
        rig.frame->action(cmd::UnsafeMode)->trigger();
        rig.run(100);
        QVERIFY(!opened);
    }
};

QTEST_MAIN(EStopTest)
#include "EStopTest.moc"
