// Zoom Motor Tuning, its Zoom Settings grid and Platen Tuning, opened from the Tools menu over
// the simulated controller: the grid opening by itself, an edit written on OK, going live,
// the velocity edit's clamp, a test move charted, a logged move recorded to a file of whole
// frames and read back through Recover Logging..., Start && Log without the zoom device; the
// platen's values, a refused and an accepted save, its moves and status icons, and the
// parameter buttons without access.

#include "GuiRig.h"
#include "app/ResultIcon.h"
#include "app/charts/Chart.h"
#include "app/grid/GridTable.h"
#include "app/grid/ZoomSettingsGrid.h"
#include "app/platen/CPlatenTuningDlg.h"
#include "app/zoom/CZoomDataReconstructDlg.h"
#include "app/zoom/CZoomSettingsDlg.h"
#include "app/zoom/CZoomTuningDlg.h"
#include "machine/LogFolder.h"
#include "machine/zoomlog/MinMaxEnvelope.h"
#include "machine/zoomlog/ZoomLogSession.h"
#include "sim/SimBackend.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

namespace cmd = velmora::app::cmd;
using velmora::app::CPlatenTuningDlg;
using velmora::app::CZoomTuningDlg;
using velmora::test::GuiRig;
using Z = velmora::records::ZoomParams;

