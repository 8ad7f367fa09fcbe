// E-stops, fault clearing and the unsafe mode on the simulated controller.

#include "GuiRig.h"
#include "app/ResultIcon.h"
#include "app/dialogs/CUnsafeModeDlg.h"
#include "app/dialogs/EStopDialog.h"
#include "app/views/configuration/CMachineSetupAndConfigDlg.h"
#include "machine/estop/EStopWarning.h"
#include "machine/estop/UnsafeModePresenter.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>

namespace cmd = velmora::app::cmd;
using velmora::sim::EStopCircuit;
using velmora::test::GuiRig;

namespace {

// Changes the simulated controller alone. The frame learns of the press when it next reads the
// E-stop bytes, so the tests wait for LastEStopBytes before they go on.
void Press(GuiRig& rig, EStopCircuit circuit) {
    rig.machine->WithController([circuit](velmora::sim::Controller& c) { c.PressEStop(circuit); });
}

void Release(GuiRig& rig, EStopCircuit circuit) {
    rig.machine->WithController(
        [circuit](velmora::sim::Controller& c) { c.ReleaseEStop(circuit); });
}

// Compares just the start of the text. The dialog is fetched anew at each poll because the frame
// holds none while no warning is up, and a pointer kept from an earlier poll could be stale.
bool WarningShows(GuiRig& rig, const QString& start) {
    return rig.WaitFor([&rig, &start] {
        const velmora::app::EStopDialog* dialog = rig.frame->EstopDialog();
        return dialog != nullptr && dialog->isVisible() && dialog->Text().startsWith(start);
    });
}

// As these tests use the bytes, a circuit reads 1 while pressed, 2 once released but not yet
// confirmed, and 0 after the faults are cleared.
bool PendantIs(GuiRig& rig, std::uint8_t value) {
    return rig.WaitFor([&rig, value] { return rig.frame->LastEStopBytes().pendant == value; });
}

} // namespace

// Each test that needs the tool builds its own GuiRig, so no press, fault or disabled button
// carries over to the next. A press or release has to be seen by the frame before the test acts on
// it; otherwise the action would meet the previous circuit state.
class EStopTest : public QObject {
    Q_OBJECT

private slots:
    // The warning's text changes while it is open (a press, Clear All Fault, a release); each
    // time the window must grow or shrink so that every line of the new text shows.
    void TheWarningFitsEachNewTextWhileOpen() {
        using velmora::machine::WarningText;
        velmora::app::EStopDialog dialog;
        dialog.SetText(velmora::machine::WarningTextString(WarningText::ReleaseBeforeClearing));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* label = dialog.findChild<QLabel*>(QStringLiteral("text3962"));
        QVERIFY(label != nullptr);
        // Each entry differs from the text before it, the one set before show() included, so no
        // step passes merely because nothing had to change.
        for (const WarningText text :
             {WarningText::ChassisReleased, WarningText::PendantReleased,
              WarningText::ReleaseBeforeClearing, WarningText::ChassisReleased}) {
            dialog.SetText(velmora::machine::WarningTextString(text));
            QCOMPARE(dialog.Text(), velmora::machine::WarningTextString(text));
            // The new layout may arrive with a later event, hence the retry. The label wraps its
            // text, so the height it needs depends on its present width; a lower label would cut
            // off the last lines.
            QTRY_VERIFY(label->height() >= label->heightForWidth(label->width()));
            QVERIFY(dialog.rect().contains(label->geometry()));
            QVERIFY(dialog.height() >= dialog.layout()->totalHeightForWidth(dialog.width()));
        }
    }

    void ClearFaultsIsRefusedWhileAnEStopIsActivated() {
        GuiRig rig;
        QVERIFY(rig.WaitIdle());
        Press(rig, EStopCircuit::Chassis);
        // Without this wait ClearFaults could run before the frame knows of the press, and there
        // would be no reason to refuse.
        QVERIFY(rig.WaitFor([&rig] { return rig.frame->LastEStopBytes().chassis == 1; }));
        QVERIFY(!rig.frame->ClearFaults());
        QVERIFY(WarningShows(rig, QStringLiteral("The Estop must be released")));
    }

