// The main frame on the simulated controller: start-up and connection, the menu, view switching,
// keys, the engineering unlock and the link going away and coming back.

#include "GuiRig.h"
#include "app/CControllerView.h"
#include "app/SimulatorPanel.h"
#include "app/UpgradeNotifyEvent.h"
#include "app/dialogs/CAboutDlg.h"
#include "app/views/configuration/CMachineSetupAndConfigDlg.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

using velmora::app::CMainFrame;
using velmora::app::ViewKind;
namespace cmd = velmora::app::cmd;

namespace {

// A view that only counts what it receives, standing in for the views later versions add.
class ProbeView : public velmora::app::CControllerView {
public:
    explicit ProbeView(CMainFrame& frame) : CControllerView(frame) {}
    int connects = 0;

    // Counts the calls, so a test can tell one replay of the connection from none or from several.
    void OnLinkUp() override { ++connects; }
};

// Lists the texts in menu order. A separator has an empty text but still takes a place, so it
// counts in the sizes and indexes that the tests compare.
QStringList FileMenuTexts(const CMainFrame& frame) {
    QStringList texts;
    for (const QAction* item : frame.FileMenu()->actions()) {
        texts << item->text();
    }
    return texts;
}

} // namespace

// A test that needs the window builds its own GuiRig, so an unlock, a changed view factory or an
// unplugged link ends with that test.
class MainFrameTest : public QObject {
    Q_OBJECT

private slots:
    void StartsDisconnectedThenFindsTheMachine() {
        velmora::test::GuiRig rig;
        // The rig has started the frame, but nobody has stepped its clock yet, so the window still
        // shows its disconnected state.
        QCOMPARE(rig.frame->windowTitle(),
                 QStringLiteral("Machine Setup And Configuration (Disconnected from Machine )"));
        QVERIFY(!rig.frame->Action(cmd::kClearAllFault)->isEnabled());
        QVERIFY(rig.WaitIdle());
        QVERIFY(rig.frame->Action(cmd::kClearAllFault)->isEnabled());
        auto* view =
            qobject_cast<velmora::app::CMachineSetupAndConfigDlg*>(rig.frame->ActiveView());
        QVERIFY(view != nullptr);
        QCOMPARE(view->LinkText(), QStringLiteral("Connected to Machine"));
        QVERIFY(view->Polling());
        QVERIFY(view->VersionText().startsWith(QStringLiteral("Software Version Name: ")));
    }

    void MenuHasTheTextsShortcutsAndChecks() {
        velmora::test::GuiRig rig;
        // The ampersands are part of the compared text, since they mark the keyboard mnemonics. An
        // empty shortcut is checked too: an item listed with {} must have none. The two entries
        // without a text are reached by their keys alone.
        const struct {
            int id;
            const char* text;
            QKeySequence shortcut;
        } items[] = {
            {cmd::kSaveConfigToPc, "&Save Configuration to PC", {}},
            {cmd::kReloadFirmwareConfig, "&Reload Firmware Configuration", {}},
            {cmd::kUpgradeFirmware, "&Upgrade Firmware", {}},
            {cmd::kExit, "E&xit", QKeySequence(QStringLiteral("Ctrl+Q"))},
            {57643, "&Undo", QKeySequence::Undo},
            {57635, "Cu&t", QKeySequence::Cut},
            {57634, "&Copy", QKeySequence::Copy},
            {57637, "&Paste", QKeySequence::Paste},
            {cmd::kViewConfiguration, "&Configuration", {}},
            {cmd::kViewTuning, "&Tuning", {}},
            {cmd::kViewTesting, "&Testing", {}},
            {cmd::kIndexCountX, "&X", {}},
            {cmd::kCalibrateVolume, "&Calibrate Volume", {}},
            {cmd::kFindVolume, "&Find Volume", {}},
            {cmd::kDiagnosticsConsole, "&Diagnostics Console", {}},
            {cmd::kClearAllFault, "&Clear All Fault", {}},
            {cmd::kResetZbUsb, "&Reset ZB USB", {}},
            {cmd::kLightDiagnostics, "&Light Diagnostics", {}},
            {cmd::kZoomMotorTuning, "&Zoom Motor Tuning...", {}},
            {cmd::kPlatenTuning, "&Platen Tuning...", {}},
            {cmd::kLightCycleEnable, "Enable", {}},
            {cmd::kLightCycleDisable, "Disable", {}},
            {cmd::kAbout, "&About Velmora...", {}},
            {cmd::kEngineeringUnlock, "", QKeySequence(QStringLiteral("Ctrl+Alt+P"))},
            {cmd::kUnsafeMode, "", QKeySequence(QStringLiteral("Ctrl+Alt+U"))},
        };
        for (const auto& item : items) {
            QAction* action = rig.frame->Action(item.id);
            // The message carries the id, because a failure inside the loop would not otherwise
            // tell which row was at fault.
            QVERIFY2(action != nullptr, qPrintable(QString::number(item.id)));
            QCOMPARE(action->text(), QLatin1String(item.text));
            QCOMPARE(action->shortcut(), item.shortcut);
        }
        QVERIFY(rig.frame->Action(cmd::kViewConfiguration)->isChecked());
        // Every view is built: its item can be chosen.
        for (int id : {cmd::kViewConfiguration, cmd::kViewTuning, cmd::kViewTesting}) {
            QVERIFY(rig.frame->Action(id)->isEnabled());
        }
    }