namespace {

// Upper bound, 20 seconds, for waits that span a parameter read, a move or a log; a condition met
// earlier ends the wait earlier.
constexpr int kLimitMs = 20000;

// Copies the values out while the controller is held, so a test compares with what the controller
// has and not with what the dialog believes.
velmora::records::ZoomParams ControllerZoom(GuiRig& rig) {
    velmora::records::ZoomParams params;
    rig.machine->WithController(
        [&params](velmora::sim::Controller& c) { params = c.Zoom().Params(); });
    return params;
}

// The first value mainly gives the variable its type; the callback overwrites it with the motor's
// present state.
velmora::sim::ZoomMotor::State ControllerZoomState(GuiRig& rig) {
    auto state = velmora::sim::ZoomMotor::State::NotReady;
    rig.machine->WithController(
        [&state](velmora::sim::Controller& c) { state = c.Zoom().CurrentState(); });
    return state;
}

velmora::records::PlatenParams ControllerPlaten(GuiRig& rig) {
    velmora::records::PlatenParams params;
    rig.machine->WithController(
        [&params](velmora::sim::Controller& c) { params = c.PlatenState().Tuning(); });
    return params;
}

// Closes the dialog a failed check leaves open, so that its exec() returns.
struct Closer {
    // Borrowed, not owned. A Closer lives inside the callback that was handed the dialog, so the
    // dialog must still exist when the callback is left.
    QDialog* dialog;
    // A failed QVERIFY returns from the callback at once, and this destructor then closes the
    // dialog. After a normal accept() or reject() it is no longer visible, and nothing more is
    // done.
    ~Closer() {
        if (dialog->isVisible()) {
            dialog->reject();
        }
    }
};

// The old text is selected first, so the typed keys replace it instead of being added: 60 typed
// over "80.000" gives "60". Return then commits the edit.
void Enter(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace

// The dialogs block inside trigger(), so the body of a test runs in the callback given to
// AnswerNextDialog, armed before the action. A failed check there leaves the callback alone, and
// the flag set inside it, checked after trigger(), shows that the dialog came up at all.
class ZoomPlatenDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void ZoomTuningGoesLiveWritesTheGridAndChartsAMove() {
        GuiRig rig;
        QVERIFY(rig.WaitIdle());
        // Only while connected: a lost link greys both items and closes an open dialog.
        rig.machine->Unplug();
        // The menu items are read right after the link is reported down, so they must be greyed by
        // then and give a reason in the tooltip.
        QVERIFY(rig.WaitFor([&rig] { return !rig.frame->State().LinkUp(); }));
        for (int id : {cmd::kZoomMotorTuning, cmd::kPlatenTuning}) {
            QVERIFY(!rig.frame->Action(id)->isEnabled());
            QVERIFY(!rig.frame->Action(id)->toolTip().isEmpty());
        }
        rig.machine->Replug();
        QVERIFY(rig.WaitIdle());
        QVERIFY(rig.frame->Action(cmd::kZoomMotorTuning)->isEnabled());
        // Access is granted directly, without the password dialog, and before the zoom dialog
        // opens, since the grid must come up editable.
        rig.frame->Access().SubmitEngineeringPassword(velmora::test::kEngineeringPassword);
        bool answered = false;
        auto answer =
            velmora::test::AnswerNextDialog("velmora::app::CZoomTuningDlg", [&](QWidget* widget) {
                auto* zoom = static_cast<CZoomTuningDlg*>(widget);
                const Closer closer{zoom};
                answered = true;
                QCOMPARE(zoom->windowTitle(), QStringLiteral("Zoom Motor Tuning"));
                for (int id : {1196, 1197}) {
                    QVERIFY2(!zoom->Control(id)->isEnabled(), "only while live");
                }

                // The first parameter read opens the grid by itself, editable with access.
                QVERIFY(rig.WaitFor([zoom] { return zoom->Settings() != nullptr; }, kLimitMs));
                velmora::grid::GridTable& table = zoom->Settings()->Table();
                QVERIFY(table.Enabled());
                // Grid rows lie one below the parameter's index: a parameter with index 3 would be
                // in row 4. The mask of changed rows uses the index itself, so the same parameter
                // would be bit 3, value 8.
                const int row = static_cast<int>(Z::SoftPosLimit) + 1;
                QVERIFY(table.setData(table.IndexOf(row, velmora::grid::kZoomValueColumn),
                                      QStringLiteral("80"), Qt::EditRole));
                // Comparing the whole mask shows that the edit marked this one parameter and no
                // other.
                QCOMPARE(zoom->Settings()->ChangedRows(), 1U << Z::SoftPosLimit);
                // The controller is read on the next line without a wait, so accept() has to write
                // the changed value before it returns.
                zoom->Settings()->accept();
                QCOMPARE(ControllerZoom(rig).values[Z::SoftPosLimit], 80.0F);

                // The dialog goes live after its grid has been closed; the position and the
                // commands below depend on that.
                QVERIFY(rig.WaitFor([zoom] { return zoom->Presenter().Screen().live; }, kLimitMs));
                // Shows the limit just written, with three decimals, so the dialog works with the
                // new value and not with the one it first read.
                QCOMPARE(zoom->findChild<QLabel*>(QStringLiteral("label1218"))->text(),
                         QStringLiteral("80.000"));
                auto* velocity = static_cast<QLineEdit*>(zoom->Control(1215));
                // 150 lies above the upper end, so Return turns it into 100.000, and the slider
                // beside the edit must follow to 100.
                Enter(velocity, QStringLiteral("150"));
                QCOMPARE(velocity->text(), QStringLiteral("100.000"));
                QCOMPARE(static_cast<QSlider*>(zoom->Control(1071))->value(), 100);
                QVERIFY2(zoom->isVisible(), "Enter in an edit does not close the dialog");

                // 60 lies below the limit of 80 written above, so the move can be carried out in
                // full.
                Enter(static_cast<QLineEdit*>(zoom->Control(1214)), QStringLiteral("60"));
                static_cast<QPushButton*>(zoom->Control(1194))->click();
                auto* position = static_cast<QLineEdit*>(zoom->Control(1074));
                // Reads the position from the dialog's own field, so the wait covers the move and
                // its display together.
                QVERIFY(rig.WaitFor(
                    [position] { return std::abs(position->text().toDouble() - 60.0) < 0.02; },
                    kLimitMs));
                // The position can arrive before the chart is complete, so the count has its own
                // wait. Once series 0 has its 40 points, series 2 must already have as many.
                QVERIFY(rig.WaitFor([zoom] { return zoom->Chart()->Count(0) == 40; }, kLimitMs));
                QCOMPARE(zoom->Chart()->Count(2), std::size_t{40});

                // A key step on a slider commands its value as a drag's release does: the
                // statuses that follow leave it where it went.
                auto* slider = static_cast<QSlider*>(zoom->Control(1068));
                auto* command = static_cast<QLineEdit*>(zoom->Control(1214));
                // Worked out from the slider's own page step, so the test does not depend on its
                // scale. Were the slider at 5 with a step of 10, the result would be -5, which the
                // next check rules out.
                const int stepped = slider->value() - slider->pageStep();
                QVERIFY(stepped >= 0);
                slider->setFocus();
                QTest::keyClick(slider, Qt::Key_PageDown);
                QCOMPARE(slider->value(), stepped);
                // The edit held 60.000 from the last move; a different text shows that the key
                // step was taken over as the new command.
                QVERIFY(command->text() != QLatin1String("60.000"));
                rig.Run(300);
                QCOMPARE(slider->value(), stepped);

                // A command that cannot be sent says why in the dialog (Enter would have
                // clamped the text to a number).
                command->setFocus();
                command->selectAll();
                QTest::keyClicks(command, QStringLiteral("far"));
                static_cast<QPushButton*>(zoom->Control(1194))->click();
                // The refused text is quoted in the dialog's message label, so no box opens that
                // would have to be answered.
                QVERIFY(zoom->findChild<QLabel*>(QStringLiteral("message"))
                            ->text()
                            .contains(QStringLiteral("\"far\" is not a number")));
                zoom->accept();
            });
        rig.frame->Action(cmd::kZoomMotorTuning)->trigger();
        QVERIFY(answered);
    }

    // The seventeen parameters read at one opening are there from the start of the next.
    void ZoomParametersAreKeptBetweenOpenings() {
        GuiRig rig;
        QVERIFY(rig.WaitIdle());
        // Filled inside the first dialog and compared after it has closed, so it has to live
        // outside the callback.
        velmora::records::ZoomParams read{};
        auto first =
            velmora::test::AnswerNextDialog("velmora::app::CZoomTuningDlg", [&](QWidget* widget) {
                auto* zoom = static_cast<CZoomTuningDlg*>(widget);
                const Closer closer{zoom};
                QVERIFY(rig.WaitFor([zoom] { return zoom->Settings() != nullptr; }, kLimitMs));
                // Taken once the grid has opened, which happens when the parameters have been
                // read. The grid is then rejected, so nothing is written to the controller.
                read = zoom->Params();
                zoom->Settings()->reject();
                zoom->accept();
            });
        rig.frame->Action(cmd::kZoomMotorTuning)->trigger();
        QVERIFY(read == ControllerZoom(rig));

        velmora::records::ZoomParams shown{};
        auto second =
            velmora::test::AnswerNextDialog("velmora::app::CZoomTuningDlg", [&](QWidget* widget) {
                auto* zoom = static_cast<CZoomTuningDlg*>(widget);
                // Read at once, with no wait for the controller, so the values have to come from
                // the first opening. Were this dialog never to open, shown would stay as
                // initialised and the last check would compare that.
                shown = zoom->Params();
                zoom->reject();
            });
        rig.frame->Action(cmd::kZoomMotorTuning)->trigger();
        QVERIFY(shown == read);
    }

    // A logged move: the log is armed, records while the zoom reports the move and is closed,
    // whole, when the move ends; Recover Logging... offers the log folder and reads the log back.
    void StartAndLogRecordsAWholeLogThatRecoverLoggingReadsBack() {
        GuiRig rig;
        QVERIFY(rig.WaitIdle());
        QTemporaryDir logs;
        QVERIFY(rig.frame->Logs().SetPath(logs.path()));
        // Makes the logger use the simulated zoom device of this rig. It has to be set before the
        // dialog opens, and it refers to the rig, which must outlive its use.
        rig.frame->ZoomLog().SetBackendMaker(
            [&rig] { return velmora::sim::MakeSimBackend(rig.machine); });
        // A reference to the logger the frame keeps, so the waits below see its phase change as
        // the move goes on.
        const velmora::machine::ZoomLogger& logger = rig.frame->ZoomLog().Logger();
        bool answered = false;
        auto answer =
            velmora::test::AnswerNextDialog("velmora::app::CZoomTuningDlg", [&](QWidget* widget) {
                auto* zoom = static_cast<CZoomTuningDlg*>(widget);
                const Closer closer{zoom};
                answered = true;
                QVERIFY(rig.WaitFor([zoom] { return zoom->Settings() != nullptr; }, kLimitMs));
                // The grid has to be closed first: the dialog is live after that, and Start && Log
                // is offered while it is live.
                zoom->Settings()->reject();
                QVERIFY(rig.WaitFor([zoom] { return zoom->Presenter().Screen().live; }, kLimitMs));
                QCOMPARE(zoom->LogState()->text(), QStringLiteral("Not logging"));

                Enter(static_cast<QLineEdit*>(zoom->Control(1214)), QStringLiteral("70"));
                static_cast<QPushButton*>(zoom->Control(1196))->click();
                // The file's name is known as soon as the click returns, before recording begins,
                // and it must lie in the folder set above.
                QCOMPARE(QFileInfo(logger.FilePath()).absolutePath(), QDir(logs.path()).path());
                // The click does no more than arm the log. Recording begins when the zoom reports
                // the move, hence the separate wait for this phase.
                QVERIFY(rig.WaitFor(
                    [&] { return logger.Phase() == velmora::machine::ZoomLogPhase::Recording; },
                    kLimitMs));
                // The dialog's text may follow the logger's phase a little later, so it is waited
                // for and not read at once.
                QVERIFY(rig.WaitFor(
                    [&] {
                        return zoom->LogState()->text().startsWith(QStringLiteral("Logging: "));
                    },
                    kLimitMs));
                // The lens arrives and reports ready: the log ends, in the status bar too.
                QVERIFY(rig.WaitFor(
                    [&] { return logger.Phase() == velmora::machine::ZoomLogPhase::Idle; },
                    kLimitMs));
                QVERIFY(rig.WaitFor(
                    [&] {
                        return rig.frame->StatusBar().Fields().lastAction.startsWith(
                            QStringLiteral("Zoom log saved: "));
                    },
                    kLimitMs));
                // The dialog and the status bar must end with the same sentence; each may be
                // updated in its own time.
                QVERIFY(rig.WaitFor(
                    [&] {
                        return zoom->LogState()->text() ==
                               rig.frame->StatusBar().Fields().lastAction;
                    },
                    kLimitMs));
                // Path and frame count are taken after the logger is idle again, when the file is
                // closed and its size is final.
                const QString path = logger.FilePath();
                const auto frames = static_cast<qint64>(logger.FramesWritten());
                // Without this an empty file with no frames would satisfy the size check below, 0
                // being equal to 0 times 96.
                QVERIFY(frames > 0);
                // A frame takes 96 bytes, so 50 frames make 4800. A frame cut short at the end of
                // the file would break the equality.
                QCOMPARE(QFileInfo(path).size(), frames * 96);

                // Recover Logging...: the open-file dialog starts in the log folder.
                bool chosen = false;
                bool readBack = false;
                // This answer and the next are both armed before the click, because the click
                // opens the file dialog and then the reconstruction without returning in between.
                auto choose = velmora::test::AnswerNextDialog("QFileDialog", [&](QWidget* w) {
                    auto* files = static_cast<QFileDialog*>(w);
                    chosen = true;
                    // Canonical paths resolve symbolic links, so a temporary folder reached
                    // through a link still compares equal.
                    QCOMPARE(files->directory().canonicalPath(), QDir(logs.path()).canonicalPath());
                    velmora::test::AcceptFile(files, path);
                });
                auto show = velmora::test::AnswerNextDialog(
                    "velmora::app::CZoomDataReconstructDlg", [&](QWidget* w) {
                        auto* reconstruction =
                            static_cast<velmora::app::CZoomDataReconstructDlg*>(w);
                        const Closer closeIt{reconstruction};
                        // The file may still be loading when the dialog appears, so its data is
                        // counted after Loaded() has turned true.
                        QVERIFY(rig.WaitFor([reconstruction] { return reconstruction->Loaded(); },
                                            kLimitMs));
                        // Each frame carries four samples, so 50 frames must come back as 200,
                        // with none lost or counted twice.
                        QCOMPARE(reconstruction->Data().Count(),
                                 static_cast<std::size_t>(frames * 4));
                        readBack = true;
                        reconstruction->accept();
                    });
                static_cast<QPushButton*>(zoom->Control(1197))->click();
                QVERIFY(chosen);
                QVERIFY(readBack);
                zoom->accept();
            });
        rig.frame->Action(cmd::kZoomMotorTuning)->trigger();
        QVERIFY(answered);
        QVERIFY2(!rig.frame->ZoomLog().DeviceOpen(), "closed with the dialog, the log being over");
    }

    // Without the zoom device Start && Log says so and sends nothing; the dialog says it too.
    void StartAndLogWithoutTheZoomDeviceSendsNothing() {
        GuiRig rig;
        QVERIFY(rig.WaitIdle());
        // Unplugs the zoom device alone. The controller's link stays up, so the dialog can still
        // read its parameters and go live.
        rig.machine->Unplug(velmora::link::ExchangeDevice::Zoom);
        rig.frame->ZoomLog().SetBackendMaker(
            [&rig] { return velmora::sim::MakeSimBackend(rig.machine); });
        bool answered = false;
        auto answer =
            velmora::test::AnswerNextDialog("velmora::app::CZoomTuningDlg", [&](QWidget* widget) {
                auto* zoom = static_cast<CZoomTuningDlg*>(widget);
                const Closer closer{zoom};
                answered = true;
                QVERIFY(rig.WaitFor([zoom] { return zoom->Settings() != nullptr; }, kLimitMs));
                zoom->Settings()->reject();
                QVERIFY(rig.WaitFor([zoom] { return zoom->Presenter().Screen().live; }, kLimitMs));
                QCOMPARE(zoom->LogState()->text(),
                         QStringLiteral("No zoom device: Start & Log cannot log"));
                Enter(static_cast<QLineEdit*>(zoom->Control(1214)), QStringLiteral("70"));
                // Created after the grid and the waits and just before the click, so the one box
                // it reports is the answer to Start && Log.
                velmora::test::MessageBoxCatcher boxes;
                static_cast<QPushButton*>(zoom->Control(1196))->click();
                QCOMPARE(boxes.Texts(),
                         QStringList{QStringLiteral("Error finding VUV USB Device!\n")});
                QCOMPARE(boxes.Icons(), QList<QMessageBox::Icon>{QMessageBox::Critical});
                // A move to 70 would have taken the motor out of Ready. The check comes straight
                // after the click, before a move could have ended.
                QVERIFY2(ControllerZoomState(rig) == velmora::sim::ZoomMotor::State::Ready,
                         "no move was sent");
                // The log must not stay armed either, or a later move would be recorded without
                // having been asked for.
                QCOMPARE(rig.frame->ZoomLog().Logger().Phase(),
                         velmora::machine::ZoomLogPhase::Idle);
                zoom->reject();
            });
        rig.frame->Action(cmd::kZoomMotorTuning)->trigger();
        QVERIFY(answered);
    }

    // Opens the dialog twice: first without access, when moves work but saving is greyed, then
    // with access, for one refused and one accepted save.
    void PlatenTuningSavesMovesAndShowsItsStatus() {
        GuiRig rig;
        QVERIFY(rig.WaitIdle());
        bool answered = false;
        auto locked =
            velmora::test::AnswerNextDialog("velmora::app::CPlatenTuningDlg", [&](QWidget* widget) {
                auto* platen = static_cast<CPlatenTuningDlg*>(widget);
                const Closer closer{platen};
                answered = true;
                QCOMPARE(platen->Field(2)->text(), QStringLiteral("80"));
                // Icon 0 is green before the first move. After button 8023 icon 1 takes over and
                // icon 0 must be back at neutral, so the two are not lit together.
                QVERIFY(rig.WaitFor(
                    [platen] { return platen->StatusIcon(0)->State() == QLatin1String("green"); },
                    kLimitMs));
                QVERIFY2(!platen->Button(8030)->isEnabled(), "no engineering access");
                QVERIFY(!platen->Button(8031)->isEnabled());
                platen->Button(8023)->click();
                QVERIFY(rig.WaitFor(
                    [platen] { return platen->StatusIcon(1)->State() == QLatin1String("green"); },
                    kLimitMs));
                QCOMPARE(platen->StatusIcon(0)->State(), QStringLiteral("neutral"));
                platen->Button(8032)->click(); // back off past the upper limit: Limit fault
                QVERIFY(rig.WaitFor(
                    [platen] { return platen->FaultIcon(2)->State() == QLatin1String("red"); },
                    kLimitMs));
                platen->reject();
            });
        rig.frame->Action(cmd::kPlatenTuning)->trigger();
        QVERIFY(answered);
        // The first half leaves the platen with its Limit fault. It is cleared here so that the
        // second opening starts without it.
        QVERIFY(rig.frame->ClearFaults());

        // Submitted after the first dialog has closed, because that half relies on the save
        // buttons being greyed.
        rig.frame->Access().SubmitEngineeringPassword(velmora::test::kEngineeringPassword);
        // Reset, so that the second dialog has to set it itself; otherwise the first one would
        // vouch for both.
        answered = false;
        auto unlocked =
            velmora::test::AnswerNextDialog("velmora::app::CPlatenTuningDlg", [&](QWidget* widget) {
                auto* platen = static_cast<CPlatenTuningDlg*>(widget);
                const Closer closer{platen};
                answered = true;
                QVERIFY(
                    rig.WaitFor([platen] { return platen->Button(8030)->isEnabled(); }, kLimitMs));
                QTest::keyClicks(platen->Field(2), QStringLiteral("0")); // "800"
                platen->Button(8030)->click();
                QCOMPARE(platen->findChild<QLabel*>(QStringLiteral("message"))->text(),
                         QStringLiteral("Closing Rapid: enter a number from 0 to 255."));
                // The refusal must come before anything is sent: the controller still has the 80
                // that the field showed at the start.
                QCOMPARE(ControllerPlaten(rig).closing.rapid, 80);
                // Emptied first, so that the keys give "90" and are not added to the text already
                // there.
                platen->Field(2)->clear();
                QTest::keyClicks(platen->Field(2), QStringLiteral("90"));
                platen->Button(8030)->click();
                // Read straight after the click, so the accepted save must have reached the
                // controller by the time click() returns.
                QCOMPARE(ControllerPlaten(rig).closing.rapid, 90);
                platen->accept();
            });
        rig.frame->Action(cmd::kPlatenTuning)->trigger();
        QVERIFY(answered);
    }

    // Runs the same steps for both dialogs, which are matched by their common base class QDialog,
    // so one callback serves either.
    void ALostLinkClosesTheDialogs() {
        GuiRig rig;
        QVERIFY(rig.WaitIdle());
        for (int id : {cmd::kZoomMotorTuning, cmd::kPlatenTuning}) {
            bool closed = false;
            auto answer = velmora::test::AnswerNextDialog("QDialog", [&](QWidget* dialog) {
                const Closer closer{static_cast<QDialog*>(dialog)};
                rig.machine->Unplug();
                // Nothing in the callback closes the dialog before this, so true means that it
                // closed because of the lost link. On a timeout the Closer rejects it, and
                // trigger() can still return.
                closed = rig.WaitFor([dialog] { return !dialog->isVisible(); }, kLimitMs);
            });
            rig.frame->Action(id)->trigger();
            QVERIFY2(closed, qPrintable(QString::number(id)));
            // The next round needs the link again, since the menu items are greyed while it is
            // down.
            rig.machine->Replug();
            QVERIFY(rig.WaitIdle());
        }
    }
};

QTEST_MAIN(ZoomPlatenDialogsTest)
#include "ZoomPlatenDialogsTest.moc"
