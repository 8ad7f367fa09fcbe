// The Tuning view bound to its presenter, the shared axis motion and the frame, on the simulated
// controller: it opens from the View menu, writes a gain the controller then holds, moves the
// selected axis, measures its step response, shows the axis state and clears an axis fault.

#include "GuiRig.h"
#include "app/ResultIcon.h"
#include "app/SimulatorPanel.h"
#include "app/views/tuning/CTuningDlg.h"
#include "app/views/tuning/TuningPlotPanel.h"
#include "app/widgets/ReadoutField.h"
#include "machine/LogFolder.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

namespace cmd = velmora::app::cmd;
using velmora::app::ReadoutField;
using velmora::test::GuiRig;

namespace {

// Searches the whole frame by object name. The result is null when no widget of type T has that
// name, and it points into the view shown at the time, so after a change of view the name has to
// be looked up again.
template <typename T> T* Find(GuiRig& rig, const char* name) {
    return rig.frame->findChild<T*>(QLatin1String(name));
}

// A label that is not there gives a text naming it, so a failed QCOMPARE or a message says which
// label was missing instead of dereferencing null.
QString Text(GuiRig& rig, const char* label) {
    auto* found = Find<QLabel>(rig, label);
    return found != nullptr ? found->text() : QStringLiteral("<missing %1>").arg(label);
}

// Unlocked (the gains are the engineer's), then switched to the Tuning view.
velmora::app::CTuningDlg* OpenTuning(GuiRig& rig, const QTemporaryDir& logs) {
    // The log path is set once the rig is idle, and a failure of either step ends in null. Callers
    // have to check the result before they touch the view.
    if (!rig.WaitIdle() || !rig.frame->Logs().SetPath(logs.path())) {
        return nullptr;
    }
    {
        // The answer has to be in place before the action is triggered, because the password
        // dialog would otherwise wait for a user. The block drops it again before the view is
        // opened.
        auto password = velmora::test::AnswerPassword(velmora::test::kEngineeringPassword);
        rig.frame->Action(cmd::kEngineeringUnlock)->trigger();
    }
    rig.frame->Action(cmd::kViewTuning)->trigger();
    // Null when the active view is of another class, for example because the switch did not
    // happen.
    auto* view = qobject_cast<velmora::app::CTuningDlg*>(rig.frame->ActiveView());
    // The wait is skipped for a null view. It ends when the title reports the machine found and
    // idle, so callers start from an idle controller and not merely from a view on the screen.
    if (view == nullptr || !rig.WaitFor([&rig] {
            return rig.frame->windowTitle() ==
                   QLatin1String("Tuning (Machine Found.) : Machine Idle");
        })) {
        return nullptr;
    }
    return view;
}

} // namespace

