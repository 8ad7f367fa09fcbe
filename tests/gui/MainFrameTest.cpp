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
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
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

    void OnLinkUp() override { ++connects; }
};

QStringList fileMenuTexts(const CMainFrame& frame) {
    QStringList texts;
    for (const QAction* item : frame.fileMenu()->actions()) {
        texts << item->text();
    }
    return texts;
}

} // namespace

class MainFrameTest : public QObject {
    Q_OBJECT

private slots:
    void startsDisconnectedThenFindsTheMachine() {
        velmora::test::GuiRig rig;
        QCOMPARE(rig.frame->windowTitle(),
                 QStringLiteral("Machine Setup And Configuration (Disconnected from Machine )"));
        QVERIFY(!rig.frame->action(cmd::ClearAllFault)->isEnabled());
        QVERIFY(rig.waitIdle());
        QVERIFY(rig.frame->action(cmd::ClearAllFault)->isEnabled());
        auto* view =
            qobject_cast<velmora::app::CMachineSetupAndConfigDlg*>(rig.frame->activeView());
        QVERIFY(view != nullptr);
        QCOMPARE(view->linkText(), QStringLiteral("Connected to Machine"));
        QVERIFY(view->Polling());
        QVERIFY(view->versionText().startsWith(QStringLiteral("Software Version Name: ")));
    }

    void menuHasTheTextsShortcutsAndChecks() {
        velmora::test::GuiRig rig;
        const struct {
            int id;
            const char* text;
            QKeySequence shortcut;
        } items[] = {
            {cmd::SaveConfigToPc, "&Save Configuration to PC", {}},
            {cmd::ReloadFirmwareConfig, "&Reload Firmware Configuration", {}},
            {cmd::UpgradeFirmware, "&Upgrade Firmware", {}},
            {57643, "&Undo", QKeySequence::Undo},
            {57635, "Cu&t", QKeySequence::Cut},
            {57634, "&Copy", QKeySequence::Copy},
            {57637, "&Paste", QKeySequence::Paste},
            {cmd::ViewConfiguration, "&Configuration", {}},
            {cmd::ViewTuning, "&Tuning", {}},
            {cmd::ViewTesting, "&Testing", {}},
            {cmd::IndexCountX, "&X", {}},
            {cmd::CalibrateVolume, "&Calibrate Volume", {}},
            {cmd::FindVolume, "&Find Volume", {}},
            {cmd::DiagnosticsConsole, "&Diagnostics Console", {}},
            {cmd::ClearAllFault, "&Clear All Fault", {}},
            {cmd::ResetZbUsb, "&Reset ZB USB", {}},
            {cmd::LightDiagnostics, "&Light Diagnostics", {}},
            {cmd::LightCycleEnable, "Enable", {}},
            {cmd::LightCycleDisable, "Disable", {}},
            {cmd::About, "&About Velmora...", {}},
            {cmd::EngineeringUnlock, "", QKeySequence(QStringLiteral("Ctrl+Alt+P"))},
            {cmd::UnsafeMode, "", QKeySequence(QStringLiteral("Ctrl+Alt+U"))},
        };
        for (const auto& item : items) {
            QAction* action = rig.frame->action(item.id);
            QVERIFY2(action != nullptr, qPrintable(QString::number(item.id)));
            QCOMPARE(action->text(), QLatin1String(item.text));
            QCOMPARE(action->shortcut(), item.shortcut);
        }
        QVERIFY(rig.frame->action(cmd::ViewConfiguration)->isChecked());
        // Views and tools that later versions bring never pretend to be there.
        for (int id :
             {cmd::ViewTuning, cmd::ViewTesting, cmd::DiagnosticsConsole, cmd::LightDiagnostics}) {
            QVERIFY(!rig.frame->action(id)->isEnabled());
        }
    }

    void switchingCreatesAFreshViewThatReplaysTheConnection() {
        velmora::test::GuiRig rig;
        QVERIFY(rig.waitIdle());
        rig.frame->setViewFactory(ViewKind::Testing,
                                  [](CMainFrame& frame) { return new ProbeView(frame); });
        QPointer<velmora::app::CControllerView> first = rig.frame->activeView();
        rig.frame->action(cmd::ViewConfiguration)->trigger();
        QCOMPARE(rig.frame->activeView(), first.data()); // already shown: nothing happens

        rig.frame->action(cmd::ViewTesting)->trigger();
        QVERIFY(first.isNull());
        auto* probe = dynamic_cast<ProbeView*>(rig.frame->activeView());
        QVERIFY(probe != nullptr);
        QVERIFY(rig.waitFor([probe] { return probe->connects == 1; }));
        QVERIFY(rig.frame->action(cmd::ViewTesting)->isChecked());
        QVERIFY(!rig.frame->action(cmd::ViewConfiguration)->isChecked());

        rig.frame->action(cmd::ViewConfiguration)->trigger();
        auto* view =
            qobject_cast<velmora::app::CMachineSetupAndConfigDlg*>(rig.frame->activeView());
        QVERIFY(view != nullptr);
        QVERIFY(rig.waitFor([view] { return view->Polling(); }));
    }

