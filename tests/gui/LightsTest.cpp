// The Testing view's Lights group and the Light Diagnostics dialog on the simulated controller:
// a chosen module's channels follow the slider on the machine, and the diagnostics list the
// simulated machine's lights as passing until a light of another colour is plugged in.

#include "GuiRig.h"
#include "app/dialogs/CLightDiagnosticsDlg.h"
#include "app/views/testing/CVelmoraDlg.h"
#include "machine/LogFolder.h"
#include "sim/FactoryConfiguration.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

namespace cmd = velmora::app::cmd;
using velmora::test::GuiRig;

namespace {

// Returns null when there is no such child. A null name, which {} gives, matches the first child
// of the type whatever it is called.
template <typename T> T* Find(QWidget* parent, const QString& name) {
    return parent->findChild<T*>(name);
}

// The order matters: WaitIdle recognises the configuration view's title, so it has to succeed
// before the switch to Testing. The log folder is set before the view opens, which keeps its logs
// in the temporary directory.
bool OpenTesting(GuiRig& rig, const QTemporaryDir& logs) {
    if (!rig.WaitIdle() || !rig.frame->Logs().SetPath(logs.path())) {
        return false;
    }
    rig.frame->Action(cmd::kViewTesting)->trigger();
    // The new view is in place as soon as trigger() returns, but its title follows the machine's
    // state and has to be waited for.
    return qobject_cast<velmora::app::CVelmoraDlg*>(rig.frame->ActiveView()) != nullptr &&
           rig.WaitFor([&rig] {
               return rig.frame->windowTitle() ==
                      QLatin1String("Testing (Machine Found!) : Machine Idle");
           });
}

// Returns a copy of the 40 channel values, so the caller can compare them after the callback has
// ended.
std::array<std::uint32_t, 40> MachineValues(GuiRig& rig, std::size_t spi) {
    return rig.machine->WithController(
        [spi](velmora::sim::Controller& c) { return c.LightValues(spi); });
}

// The dialog on screen (a closed one may still wait for its deletion).
velmora::app::CLightDiagnosticsDlg* ShownDiagnostics(GuiRig& rig) {
    for (auto* dialog : rig.frame->findChildren<velmora::app::CLightDiagnosticsDlg*>()) {
        if (dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

} // namespace

// Each test builds its own rig, so a light swapped or a cable pulled in one does not reach the
// other.
class LightsTest : public QObject {
    Q_OBJECT

private slots:
    void TheSliderSetsTheTickedChannelsOnTheMachine() {
        GuiRig rig;
        QTemporaryDir logs;
        QVERIFY(OpenTesting(rig, logs));
        QWidget* frame = rig.frame.get();
        auto* modules = Find<QComboBox>(frame, QStringLiteral("combo4098"));
        auto* slider = Find<QSlider>(frame, QStringLiteral("slider4016"));
        QCOMPARE(modules->count(), 4);
        QCOMPARE(modules->itemText(0), QStringLiteral("Light 0: 0x92940183 (Red Ringlight)"));
        // A channel without a module keeps its row, so the row number is also the SPI channel
        // number that MachineValues takes.
        QCOMPARE(modules->itemText(2), QStringLiteral("Light 2: 0x0 (no module)"));
        // Nothing is chosen at first, and the slider stays disabled until a module gives it a
        // range and channels.
        QCOMPARE(modules->currentIndex(), -1);
        QVERIFY(modules->isEnabled());
        QVERIFY(!slider->isEnabled());

        // The ringlight: 24 channels from 0 to 1000.
        modules->setFocus();
        // With no current row, Down selects row 0. A key press takes the same path as a user's
        // choice, which setting the index from code might not.
        QTest::keyClick(modules, Qt::Key_Down);
        QCOMPARE(modules->currentIndex(), 0);
        QVERIFY(slider->isEnabled());
        QCOMPARE(slider->maximum(), 1000);
        QVERIFY(Find<QCheckBox>(frame, QStringLiteral("check4081"))->isEnabled());  // 24
        QVERIFY(!Find<QCheckBox>(frame, QStringLiteral("check4082"))->isEnabled()); // 25
        // The check boxes are numbered from check4058 for channel 0, so check4081 above is 4058 +
        // 23, the 24th channel. This line ticks channel 0 and the next one ticks channel 2,
        // leaving channel 1 as the control.
        Find<QCheckBox>(frame, QStringLiteral("check4058"))->click();
        Find<QCheckBox>(frame, QStringLiteral("check4060"))->click();
        slider->setFocus();
        QTest::keyClick(slider, Qt::Key_PageUp); // one page: the whole range
        // The labels change within the key press and are read at once. The machine gets the values
        // over the link, so those need a wait.
        QCOMPARE(Find<QLabel>(frame, QStringLiteral("label4017"))->text(), QStringLiteral("1000"));
        QCOMPARE(Find<QLabel>(frame, QStringLiteral("label4020"))->text(), QStringLiteral("1000"));
        QCOMPARE(Find<QLabel>(frame, QStringLiteral("label4019"))->text(), QStringLiteral("0"));
        QVERIFY(rig.WaitFor([&rig] { return MachineValues(rig, 0)[2] == 1000; }));
        // The wait watched channel 2, and by then channel 0 must have arrived as well. Channel 1
        // was not ticked and keeps its 0.
        QCOMPARE(MachineValues(rig, 0)[0], 1000u);
        QCOMPARE(MachineValues(rig, 0)[1], 0u);
        // Left takes one single step down, from 1000 to 999, which shows that small moves are sent
        // too.
        QTest::keyClick(slider, Qt::Key_Left);
        QVERIFY(rig.WaitFor([&rig] { return MachineValues(rig, 0)[0] == 999; }));

        Find<QPushButton>(frame, QStringLiteral("button5001"))->click(); // Turn All Off
        QVERIFY(rig.WaitFor([&rig] { return MachineValues(rig, 0)[0] == 0; }));
        QCOMPARE(slider->value(), 0);

        // Reload Lights empties the list and reads it again; the channels wait for a choice.
        Find<QPushButton>(frame, QStringLiteral("button5002"))->click();
        // The count is read straight after the click, so the reload has to be complete when the
        // click returns.
        QCOMPARE(modules->count(), 4);
        QCOMPARE(modules->currentIndex(), -1);
        QVERIFY(!slider->isEnabled());

        // Gone with the link.
        rig.machine->Unplug();
        QVERIFY(rig.WaitFor([modules] { return modules->count() == 0; }));
        QVERIFY(!modules->isEnabled());
    }

    void LightDiagnosticsListPassingAndFailingLights() {
        GuiRig rig;
        QVERIFY(rig.WaitIdle());
        QAction* diagnostics = rig.frame->Action(cmd::kLightDiagnostics);
        QVERIFY(diagnostics->isEnabled());
        diagnostics->trigger();
        // The dialog is modal, yet trigger() returns while it is still open. That is why the test
        // can go on to inspect it without a timer.
        auto* dialog = ShownDiagnostics(rig);
        QVERIFY(dialog != nullptr && dialog->isModal());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Light Diagnostics"));
        const QString passing =
            Find<QPlainTextEdit>(dialog, QStringLiteral("edit3472"))->toPlainText();
        QVERIFY2(passing.startsWith(QStringLiteral("SPI Channel: 0\n Ringlight\n")),
                 qPrintable(passing));
        QVERIFY(passing.contains(QStringLiteral("SPI Channel: 3\n Profile\n")));
        // The second box holds the failing lights and is empty while every light passes.
        QCOMPARE(Find<QPlainTextEdit>(dialog, QStringLiteral("edit3473"))->toPlainText(),
                 QString());
        Find<QDialogButtonBox>(dialog, {})->button(QDialogButtonBox::Ok)->click();
        QVERIFY(!dialog->isVisible());

        // A green light of the earlier generation on the coax channel.
        using velmora::sim::LightClass;
        rig.machine->WithController([](velmora::sim::Controller& c) {
            c.SetLight(1, velmora::sim::MakeLightModule(
                              velmora::sim::LightModel(0x9190, 1, LightClass::Coax), 4));
        });
        diagnostics->trigger();
        // The dialog closed earlier may still be a child of the frame, so the visible one has to
        // be looked up again.
        dialog = ShownDiagnostics(rig);
        QVERIFY(dialog != nullptr);
        const QString failing =
            Find<QPlainTextEdit>(dialog, QStringLiteral("edit3473"))->toPlainText();
        // Channel 0's ringlight passed before and was not touched, yet it now heads the failing
        // list: a light can fail because of another one.
        QVERIFY2(failing.startsWith(QStringLiteral("SPI Channel: 0\n Ringlight\n")),
                 qPrintable(failing));
        // A light with several findings lists them one below the other, and this checks their
        // order as well.
        QVERIFY(failing.contains(QStringLiteral("  --Not phase 2 light\n"
                                                "  --Light color is inconsistent\n")));
        dialog->reject();

        rig.machine->Unplug();
        // The menu action follows the link and is disabled once the loss has been noticed.
        QVERIFY(rig.WaitFor([diagnostics] { return !diagnostics->isEnabled(); }));
    }
};

QTEST_MAIN(LightsTest)
#include "LightsTest.moc"