// Each slot builds its own GuiRig and works on the widgets by object name, so no slot relies on
// one that ran before it.
class TuningViewTest : public QObject {
    Q_OBJECT

private slots:
    // Follows one gain from the edit through Apply to the controller and back into the read copy
    // and the field, then moves the same axis. Y has index 1 in the tuning blocks and in the
    // positions alike.
    void ApplyWritesTheGainAndGoMovesTheSelectedAxis() {
        GuiRig rig;
        QTemporaryDir logs;
        QVERIFY(OpenTuning(rig, logs) != nullptr);
        QVERIFY(rig.frame->Action(cmd::kViewTuning)->isChecked());
        QCOMPARE(Text(rig, "label4007"), QStringLiteral("Pendant E-Stop : INACTIVE"));

        // Y: the group takes its name, the fields show Y's read copies.
        Find<QRadioButton>(rig, "radio1107")->click();
        QCOMPARE(Find<QGroupBox>(rig, "group1620")->title(), QStringLiteral("Y-Axis"));
        auto* kvp = Find<QLineEdit>(rig, "edit1109");
        QVERIFY(kvp->isEnabled());
        // The new gain is taken relative to the one read, so Apply has a real change to write
        // whatever the starting value is.
        const float before = rig.store.read.tuning[1].fVelKp;
        const float wanted = before + 0.5F;
        kvp->setText(QString::number(static_cast<double>(wanted)));
        {
            // Has to exist before the click to catch a box raised during it. The empty list proves
            // that Apply accepted the fields without a word.
            velmora::test::MessageBoxCatcher boxes;
            Find<QPushButton>(rig, "button1121")->click(); // Apply
            QCOMPARE(boxes.Texts(), QStringList{});
        }
        // The controller's own block and the frame's read copy are checked separately: a write
        // that arrived but was not taken over into the read copy would pass the first check and
        // fail the second.
        QCOMPARE(rig.LiveBlocks().tuning[1].fVelKp, wanted);
        QCOMPARE(rig.store.read.tuning[1].fVelKp, wanted);
        QCOMPARE(kvp->text(), QString::number(static_cast<double>(wanted)));

        // Go 2 moves Y alone until it settles there.
        const double start = rig.frame->State().PositionMm()[1];
        // Taken before the move, so that the last check can show that X stayed exactly where it
        // was.
        const double x = rig.frame->State().PositionMm()[0];
        // The edit takes an absolute position. QString::number keeps six significant digits, so a
        // start of 123.4567 gives the text "103.457", about 0.0003 from the exact target and well
        // inside the 0.01 allowed below.
        Find<QLineEdit>(rig, "edit1625")->setText(QString::number(start - 20.0));
        Find<QPushButton>(rig, "button1632")->click();
        // Both conditions are needed: the label could still say "Settled" from before the move,
        // and the position alone could match while the axis is still settling.
        const bool arrived = rig.WaitFor([&rig, start] {
            return Text(rig, "label1511") == "Settled" &&
                   std::abs(rig.frame->State().PositionMm()[1] - (start - 20.0)) < 0.01;
        });
        // The wait is over before this message is put together, so a failure reports where Y
        // ended, where it should have been and what the state label said at that moment.
        QVERIFY2(arrived, qPrintable(QStringLiteral("at %1 of %2, %3")
                                         .arg(rig.frame->State().PositionMm()[1])
                                         .arg(start - 20.0)
                                         .arg(Text(rig, "label1511"))));
        QCOMPARE(rig.frame->State().PositionMm()[0], x);
    }

    // A Go is captured at the servo rate and its figures shown; another axis starts afresh.
    void AGoShowsItsStepFiguresUntilTheAxisChanges() {
        GuiRig rig;
        QTemporaryDir logs;
        auto* view = OpenTuning(rig, logs);
        QVERIFY(view != nullptr);
        // The order matters: it is the order of the presenter's stepFigures, and the indices into
        // shown below count along this list.
        const std::array<const char*, 6> names = {"editStepMoveTime",       "editStepSettling",
                                                  "editStepOvershoot",      "editStepRinging",
                                                  "editStepFollowingError", "editStepPeakCurrent"};
        // Reads the six fields anew on each call, which lets the same lambda serve as a wait
        // condition and as a snapshot.
        const auto texts = [&rig, &names] {
            QStringList shown;
            for (const char* name : names) {
                shown << Find<ReadoutField>(rig, name)->Text();
            }
            return shown;
        };
        // One dash for each of the six readouts, the look of an axis without a measured step. It
        // is the expected state before the move and again after the axis is changed.
        const QStringList nothing{"-", "-", "-", "-", "-", "-"};
        Find<QRadioButton>(rig, "radio1107")->click();
        QCOMPARE(texts(), nothing);

        const double start = rig.frame->State().PositionMm()[1];
        Find<QLineEdit>(rig, "edit1625")->setText(QString::number(start - 20.0));
        Find<QPushButton>(rig, "button1632")->click(); // Go 2
        // Ends as soon as one readout is no longer a dash. The checks that follow do not wait
        // again, so the figures have to appear together.
        QVERIFY2(rig.WaitFor([&] { return texts() != nothing; }), qPrintable(texts().join(", ")));
        const QStringList shown = texts();
        // The fields must repeat the presenter's texts in the same order, which also covers the
        // two figures whose format is not looked at below.
        QCOMPARE(shown, QStringList(view->Presenter().Screen().stepFigures.begin(),
                                    view->Presenter().Screen().stepFigures.end()));
        // The measured numbers are not fixed, so just the unit of each text is checked: index 0 is
        // the move time, 1 the settling, 2 the overshoot and 5 the peak current.
        QVERIFY2(shown[0].endsWith(QLatin1String(" ms")), qPrintable(shown[0]));
        QVERIFY2(shown[1].contains(QLatin1String(" counts")), qPrintable(shown[1]));
        QVERIFY2(shown[2].endsWith(QLatin1String(" counts)")), qPrintable(shown[2]));
        QVERIFY2(shown[5].endsWith(QLatin1String(" A")), qPrintable(shown[5]));

        // The figures belong to the axis that moved; left in place, they would read as a
        // measurement of the axis now selected.
        Find<QRadioButton>(rig, "radio1106")->click();
        QCOMPARE(texts(), nothing);
    }