    void PendantReleaseWarnsAndANewActivationClosesTheWarning() {
        GuiRig rig;
        QVERIFY(rig.WaitIdle());
        Press(rig, EStopCircuit::Pendant);
        QVERIFY(PendantIs(rig, 1));
        auto* view =
            qobject_cast<velmora::app::CMachineSetupAndConfigDlg*>(rig.frame->ActiveView());
        // The text is required just in machine state 6; in another state the wait ends at once.
        QVERIFY(rig.WaitFor([view] {
            return view->EstopText() == QStringLiteral("E-Stop Activated! (Pendant)") ||
                   view->MachineState() != 6;
        }));
        Release(rig, EStopCircuit::Pendant);
        QVERIFY(WarningShows(rig, QStringLiteral("The Emergency Stop button has been released")));
        Press(rig, EStopCircuit::Pendant);
        // The warning goes when the frame reads the second press, not at the call above, so this
        // has to wait. Once it is closed the frame no longer holds a dialog.
        QVERIFY(rig.WaitFor([&rig] { return !rig.frame->EstopWarning().IsShown(); }));
        QVERIFY(rig.frame->EstopDialog() == nullptr);
    }

    void WarningOkClearsTheFaults() {
        GuiRig rig;
        QVERIFY(rig.WaitIdle());
        Press(rig, EStopCircuit::Pendant);
        QVERIFY(PendantIs(rig, 1));
        Release(rig, EStopCircuit::Pendant);
        QVERIFY(WarningShows(rig, QStringLiteral("The Emergency Stop button has been released")));
        // Return confirms the warning from the keyboard. The window hides while the key is handled
        // and is checked at once, but the controller's byte needs a wait.
        QTest::keyClick(rig.frame->EstopDialog(), Qt::Key_Return);
        QVERIFY(!rig.frame->EstopDialog()->isVisible());
        // The controller takes the confirmation: the pendant circuit reads inactive again.
        QVERIFY(PendantIs(rig, 0));
    }

    void UnsafeModeDisablesItsButtonsAfterUse() {
        GuiRig rig;
        QVERIFY(rig.WaitIdle());
        bool followingWasEnabled = false;
        {
            // Both answers are armed before the trigger, which does not return until the dialogs
            // it opens are closed. The scope ends them before the second round arms its own pair.
            auto answer = velmora::test::AnswerPassword(velmora::test::kUnsafePassword);
            auto dialog = velmora::test::AnswerNextDialog(
                "velmora::app::CUnsafeModeDlg", [&followingWasEnabled](QWidget* widget) {
                    auto* unsafe = static_cast<velmora::app::CUnsafeModeDlg*>(widget);
                    // Read before the click, since the click is what disables the button.
                    followingWasEnabled = unsafe->FollowingButton()->isEnabled();
                    QTest::mouseClick(unsafe->FollowingButton(), Qt::LeftButton);
                    QTest::mouseClick(unsafe->SynchronizationButton(), Qt::LeftButton);
                    QVERIFY(!unsafe->FollowingButton()->isEnabled());
                    QVERIFY(!unsafe->SynchronizationButton()->isEnabled());
                    unsafe->accept();
                });
            rig.frame->Action(cmd::kUnsafeMode)->trigger();
        }
        QVERIFY(followingWasEnabled);
        // Entries past the first are checked, so a write that reached entry 0 alone would fail
        // here.
        QCOMPARE(rig.LiveBlocks().tuning[1].uiFollowingErrWindow,
                 velmora::machine::kFaultWindowOff);
        QCOMPARE(rig.LiveBlocks().define[2].uiSyncErrWindow, velmora::machine::kFaultWindowOff);

        // The second visit clicks neither button: they must already be disabled when the dialog
        // opens, because the faults were switched off in the first round.
        bool bothDisabled = false;
        {
            auto answer = velmora::test::AnswerPassword(velmora::test::kUnsafePassword);
            auto dialog = velmora::test::AnswerNextDialog(
                "velmora::app::CUnsafeModeDlg", [&bothDisabled](QWidget* widget) {
                    auto* unsafe = static_cast<velmora::app::CUnsafeModeDlg*>(widget);
                    bothDisabled = !unsafe->FollowingButton()->isEnabled() &&
                                   !unsafe->SynchronizationButton()->isEnabled();
                    unsafe->accept();
                });
            rig.frame->Action(cmd::kUnsafeMode)->trigger();
        }
        QVERIFY(bothDisabled);
        // The unsafe password opens this dialog without granting engineering access.
        QVERIFY(!rig.frame->Access().EngineeringUnlocked());
    }