    void SwitchingCreatesAFreshViewThatReplaysTheConnection() {
        velmora::test::GuiRig rig;
        QVERIFY(rig.WaitIdle());
        // The factory is replaced before the switch, because it is used when the view is created.
        rig.frame->SetViewFactory(ViewKind::Testing,
                                  [](CMainFrame& frame) { return new ProbeView(frame); });
        // A QPointer becomes null when its object is destroyed, which lets the test see the old
        // view go without touching freed memory.
        QPointer<velmora::app::CControllerView> first = rig.frame->ActiveView();
        rig.frame->Action(cmd::kViewConfiguration)->trigger();
        QCOMPARE(rig.frame->ActiveView(), first.data()); // already shown: nothing happens

        rig.frame->Action(cmd::kViewTesting)->trigger();
        // No events are processed between the trigger and this check, so the frame has to destroy
        // the old view during the switch itself and not leave it for later deletion.
        QVERIFY(first.isNull());
        // ProbeView has no Q_OBJECT macro, so qobject_cast cannot be used for it and the plain C++
        // cast is needed.
        auto* probe = dynamic_cast<ProbeView*>(rig.frame->ActiveView());
        QVERIFY(probe != nullptr);
        // The link came up before the probe existed. A count of 1 can therefore only come from the
        // frame passing the present state on to the new view.
        QVERIFY(rig.WaitFor([probe] { return probe->connects == 1; }));
        QVERIFY(rig.frame->Action(cmd::kViewTesting)->isChecked());
        QVERIFY(!rig.frame->Action(cmd::kViewConfiguration)->isChecked());

        rig.frame->Action(cmd::kViewConfiguration)->trigger();
        auto* view =
            qobject_cast<velmora::app::CMachineSetupAndConfigDlg*>(rig.frame->ActiveView());
        QVERIFY(view != nullptr);
        // Switching back builds another configuration view, which has to register its own polling,
        // as the first one's ended with it.
        QVERIFY(rig.WaitFor([view] { return view->Polling(); }));
    }

    void UpgradeNoticePausesAndResumesThePolling() {
        velmora::test::GuiRig rig;
        QVERIFY(rig.WaitIdle());
        auto* view = rig.frame->ActiveView();
        QVERIFY(view->Polling());
        // Code 0 pauses and code 2 resumes. sendEvent delivers the event before it returns and
        // does not take ownership, so an event on the stack will do and the result can be checked
        // on the next line.
        velmora::app::UpgradeNotifyEvent pause(0);
        QCoreApplication::sendEvent(view, &pause);
        QVERIFY(rig.frame->Polls().Paused());
        // Polling() tells whether the view is registered, not whether polls are running. The
        // registration has to survive, or the resume would have nothing to continue.
        QVERIFY2(view->Polling(), "the registration outlives the pause");
        velmora::app::UpgradeNotifyEvent resume(2);
        QCoreApplication::sendEvent(view, &resume);
        QVERIFY(!rig.frame->Polls().Paused());
        // Polling carries on: the machine state keeps arriving through the model.
        int statuses = 0;
        QObject::connect(&rig.frame->Model(), &velmora::machine::ControllerModel::StatusReceived,
                         [&statuses] { ++statuses; });
        // Waiting for two statuses shows that polling repeats, where a single one might be a reply
        // already under way.
        QVERIFY(rig.WaitFor([&statuses] { return statuses >= 2; }));
    }