    void upgradeNoticePausesAndResumesThePolling() {
        velmora::test::GuiRig rig;
        QVERIFY(rig.waitIdle());
        auto* view = rig.frame->activeView();
        QVERIFY(view->Polling());
        velmora::app::UpgradeNotifyEvent pause(0);
        QCoreApplication::sendEvent(view, &pause);
        QVERIFY(rig.frame->Polls().Paused());
        QVERIFY2(view->Polling(), "the registration outlives the pause");
        velmora::app::UpgradeNotifyEvent resume(2);
        QCoreApplication::sendEvent(view, &resume);
        QVERIFY(!rig.frame->Polls().Paused());
        // Polling carries on: the machine state keeps arriving through the model.
        int statuses = 0;
        QObject::connect(&rig.frame->Model(), &velmora::machine::ControllerModel::StatusReceived,
                         [&statuses] { ++statuses; });
        QVERIFY(rig.waitFor([&statuses] { return statuses >= 2; }));
    }

    void enterAndEscapeNeverCloseTheView() {
        velmora::test::GuiRig rig;
        QVERIFY(rig.waitIdle());
        QPointer<velmora::app::CControllerView> view = rig.frame->activeView();
        auto* serial = view->findChild<QLineEdit*>(QStringLiteral("edit3402"));
        QVERIFY(serial != nullptr);
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            QTest::keyClick(serial, key);
            QTest::keyClick(view.data(), key);
        }
        QVERIFY(!view.isNull());
        QVERIFY(view->isVisible());
        QCOMPARE(rig.frame->activeView(), view.data());
    }

    void unlockInsertsTheMenuItemsOnce() {
        velmora::test::GuiRig rig;
        QVERIFY(rig.waitIdle());
        const QStringList before = fileMenuTexts(*rig.frame);

        auto wrong = velmora::test::answerPassword(QStringLiteral("wrong"));
        rig.frame->action(cmd::EngineeringUnlock)->trigger();
        QCOMPARE(fileMenuTexts(*rig.frame), before);
        QVERIFY(!rig.frame->access().engineeringUnlocked());

        auto right = velmora::test::answerPassword(velmora::test::kEngineeringPassword);
        rig.frame->action(cmd::EngineeringUnlock)->trigger();
        QVERIFY(rig.frame->access().engineeringUnlocked());
        const QStringList after = fileMenuTexts(*rig.frame);
        QCOMPARE(after.size(), before.size() + 2);
        QCOMPARE(after[1], QStringLiteral("Load Configuration from PC"));
        QCOMPARE(after[3], QStringLiteral("Save Configuration"));
        QVERIFY(rig.frame->action(cmd::LoadConfigFromPc)->isEnabled());
        auto* serial = rig.frame->activeView()->findChild<QLineEdit*>(QStringLiteral("edit3402"));
        QVERIFY(serial->isEnabled());

        // A second Ctrl+Alt+P asks nothing and inserts nothing.
        bool asked = false;
        auto watcher =
            velmora::test::answerNextDialog("velmora::app::CPasswordDlg", [&asked](QWidget* d) {
                asked = true;
                static_cast<QDialog*>(d)->reject();
            });
        rig.frame->action(cmd::EngineeringUnlock)->trigger();
        rig.run(100);
        QVERIFY(!asked);
        QCOMPARE(fileMenuTexts(*rig.frame), after);
    }

    void unlockWhileDisconnectedInsertsTheItemsGreyed() {
        velmora::test::GuiRig rig;
        rig.machine->Unplug();
        auto password = velmora::test::answerPassword(velmora::test::kEngineeringPassword);
        rig.frame->action(cmd::EngineeringUnlock)->trigger();
        QVERIFY(rig.frame->action(cmd::LoadConfigFromPc) != nullptr);
        QVERIFY(!rig.frame->action(cmd::LoadConfigFromPc)->isEnabled());
        QVERIFY(!rig.frame->action(cmd::SaveConfiguration)->isEnabled());
        rig.machine->Replug();
        QVERIFY(rig.waitIdle());
        QVERIFY(rig.frame->action(cmd::LoadConfigFromPc)->isEnabled());
    }

    void unplugFromTheSimulatorPanelGreysAndReplugRestores() {
        velmora::test::GuiRig rig;
        auto* panel = new velmora::app::SimulatorPanel(rig.machine, rig.frame.get());
        rig.frame->addDockWidget(Qt::RightDockWidgetArea, panel);
        QVERIFY(rig.waitIdle());
        QTest::mouseClick(panel->findChild<QWidget*>(QStringLiteral("simUnplug")), Qt::LeftButton);
        QVERIFY(rig.waitFor([&rig] { return !rig.frame->state().linkUp(); }));
        QCOMPARE(rig.frame->windowTitle(),
                 QStringLiteral("Machine Setup And Configuration (Disconnected from Machine )"));
        for (int id : {cmd::SaveConfigToPc, cmd::ReloadFirmwareConfig, cmd::UpgradeFirmware,
                       cmd::ClearAllFault, cmd::FindVolume, cmd::LightCycleEnable}) {
            QVERIFY(!rig.frame->action(id)->isEnabled());
        }
        QTest::mouseClick(panel->findChild<QWidget*>(QStringLiteral("simReplug")), Qt::LeftButton);
        QVERIFY(rig.waitIdle());
        for (int id : {cmd::SaveConfigToPc, cmd::ReloadFirmwareConfig, cmd::ClearAllFault}) {
            QVERIFY(rig.frame->action(id)->isEnabled());
        }
    }

    void aboutShowsTheBuildVersion() {
        velmora::app::CAboutDlg about;
        QVERIFY(
            velmora::app::CAboutDlg::versionLine().startsWith(QStringLiteral("Velmora, Version ")));
        QCOMPARE(about.windowTitle(), QStringLiteral("About Velmora"));
        QVERIFY(velmora::app::CAboutDlg::buildLine().contains(QLatin1Char('(')));
    }
};

QTEST_MAIN(MainFrameTest)
#include "MainFrameTest.moc"