    void DoubleClickOnTheConfigurationViewsEStopIconClearsFaults() {
        GuiRig rig;
        QVERIFY(rig.WaitIdle());
        auto* icon = rig.frame->ActiveView()->findChild<velmora::app::IconLabel*>(
            QStringLiteral("icon1095"));
        QVERIFY(icon != nullptr);
        Press(rig, EStopCircuit::Chassis);
        QVERIFY(rig.WaitFor([&rig] { return rig.frame->LastEStopBytes().chassis == 1; }));
        // The same double-click is used twice: refused with a warning while the byte is 1,
        // accepted once it is 2.
        QTest::mouseDClick(icon, Qt::LeftButton);
        QVERIFY(WarningShows(rig, QStringLiteral("The Estop must be released")));

        Release(rig, EStopCircuit::Chassis);
        // The release must have reached the frame first, or the second double-click could be
        // refused like the first.
        QVERIFY(rig.WaitFor([&rig] { return rig.frame->LastEStopBytes().chassis == 2; }));
        QTest::mouseDClick(icon, Qt::LeftButton);
        // The clear closes the warning and the controller takes it as the confirmation.
        QVERIFY(!rig.frame->EstopWarning().IsShown());
        QVERIFY(rig.WaitFor([&rig] { return rig.frame->LastEStopBytes().chassis == 0; }));
    }

    void ARefusedUnsafeModeWriteIsShownAndItsButtonStays() {
        GuiRig rig;
        QVERIFY(rig.WaitIdle());
        // The refusal is set up before the dialog opens, because the write goes out as soon as the
        // button is clicked.
        rig.machine->WithFaults([](velmora::sim::FaultInjector& faults) {
            faults.Add(velmora::sim::InjectedFault::Refuse, velmora::sim::CommandId{11, 31}, 1);
        });
        bool buttonStayed = false;
        QString failure;
        {
            auto answer = velmora::test::AnswerPassword(velmora::test::kUnsafePassword);
            auto dialog = velmora::test::AnswerNextDialog(
                "velmora::app::CUnsafeModeDlg", [&](QWidget* widget) {
                    auto* unsafe = static_cast<velmora::app::CUnsafeModeDlg*>(widget);
                    QTest::mouseClick(unsafe->FollowingButton(), Qt::LeftButton);
                    // Button state and failure text are copied out before accept, as the dialog is
                    // not to be touched after this callback.
                    buttonStayed = unsafe->FollowingButton()->isEnabled();
                    failure = unsafe->FailureText();
                    unsafe->accept();
                });
            rig.frame->Action(cmd::kUnsafeMode)->trigger();
        }
        QVERIFY(buttonStayed);
        QVERIFY(failure.contains(QStringLiteral("following error fault is still enabled")));
        // The refused value must not show up in the blocks read from the controller either; the
        // fault window there is still in force.
        QVERIFY(rig.store.read.tuning[0].uiFollowingErrWindow != velmora::machine::kFaultWindowOff);
    }

    void AWrongUnsafePasswordOpensNothing() {
        GuiRig rig;
        QVERIFY(rig.WaitIdle());
        bool opened = false;
        // A password that is valid elsewhere in the tool is used, which proves that the two are
        // not interchangeable.
        auto answer = velmora::test::AnswerPassword(velmora::test::kEngineeringPassword);
        auto dialog = velmora::test::AnswerNextDialog("velmora::app::CUnsafeModeDlg",
                                                      [&opened](QWidget* widget) {
                                                          opened = true;
                                                          // Should the dialog open after all, rejecting it
                                                          // lets the trigger return, so the test fails on the
                                                          // flag instead of hanging.
                                                          static_cast<QDialog*>(widget)->reject();
                                                      });
        rig.frame->Action(cmd::kUnsafeMode)->trigger();
        // Leaves time for a dialog that opens late to be caught by the polling answer before the
        // flag is read.
        rig.Run(100);
        QVERIFY(!opened);
    }
};

QTEST_MAIN(EStopTest)
#include "EStopTest.moc"