    void EnterAndEscapeNeverCloseTheView() {
        velmora::test::GuiRig rig;
        QVERIFY(rig.WaitIdle());
        QPointer<velmora::app::CControllerView> view = rig.frame->ActiveView();
        auto* serial = view->findChild<QLineEdit*>(QStringLiteral("edit3402"));
        QVERIFY(serial != nullptr);
        // In a plain QDialog, Enter presses the default button and Escape rejects the dialog,
        // either of which could make the view vanish. The keys go both to a field inside the view
        // and to the view itself, as the two take different paths.
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            QTest::keyClick(serial, key);
            QTest::keyClick(view.data(), key);
        }
        // This comes first because the next check would go through a null pointer if the view had
        // been deleted.
        QVERIFY(!view.isNull());
        QVERIFY(view->isVisible());
        QCOMPARE(rig.frame->ActiveView(), view.data());
    }

    void UnlockInsertsTheMenuItemsOnce() {
        velmora::test::GuiRig rig;
        QVERIFY(rig.WaitIdle());
        const QStringList before = FileMenuTexts(*rig.frame);

        // The answer is prepared before the command, because trigger() does not return until the
        // password dialog has been closed. The variable keeps its timer alive until then.
        auto wrong = velmora::test::AnswerPassword(QStringLiteral("wrong"));
        rig.frame->Action(cmd::kEngineeringUnlock)->trigger();
        // A wrong password leaves the menu exactly as it was, as well as the access state.
        QCOMPARE(FileMenuTexts(*rig.frame), before);
        QVERIFY(!rig.frame->Access().EngineeringUnlocked());

        auto right = velmora::test::AnswerPassword(velmora::test::kEngineeringPassword);
        rig.frame->Action(cmd::kEngineeringUnlock)->trigger();
        QVERIFY(rig.frame->Access().EngineeringUnlocked());
        const QStringList after = FileMenuTexts(*rig.frame);
        QCOMPARE(after.size(), before.size() + 2);
        // The new items are placed among the old ones and not added at the end: they land at
        // indexes 1 and 3, with an existing entry between them.
        QCOMPARE(after[1], QStringLiteral("Load Configuration from PC"));
        QCOMPARE(after[3], QStringLiteral("Save Configuration"));
        QVERIFY(rig.frame->Action(cmd::kLoadConfigFromPc)->isEnabled());
        // The unlock has to reach the view already on screen, as no view switch takes place here
        // to rebuild it.
        auto* serial = rig.frame->ActiveView()->findChild<QLineEdit*>(QStringLiteral("edit3402"));
        QVERIFY(serial->isEnabled());

        // A second Ctrl+Alt+P asks nothing and inserts nothing.
        bool asked = false;
        // If a dialog did appear, the watcher would note it and reject it, so the test would fail
        // with a message and not hang in a modal dialog.
        auto watcher =
            velmora::test::AnswerNextDialog("velmora::app::CPasswordDlg", [&asked](QWidget* d) {
                asked = true;
                static_cast<QDialog*>(d)->reject();
            });
        rig.frame->Action(cmd::kEngineeringUnlock)->trigger();
        // Gives the watcher's timer time to run before the flag is read, since an immediate check
        // could miss a late dialog.
        rig.Run(100);
        QVERIFY(!asked);
        QCOMPARE(FileMenuTexts(*rig.frame), after);
    }

    void UnlockWhileDisconnectedInsertsTheItemsGreyed() {
        velmora::test::GuiRig rig;
        // The machine is unplugged before the rig has stepped its clock, so the unlock happens
        // without a connection.
        rig.machine->Unplug();
        auto password = velmora::test::AnswerPassword(velmora::test::kEngineeringPassword);
        rig.frame->Action(cmd::kEngineeringUnlock)->trigger();
        QVERIFY(rig.frame->Action(cmd::kLoadConfigFromPc) != nullptr);
        // Inserting the items depends on the password, and enabling them depends on the link. They
        // must exist here but stay disabled.
        QVERIFY(!rig.frame->Action(cmd::kLoadConfigFromPc)->isEnabled());
        QVERIFY(!rig.frame->Action(cmd::kSaveConfiguration)->isEnabled());
        rig.machine->Replug();
        QVERIFY(rig.WaitIdle());
        // The unlock outlasts the reconnection: the items become usable without a second password.
        QVERIFY(rig.frame->Action(cmd::kLoadConfigFromPc)->isEnabled());
    }

    void UnplugFromTheSimulatorPanelGreysAndReplugRestores() {
        velmora::test::GuiRig rig;
        // The frame is the panel's parent and deletes it, so the test holds only a plain pointer.
        // The panel works on the same simulated machine as the rig.
        auto* panel = new velmora::app::SimulatorPanel(rig.machine, rig.frame.get());
        rig.frame->addDockWidget(Qt::RightDockWidgetArea, panel);
        QVERIFY(rig.WaitIdle());
        QTest::mouseClick(panel->findChild<QWidget*>(QStringLiteral("simUnplug")), Qt::LeftButton);
        // The click only changes the simulated machine. The window learns of the loss through the
        // link, which needs clock steps and events.
        QVERIFY(rig.WaitFor([&rig] { return !rig.frame->State().LinkUp(); }));
        QCOMPARE(rig.frame->windowTitle(),
                 QStringLiteral("Machine Setup And Configuration (Disconnected from Machine )"));
        for (int id : {cmd::kReloadFirmwareConfig, cmd::kUpgradeFirmware, cmd::kClearAllFault,
                       cmd::kFindVolume, cmd::kLightCycleEnable}) {
            QVERIFY(!rig.frame->Action(id)->isEnabled());
            // A disabled action also has to give its reason, so the tooltip is checked along with
            // the state.
            QVERIFY(rig.frame->Action(id)->toolTip().contains(QStringLiteral("no controller")));
        }
        // The last-read configuration can still be saved.
        QVERIFY(rig.frame->Action(cmd::kSaveConfigToPc)->isEnabled());
        QVERIFY(
            !rig.frame->Action(cmd::kSaveConfigToPc)->toolTip().contains(QStringLiteral("Greyed")));
        // The view's greyed fields say why as well.
        QCOMPARE(
            rig.frame->ActiveView()->findChild<QWidget*>(QStringLiteral("edit3417"))->toolTip(),
            QStringLiteral("Greyed: no controller is connected."));
        QTest::mouseClick(panel->findChild<QWidget*>(QStringLiteral("simReplug")), Qt::LeftButton);
        QVERIFY(rig.WaitIdle());
        for (int id : {cmd::kSaveConfigToPc, cmd::kReloadFirmwareConfig, cmd::kClearAllFault}) {
            // The same tooltips must lose their reason again, or a working item would still claim
            // to be greyed.
            QVERIFY(rig.frame->Action(id)->isEnabled());
            QVERIFY(!rig.frame->Action(id)->toolTip().contains(QStringLiteral("Greyed")));
        }
    }

    void StatusBarFollowsTheLinkTheMachineAndTheTools() {
        velmora::test::GuiRig rig;
        // Looks the label up and reads it anew on each call, so it can be used inside a wait. A
        // missing label gives a text that fails the comparison readably, where a null pointer
        // would crash.
        const auto field = [&rig](const char* name) {
            const auto* label = rig.frame->findChild<QLabel*>(QLatin1String(name));
            return label != nullptr ? label->text() : QStringLiteral("(missing)");
        };
        QCOMPARE(field("statusConnection"), QStringLiteral("Not connected"));
        QCOMPARE(field("statusEStops"), QStringLiteral("E-stops: unknown"));
        QVERIFY(rig.WaitIdle());
        QCOMPARE(field("statusConnection"), QStringLiteral("Connected"));
        // The emergency stop text depends on a status from the machine and not on the connection
        // alone, so it gets its own wait.
        QVERIFY(rig.WaitFor([&field] { return field("statusEStops").startsWith("Pendant "); }));

        rig.frame->Action(cmd::kResetZbUsb)->trigger();
        // The last action is written while the command runs, so no wait is needed here or after
        // the next command.
        QCOMPARE(field("statusLastAction"), QStringLiteral("ZB USB reset"));
        rig.frame->Action(cmd::kLightCycleEnable)->trigger();
        QCOMPARE(field("statusLastAction"), QStringLiteral("Light cycle test on"));

        auto* panel = new velmora::app::SimulatorPanel(rig.machine, rig.frame.get());
        rig.frame->addDockWidget(Qt::RightDockWidgetArea, panel);
        QTest::mouseClick(panel->findChild<QWidget*>(QStringLiteral("simUnplug")), Qt::LeftButton);
        QVERIFY(rig.WaitFor([&rig] { return !rig.frame->State().LinkUp(); }));
        QCOMPARE(field("statusConnection"), QStringLiteral("Not connected"));
        // Values from the lost connection must not stay on show: the fields return to unknown, as
        // they were before the machine was found.
        QCOMPARE(field("statusEStops"), QStringLiteral("E-stops: unknown"));
        QCOMPARE(field("statusMachineState"), QStringLiteral("State: unknown"));
    }

    // The Simulator panel: a light unplugged and plugged in again is the same module (the
    // version text reads as before), an armed upgrade failure shows until it fires, and the
    // panel's rows fit its default width without a horizontal scroll bar.
    void SimulatorPanelPutsBackLightsAndShowsAnArmedFailure() {
        velmora::test::GuiRig rig;
        auto* panel = new velmora::app::SimulatorPanel(rig.machine, rig.frame.get());
        rig.frame->addDockWidget(Qt::RightDockWidgetArea, panel);
        QVERIFY(rig.WaitIdle());
        auto* view =
            qobject_cast<velmora::app::CMachineSetupAndConfigDlg*>(rig.frame->ActiveView());
        const QString before = view->VersionText();
        QVERIFY(before.contains(QStringLiteral("\tSpi Chan 0\n")));
        QTest::mouseClick(panel->findChild<QWidget*>(QStringLiteral("simLightOut")),
                          Qt::LeftButton);
        // The view has to notice the missing light by itself, as nothing here asks it to reload.
        // Channel 0's entry disappears from the version text.
        QVERIFY(rig.WaitFor(
            [view] { return !view->VersionText().contains(QStringLiteral("\tSpi Chan 0\n")); }));
        QTest::mouseClick(panel->findChild<QWidget*>(QStringLiteral("simLightIn")), Qt::LeftButton);
        // The whole text is compared and not just the channel's line, so a module with other
        // details would not pass.
        QVERIFY(rig.WaitFor([view, &before] { return view->VersionText() == before; }));

        auto* armed = panel->findChild<QLabel*>(QStringLiteral("simUpgradeFailure"));
        auto* fail = panel->findChild<QPushButton*>(QStringLiteral("simFailUpgrade"));
        QVERIFY(armed->text().isEmpty());
        QTest::mouseClick(fail, Qt::LeftButton);
        QVERIFY(armed->text().startsWith(QStringLiteral("Armed")));
        // The button is disabled while a failure is armed, so a second one cannot be set up on top
        // of it.
        QVERIFY(!fail->isEnabled());

        auto* scroll = panel->findChild<QScrollArea*>();
        // If the visible width is at least the content's minimum width, the scroll area has no
        // need of a horizontal bar.
        QVERIFY(scroll->viewport()->width() >= scroll->widget()->minimumSizeHint().width());
    }

    // Ctrl+Q closes the window the way its close button does: the window goes and the link
    // stops with it.
    void ExitClosesTheWindowLikeItsCloseButton() {
        velmora::test::GuiRig rig;
        QVERIFY(rig.WaitIdle());
        QCOMPARE(rig.frame->FileMenu()->actions().constLast(), rig.frame->Action(cmd::kExit));
        rig.frame->activateWindow();
        // Qt delivers a window's shortcuts only while that window is active, so without this wait
        // Ctrl+Q could be lost.
        QVERIFY(QTest::qWaitForWindowActive(rig.frame.get()));
        QTest::keyClick(rig.frame.get(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!rig.frame->isVisible());
        // The link's thread must have stopped by the time the key press returns. The rig's
        // destructor still calls ShutDown on the closed frame afterwards, so that call has to cope
        // with a link that is no longer running.
        QVERIFY(!rig.link->IsThreadRunning());
    }

    // A first-run size or a remembered geometry never leaves part of the window off the screen.
    void TheWindowStartsInsideTheScreen() {
        velmora::test::GuiRig rig;
        const QRect available = rig.frame->screen()->availableGeometry();
        // frameGeometry() includes the title bar and borders, and the available area leaves out
        // space reserved by the desktop, so this is stricter than comparing the bare window with
        // the whole screen.
        QVERIFY(available.contains(rig.frame->frameGeometry()));
    }

    void AboutShowsTheBuildVersion() {
        // The dialog is built alone, without a rig, so it may not depend on the main frame or on a
        // connection.
        velmora::app::CAboutDlg about;
        QVERIFY(
            velmora::app::CAboutDlg::VersionLine().startsWith(QStringLiteral("Velmora, Version ")));
        QCOMPARE(about.windowTitle(), QStringLiteral("About Velmora"));
        // The build line differs from one build to the next, so only a fixed character of its
        // layout is checked.
        QVERIFY(velmora::app::CAboutDlg::BuildLine().contains(QLatin1Char('(')));
    }
};

QTEST_MAIN(MainFrameTest)
#include "MainFrameTest.moc"
