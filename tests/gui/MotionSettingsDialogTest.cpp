// Motion Control Settings: what engineering access enables, choosing the baseline axis with
// the mouse, an ended edit and the swap boxes reaching the form, and the grid shown whole
// inside a dialog that scrolls.

#include "GuiRig.h"
#include "app/dialogs/CMotionSettingsDlg.h"
#include "app/grid/GridView.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

using velmora::app::CMotionSettingsDlg;
using velmora::machine::MotionSettings;
using velmora::machine::MotionSettingsForm;

namespace {

// Gives each axis its own duty limit so that a cell's text tells which axis it came from: a base
// of 10 yields 10, 11 and 12. The fraction of the base is dropped. Only Z has a swap flag set.
MotionSettings Settings(float base) {
    MotionSettings s;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        s.define[axis].uiPWMDutyMax =
            static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(axis);
    }
    s.define[2].bSwapRotaryDirection = 1;
    return s;
}

// Rows as the grid table counts them, from 1. The Qt model counts from 0, so a lookup through
// model()->index() has to subtract one from both row and column.
constexpr int kPwmDutyMax = 1;
constexpr int kKvp = 18;

} // namespace

// init() gives each test a freshly shown dialog and cleanup() destroys it, so no edit or unlock
// carries over. The tests on the dialog alone work on dialog_; the one that goes through the frame
// drops it and builds a rig instead.
class MotionSettingsDialogTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        // The test object is shared by all tests, so the counter has to start again for each one.
        unlocks_ = 0;
        // The two sets start at 10 and 20, so a cell filled from the wrong one shows a different
        // number. The callback stands in for the password prompt: it counts the requests and
        // grants each one.
        dialog_ = std::make_unique<CMotionSettingsDlg>(
            MotionSettingsForm(0, Settings(10), Settings(20), false), [this] {
                ++unlocks_;
                return true;
            });
        dialog_->show();
        dialog_->activateWindow();
        // Key presses and the search for the focused editor need an active window, so no test
        // starts before the dialog is one.
        QVERIFY(QTest::qWaitForWindowActive(dialog_.get()));
    }
    // Resetting an empty pointer does nothing, so a test may drop the dialog itself.
    void cleanup() { dialog_.reset(); }

    void AccessEnablesTheBoxesAndTheGrid() {
        QCOMPARE(dialog_->windowTitle(), QStringLiteral("Motion Control Settings for XYZ axes"));
        QVERIFY(dialog_->Box(3425)->isChecked() == false);
        QVERIFY(dialog_->Box(3424)->isChecked()); // Z, Swap Rotary Direction
        for (int id = 3417; id <= 3425; ++id) {
            QVERIFY(!dialog_->Box(id)->isEnabled());
        }
        QVERIFY(!dialog_->Table().Enabled());
        // The shortcut must ask the callback exactly once, and its true result is what enables the
        // nine boxes and the table.
        QTest::keyClick(dialog_.get(), Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(unlocks_, 1);
        for (int id = 3417; id <= 3425; ++id) {
            QVERIFY(dialog_->Box(id)->isEnabled());
        }
        QVERIFY(dialog_->Table().Enabled());
    }

    void ReleasingTheMouseOverAnAxisColumnShowsItsBaseline() {
        QCOMPARE(dialog_->Table().Text(kPwmDutyMax, 4), QStringLiteral("10"));
        velmora::grid::GridView* view = dialog_->View();
        // Table row 1, column 7 is model index (0, 6), the Z column. The rectangle is in viewport
        // coordinates, so the click goes to the viewport and not to the view.
        const QRect z = view->visualRect(view->model()->index(kPwmDutyMax - 1, 7 - 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, z.center());
        QCOMPARE(dialog_->Form().BaselineAxis(), 2);
        QCOMPARE(dialog_->Table().Text(kPwmDutyMax, 4), QStringLiteral("12"));
        // The label column selects nothing of an axis: the baseline stays.
        const QRect unit = view->visualRect(view->model()->index(kPwmDutyMax - 1, 3 - 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, unit.center());
        QCOMPARE(dialog_->Form().BaselineAxis(), 2);
        // Choosing another baseline changes only what is compared, so the form must not count as
        // modified.
        QVERIFY(!dialog_->Form().Modified());
    }

    void AnEndedEditAndTheBoxesReachTheForm() {
        QTest::keyClick(dialog_.get(), Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
        velmora::grid::GridView* view = dialog_->View();
        view->setFocus();
        view->SelectCell(kPwmDutyMax, 6);
        QTest::keyClick(view, Qt::Key_F2);
        // The editor opened by F2 is found through the keyboard focus. The cast gives null when no
        // line edit has it, which means that the cell did not open for editing.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor != nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, "-1");
        QTest::keyClick(editor, Qt::Key_Return);
        // The edit may be committed after the key press has returned, so the form is polled. The
        // field is unsigned with 32 bits, and the typed -1 is stored as 4294967295.
        QTRY_VERIFY(dialog_->Form().Modified());
        QCOMPARE(dialog_->Form().Current().define[1].uiPWMDutyMax, 4294967295U);

        dialog_->Box(3417)->click(); // X, Swap Linear Direction
        dialog_->accept();
        QCOMPARE(dialog_->result(), int(QDialog::Accepted));
        QCOMPARE(dialog_->Form().Current().define[0].bSwapLinearDirection, 1);
        // Z's flag was set from the start and not clicked, so it must come through accept()
        // unchanged.
        QCOMPARE(dialog_->Form().Current().define[2].bSwapRotaryDirection, 1);
    }

    void TheGridShowsEveryRowAndTheDialogScrolls() {
        velmora::grid::GridView* view = dialog_->View();
        // Header and row heights add up to what the view needs to show everything without a scroll
        // bar of its own; scrolling is left to the dialog's scroll area.
        int rows = view->horizontalHeader()->height();
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            rows += view->rowHeight(row);
        }
        QVERIFY(view->height() >= rows);
        QCOMPARE(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        auto* scroll = dialog_->findChild<QScrollArea*>();
        QVERIFY(scroll != nullptr);
        // At a height of 400 the content no longer fits. The layout follows later, so the range
        // may be read only once it is above zero.
        dialog_->resize(dialog_->width(), 400);
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        const int range = scroll->verticalScrollBar()->maximum();
        // A range of 600 gives a line step of 30 and a page step of 60. With a range of 80 the
        // line step would be 4, so the minimum of 5 applies, and the page step is 8.
        QCOMPARE(scroll->verticalScrollBar()->singleStep(), std::max(5, range / 20));
        QCOMPARE(scroll->verticalScrollBar()->pageStep(), std::max(5, range / 10));
        // One wheel notch down moves one line step; up from the top stays at 0.
        const QPoint at = scroll->viewport()->rect().center();
        const auto wheel = [&](int delta) {
            QWheelEvent event(at, scroll->viewport()->mapToGlobal(at), {}, {0, delta}, Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(scroll->viewport(), &event);
        };
        wheel(-120);
        QCOMPARE(scroll->verticalScrollBar()->value(), std::max(5, range / 20));
        wheel(240);
        QCOMPARE(scroll->verticalScrollBar()->value(), 0);
    }

    // Through the frame: the first opening in a view's life takes the baseline, OK writes the
    // controller's blocks, and a fresh view takes the baseline again.
    void TheFrameOpensAppliesAndKeepsTheBaselineOfTheView() {
        // The fixture's dialog has the same class as the one the answers below wait for, so it is
        // removed first.
        dialog_.reset();
        velmora::test::GuiRig rig;
        QVERIFY(rig.WaitIdle());
        // Read before the edit, because the second opening must still show this value as the
        // baseline after the controller holds another.
        const float factory = rig.LiveBlocks().tuning[1].fVelKp;
        QString baselineShown;
        {
            auto password = velmora::test::AnswerPassword(velmora::test::kEngineeringPassword);
            rig.frame->Action(velmora::app::cmd::kEngineeringUnlock)->trigger();
        }
        QVERIFY(rig.frame->Access().EngineeringUnlocked());
        {
            // The answer is set up before the call, since the checks after the block expect the
            // dialog to have been accepted by the time OpenMotionSettings returns. 55.5 is exact
            // in a float, so the results can be compared directly.
            auto answer = velmora::test::AnswerNextDialog(
                "velmora::app::CMotionSettingsDlg", [&](QWidget* widget) {
                    auto* dialog = static_cast<CMotionSettingsDlg*>(widget);
                    velmora::grid::GridTable& table = dialog->Table();
                    table.setData(table.IndexOf(kKvp, 6), QStringLiteral("55.5"), Qt::EditRole);
                    dialog->accept();
                });
            rig.frame->OpenMotionSettings(1);
        }
        QCOMPARE(rig.LiveBlocks().tuning[1].fVelKp, 55.5F);
        QCOMPARE(rig.store.read.tuning[1].fVelKp, 55.5F);

        // Opens the dialog once more, reads column 4 and rejects it, so that looking at the
        // baseline writes nothing.
        const auto baselineOfNextOpening = [&] {
            auto answer = velmora::test::AnswerNextDialog(
                "velmora::app::CMotionSettingsDlg", [&](QWidget* widget) {
                    auto* dialog = static_cast<CMotionSettingsDlg*>(widget);
                    baselineShown = dialog->Table().Text(kKvp, 4);
                    dialog->reject();
                });
            rig.frame->OpenMotionSettings(1);
            return baselineShown;
        };
        QCOMPARE(baselineOfNextOpening(), QString::number(double{factory}, 'f', 6));
        rig.frame->SwitchToView(velmora::app::ViewKind::Testing);
        // Changing the view ends the old baseline, so the next opening takes the value that was
        // written above.
        QCOMPARE(baselineOfNextOpening(), QStringLiteral("55.500000"));
    }

private:
    std::unique_ptr<CMotionSettingsDlg> dialog_;
    int unlocks_ = 0;
};

QTEST_MAIN(MotionSettingsDialogTest)
#include "MotionSettingsDialogTest.moc"