    // 1500 px wide beside the simulator panel, the whole view shows without scrolling sideways;
    // wider, the plot takes the room.
    void TheViewFitsBesideTheSimulatorPanel() {
        GuiRig rig;
        QTemporaryDir logs;
        // Docked before the frame is sized, so the panel takes its width out of the 1500 px. The
        // frame is its parent and deletes it.
        rig.frame->addDockWidget(Qt::RightDockWidgetArea,
                                 new velmora::app::SimulatorPanel(rig.machine, rig.frame.get()));
        rig.frame->resize(1500, 900);
        rig.frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.frame.get()));
        auto* view = OpenTuning(rig, logs);
        QVERIFY(view != nullptr);
        // The frame holds the view in a scroll area. Its viewport is the room really left beside
        // the dock, which the frame's own width does not tell.
        auto* area = qobject_cast<QScrollArea*>(rig.frame->centralWidget());
        QVERIFY(area != nullptr);
        // Lets pending layout requests run; widths read before that could belong to the layout
        // before the view was opened.
        QCoreApplication::processEvents();
        // Compares the least width the view can shrink to, not its present width. A view needing
        // 1100 px in a viewport of 1080 px would have to scroll sideways.
        QVERIFY2(view->minimumSizeHint().width() <= area->viewport()->width(),
                 qPrintable(QStringLiteral("the view needs %1 px of %2")
                                .arg(view->minimumSizeHint().width())
                                .arg(area->viewport()->width())));
        const int plotWidth = view->Plot().width();
        rig.frame->resize(1900, 900);
        QCoreApplication::processEvents();
        // The frame grew by 400 px and the plot must get at least 300 of them, which leaves up to
        // 100 px for the rest of the layout.
        QVERIFY(view->Plot().width() >= plotWidth + 300);
    }

    // After Apply the row under the gains says the values are not stored; quitting and leaving
    // the view ask first, and Store in Controller... stores them in the controller's flash.
    void AnUnstoredApplyIsMarkedAskedAboutAndStored() {
        GuiRig rig;
        QTemporaryDir logs;
        QVERIFY(OpenTuning(rig, logs) != nullptr);
        auto* mark = Find<QLabel>(rig, "labelStoreMark");
        QCOMPARE(mark->text(), QString());
        // Kept for the whole test: after Apply the flash must still differ from this value, and
        // after the store it must equal it.
        const float wanted = rig.store.read.tuning[0].fVelKp + 15.0F;
        Find<QLineEdit>(rig, "edit1109")->setText(QString::number(static_cast<double>(wanted)));
        Find<QPushButton>(rig, "button1121")->click(); // Apply
        QCOMPARE(mark->text(), QStringLiteral("Not stored in the controller"));
        // Apply changes the values the controller runs with and leaves its flash alone. That
        // difference is what the mark stands for.
        QVERIFY(rig.FlashBlocks().tuning[0].fVelKp != wanted);

        // Answers the next question with the button of that text, keeping what was asked.
        QString asked;
        // The inner lambda copies the text because it runs after this call has returned, when a
        // temporary argument no longer exists. The question goes into asked by reference, and each
        // new question replaces the last.
        const auto answer = [&asked](const QString& text) {
            return velmora::test::AnswerNextDialog("QMessageBox", [&asked, text](QWidget* w) {
                auto* box = static_cast<QMessageBox*>(w);
                asked = box->text();
                for (QAbstractButton* button : box->buttons()) {
                    if (button->text() == text) {
                        button->click();
                        return;
                    }
                }
                // Without a button of that text the box is still closed, so the call that opened
                // it returns and a later check fails instead of the test hanging.
                box->reject();
            });
        };
        {
            // Cancel has to make close() return false, which leaves the frame and the unstored
            // values as they were for the steps below.
            const auto cancel = answer(QStringLiteral("Cancel"));
            QVERIFY(!rig.frame->close()); // Ctrl+Q and the close button
        }
        QVERIFY(asked.startsWith(QStringLiteral("The parameters applied to the X axis are not "
                                                "stored in the controller.")));
        {
            const auto leave = answer(QStringLiteral("Leave Without Storing"));
            rig.frame->Action(cmd::kViewConfiguration)->trigger();
        }
        QVERIFY(rig.frame->Action(cmd::kViewConfiguration)->isChecked());
        rig.frame->Action(cmd::kViewTuning)->trigger();
        mark = Find<QLabel>(rig, "labelStoreMark"); // a new view, the same record
        QCOMPARE(mark->text(), QStringLiteral("Not stored in the controller"));
        auto* store = Find<QPushButton>(rig, "buttonStoreInController");
        // A click on a disabled button does nothing, so the test waits until the new view offers
        // the store.
        QVERIFY(rig.WaitFor([store] { return store->isEnabled(); }));
        {
            const auto ok = answer(QStringLiteral("OK")); // the engineering-model question
            // The mark and the flash are checked without a further wait, so the question, its
            // answer and the store all have to be finished when click() returns.
            store->click();
        }
        QCOMPARE(asked, QStringLiteral("Saving the configurations will set the machine as an "
                                       "engineering model.\n"));
        QCOMPARE(mark->text(), QString());
        QCOMPARE(rig.FlashBlocks().tuning[0].fVelKp, wanted);
        QVERIFY(rig.frame->close()); // nothing left to ask
    }

    // The refused value is -5, a number but not a positive one. Apply must show exactly one box
    // and write nothing, which is checked on the tuning of the whole controller and not just on
    // the edited field.
    void AGainThatIsNoNumberIsRefused() {
        GuiRig rig;
        QTemporaryDir logs;
        QVERIFY(OpenTuning(rig, logs) != nullptr);
        const auto before = rig.LiveBlocks().tuning;
        Find<QLineEdit>(rig, "edit1145")->setText(QStringLiteral("-5")); // Pos Err
        velmora::test::MessageBoxCatcher boxes;
        Find<QPushButton>(rig, "button1121")->click();
        QCOMPARE(boxes.Texts(), QStringList{QStringLiteral("Enter a positive integer.")});
        QVERIFY(rig.LiveBlocks().tuning == before);
    }

    void AnAxisFaultShowsAndADoubleClickClearsIt() {
        GuiRig rig;
        QTemporaryDir logs;
        QVERIFY(OpenTuning(rig, logs) != nullptr);
        // The fault is raised inside the simulated controller and not through the view, which
        // learns of it from the controller's state; hence the wait on the label.
        rig.machine->WithController([](velmora::sim::Controller& c) {
            c.FaultAxis(0, velmora::sim::AxisFault::Following);
        });
        QVERIFY(rig.WaitFor([&rig] { return Text(rig, "label1512") == "Following"; }));
        // Read once, without a wait, so both icons have to turn red no later than the label gets
        // its text.
        QCOMPARE(Find<velmora::app::IconLabel>(rig, "icon1203")->State(), QStringLiteral("red"));
        QCOMPARE(Find<velmora::app::IconLabel>(rig, "icon1509")->State(), QStringLiteral("red"));
        // The double-click goes to one icon, yet the other must return to neutral as well, because
        // both show the same fault of axis 0.
        QTest::mouseDClick(Find<velmora::app::IconLabel>(rig, "icon1509"), Qt::LeftButton);
        QVERIFY(rig.WaitFor([&rig] { return Text(rig, "label1512").isEmpty(); }));
        QCOMPARE(Find<velmora::app::IconLabel>(rig, "icon1203")->State(),
                 QStringLiteral("neutral"));
    }

    // Does not use OpenTuning, since that unlocks the gains. The lock covers writing gains and not
    // moving: Go 2 stays enabled while Apply is greyed.
    void WithoutTheUnlockTheGainsStayGreyed() {
        GuiRig rig;
        QVERIFY(rig.WaitIdle());
        rig.frame->Action(cmd::kViewTuning)->trigger();
        QVERIFY(rig.WaitFor(
            [&rig] { return rig.frame->windowTitle().endsWith(QLatin1String("Machine Idle")); }));
        QVERIFY(!Find<QLineEdit>(rig, "edit1109")->isEnabled());
        QVERIFY(!Find<QPushButton>(rig, "button1121")->isEnabled());
        QVERIFY(Find<QPushButton>(rig, "button1632")->isEnabled());
        // Zoom and platen tuning are the frame's tools, offered while the controller is there.
        QVERIFY(Find<QPushButton>(rig, "button1194")->isEnabled());
        QVERIFY(Find<QPushButton>(rig, "button1195")->isEnabled());

        // Ctrl+Alt+P on this view enables the gains at once.
        {
            auto password = velmora::test::AnswerPassword(velmora::test::kEngineeringPassword);
            rig.frame->Action(cmd::kEngineeringUnlock)->trigger();
        }
        // Checked with no wait and without reopening the view, so the unlock has to reach the open
        // view before trigger() returns.
        QVERIFY(Find<QLineEdit>(rig, "edit1109")->isEnabled());
        QVERIFY(Find<QPushButton>(rig, "button1121")->isEnabled());
    }

    void AllSettingsAsksForTheSelectedAxis() {
        GuiRig rig;
        QTemporaryDir logs;
        auto* view = OpenTuning(rig, logs);
        QVERIFY(view != nullptr);
        QList<int> asked;
        connect(view, &velmora::app::CTuningDlg::AllSettingsRequested, this,
                [&asked](int axis) { asked << axis; });
        Find<QRadioButton>(rig, "radio1108")->click();
        bool opened = false;
        // Has to be armed before the button is clicked, as the click opens the settings dialog.
        // Rejecting it lets the click return; opened stays false if it never came.
        auto dialog = velmora::test::AnswerNextDialog("velmora::app::CMotionSettingsDlg",
                                                      [&opened](QWidget* widget) {
                                                          opened = true;
                                                          static_cast<QDialog*>(widget)->reject();
                                                      });
        Find<QPushButton>(rig, "button1079")->click();
        // The signal carries the axis index, 2 for this radio button. Comparing the whole list
        // also proves that the request was sent once.
        QCOMPARE(asked, QList<int>{2});
        QVERIFY(opened);
    }

    // The plot's controls follow the link as every other control of the view does.
    void APlotControlIsGreyedWhileDisconnected() {
        GuiRig rig;
        QTemporaryDir logs;
        QVERIFY(OpenTuning(rig, logs) != nullptr);
        // The same four controls are checked connected, unplugged and connected again. They are of
        // different classes, so they are looked up as plain QWidget.
        const char* const controls[] = {"button1120", "combo1115", "button1171", "button1170"};
        for (const char* name : controls) {
            QVERIFY2(Find<QWidget>(rig, name)->isEnabled(), name);
        }
        rig.machine->Unplug();
        // The controls are read right after the link is reported down, so they must be greyed by
        // then, with the reason in their tooltips.
        QVERIFY(rig.WaitFor([&rig] { return !rig.frame->State().LinkUp(); }));
        for (const char* name : controls) {
            QVERIFY2(!Find<QWidget>(rig, name)->isEnabled(), name);
            QVERIFY2(Find<QWidget>(rig, name)->toolTip().contains(QStringLiteral("no controller")),
                     name);
        }
        rig.machine->Replug();
        // Waits for the title OpenTuning ended with, not just for the link, so that the last check
        // starts from the same state as the first.
        QVERIFY(rig.WaitFor([&rig] {
            return rig.frame->windowTitle() ==
                   QLatin1String("Tuning (Machine Found.) : Machine Idle");
        }));
        for (const char* name : controls) {
            QVERIFY2(Find<QWidget>(rig, name)->isEnabled(), name);
        }
    }
};

QTEST_MAIN(TuningViewTest)
#include "TuningViewTest.moc"
