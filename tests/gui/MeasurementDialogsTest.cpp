// The Volume Data and Check Index Count dialogs, opened by the frame from the simulated
// controller's replies.

#include "GuiRig.h"
#include "app/charts/Chart.h"
#include "app/dialogs/CCheckIndexCountDlg.h"
#include "app/dialogs/CPositionLimitDlg.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <optional>

namespace cmd = velmora::app::cmd;
using velmora::app::CCheckIndexCountDlg;
using velmora::app::CPositionLimitDlg;
using velmora::test::GuiRig;

namespace {

// The frame can still own dialogs that are closed, so children are filtered by visibility. An
// empty list means none is open now, and the size shows whether a second one of the same class was
// opened.
template <class Dialog> QList<Dialog*> ShownDialogs(GuiRig& rig) {
    QList<Dialog*> shown;
    for (Dialog* dialog : rig.frame->findChildren<Dialog*>()) {
        if (dialog->isVisible()) {
            shown << dialog;
        }
    }
    return shown;
}

// Repeats the search of ShownDialogs until one turns up or the limit passes. The result is what
// the last check saw, so after a timeout it is null and the caller has to test it before use.
template <class Dialog> Dialog* WaitForDialog(GuiRig& rig, int limitMs = 8000) {
    Dialog* found = nullptr;
    rig.WaitFor(
        [&] {
            const QList<Dialog*> shown = ShownDialogs<Dialog>(rig);
            found = shown.isEmpty() ? nullptr : shown.first();
            return found != nullptr;
        },
        limitMs);
    return found;
}

// Moves Y by 40 mm at 100 mm/s, passing eight of its encoder's index marks.
bool MoveY(GuiRig& rig) {
    velmora::records::MoveRecord move;
    move.axisMask = 0x02;
    const double from = rig.frame->State().PositionMm()[1];
    // Either direction gives the full 40 mm: a start at 80 goes up to 120, a start at 100 goes
    // down to 60. Choosing by the present position lets the move work wherever the axis stands.
    move.target[1] = from < 100.0 ? from + 40.0 : from - 40.0;
    move.velocity = {100.0F, 100.0F, 100.0F};
    move.acceleration = {1000.0F, 1000.0F, 1000.0F};
    move.jerk = {INFINITY, INFINITY, INFINITY};
    // A refused move returns false at once, without waiting. An accepted one counts as done only
    // when the reported position is within 0.01 mm of the target, so the caller can rely on the
    // travel being over.
    return rig.frame->CommandPort().Move(move) && rig.WaitFor([&rig, &move] {
        return std::abs(rig.frame->State().PositionMm()[1] - move.target[1]) < 0.01;
    });
}

} // namespace

// Each test builds its own rig, waits for idle, triggers a menu action and waits for the dialog
// that the frame opens. The expected values are then computed here from the same reply or state
// that the dialog was filled from, and closing the dialog is checked last.
class MeasurementDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void CheckIndexCountYChartsTheYRecord() {
        GuiRig rig;
        QVERIFY(rig.WaitIdle());
        // The travel comes before the request so that Y's record has entries; the check on y.count
        // needs at least one.
        QVERIFY(MoveY(rig));
        std::optional<velmora::machine::IndexCounts> replied;
        // Connected before the action is triggered, because the reply arrives while WaitForDialog
        // runs. Each further reply overwrites the copy, so it holds the latest one.
        QObject::connect(&rig.frame->Model(),
                         &velmora::machine::ControllerModel::IndexCountsReceived, rig.frame.get(),
                         [&replied](const velmora::machine::IndexCounts& c) { replied = c; });

        rig.frame->Action(cmd::kIndexCountY)->trigger();
        CCheckIndexCountDlg* dialog = WaitForDialog<CCheckIndexCountDlg>(rig);
        QVERIFY(dialog != nullptr);
        QVERIFY(replied.has_value());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Check Index Count for Axis Y"));
        QVERIFY(dialog->isModal());

        const velmora::records::IndexCountRecord& y = (*replied)[1];
        // The mean below divides by this count, so zero has to stop the test here. On failure the
        // message gives the count itself.
        QVERIFY2(y.count >= 1 && y.count < 64, qPrintable(QString::number(y.count)));
        // Series 0, 1 and 2 stand for X, Y and Z, and only the requested axis may hold points. The
        // reference is used again after the change to X, which relies on the same dialog staying
        // open.
        velmora::charts::Chart& chart = dialog->Graph();
        QCOMPARE(chart.Count(0), std::size_t{0});
        QCOMPARE(chart.Count(2), std::size_t{0});
        QCOMPARE(chart.Count(1), std::size_t{y.count});
        // Each point is its count's deviation from the axis's mean; the counts are in the readout.
        double sum = 0.0;
        for (std::size_t i = 0; i < y.count; ++i) {
            sum += y.ring[i];
        }
        // Ring entries of 4000, 4002 and 4001 give a mean of 4001, points at -1, 1 and 0, and the
        // labels 1, 2 and 3. The sum is a double, so the mean keeps its fraction.
        const double mean = sum / y.count;
        for (std::size_t i = 0; i < y.count; ++i) {
            QCOMPARE(*chart.YValue(1, i), y.ring[i] - mean);
            QCOMPARE(chart.Label(1, i), QString::number(i + 1));
        }
        QVERIFY2(dialog->Readout().startsWith(
                     QStringLiteral("Deviation from the mean %1 counts").arg(mean, 0, 'f', 1)),
                 qPrintable(dialog->Readout()));
        QListWidget* legend = chart.Legend();
        QVERIFY(legend != nullptr);
        // The entries of the other axes are hidden, not removed, so an entry's index stays equal
        // to its axis number.
        QCOMPARE(legend->count(), 3);
        QCOMPARE(legend->item(1)->text(), QStringLiteral("Y"));
        QCOMPARE(legend->item(1)->checkState(), Qt::Checked);
        // The legend lists the axis shown only.
        QVERIFY(legend->item(0)->isHidden() && legend->item(2)->isHidden());
        QVERIFY(!legend->item(1)->isHidden());

        // Asked again (the Tools menu of the view behind), the open dialog shows the new axis.
        rig.frame->Action(cmd::kIndexCountX)->trigger();
        // The new axis appears only after another reply, so the title is polled. The checks on the
        // chart have to come after it.
        QVERIFY(rig.WaitFor([dialog] {
            return dialog->windowTitle() == QStringLiteral("Check Index Count for Axis X");
        }));
        QCOMPARE(ShownDialogs<CCheckIndexCountDlg>(rig).size(), 1);
        QCOMPARE(chart.Count(1), std::size_t{0});
        QCOMPARE(chart.Count(0), std::size_t{(*replied)[0].count});
        QVERIFY(!legend->item(0)->isHidden() && legend->item(1)->isHidden());

        dialog->findChild<QPushButton*>()->click();
        QVERIFY(ShownDialogs<CCheckIndexCountDlg>(rig).isEmpty());
    }

    // Find Volume ends with the volume bit rising; the frame then opens Volume Data with the
    // limits of the volume reply and the leads of the lead reply.
    void VolumeDataOpensWhenTheVolumeIsFound() {
        GuiRig rig;
        QVERIFY(rig.WaitIdle());
        // Find Volume drives the axes end to end: it asks first, calibration or not.
        QString asked;
        // The answer has to be in place before the trigger: the text is checked right after
        // trigger() returns, so the box must have been shown and answered by then.
        auto answer = velmora::test::AnswerNextDialog("QMessageBox", [&asked](QWidget* widget) {
            auto* box = static_cast<QMessageBox*>(widget);
            asked = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        rig.frame->Action(cmd::kFindVolume)->trigger();
        QVERIFY(asked.contains(QStringLiteral("Please remove any objects from the stage")));
        // The search takes the axes through their travel before the dialog can open, hence a limit
        // of 60 seconds in place of the default 8.
        CPositionLimitDlg* dialog = WaitForDialog<CPositionLimitDlg>(rig, 60000);
        QVERIFY(dialog != nullptr);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Volume Data"));
        QVERIFY(dialog->isModal());
        QVERIFY(rig.frame->State().VolumeValid());

        QStringList groups;
        for (const QGroupBox* group : dialog->findChildren<QGroupBox*>()) {
            groups << group->title();
        }
        QCOMPARE(groups, (QStringList{"X", "Y", "Z"}));
        QStringList rows;
        for (const QLabel* label :
             dialog->findChildren<QGroupBox*>().first()->findChildren<QLabel*>()) {
            rows << label->text();
        }
        QCOMPARE(rows, (QStringList{"Physical Limit (mm):", "~", "Software Limit (mm):", "~",
                                    "Lead Nominal~Cal (mm/rev):", "~"}));

        const auto& g = rig.frame->State().VolumeData().millimetres;
        const auto& leads = rig.frame->State().LeadCal();
        // If both limits were equal, for instance both zero, a dialog with its left and right
        // fields swapped would still pass the comparisons below.
        QVERIFY(g[0][1] > g[0][0]);
        // The fields show seven decimals, so 304.8 is expected as "304.8000000".
        const auto text = [](double value) { return QString::asprintf("%.7f", value); };
        struct Row {
            int left;
            int right;
            double leftValue;
            double rightValue;
        };
        // Each row pairs the control numbers of a left and a right field with their values. For
        // limits the left field takes the higher index of the pair, so X shows g[0][1] on the left
        // and g[0][0] on the right.
        const Row expected[] = {
            {1147, 1148, g[0][1], g[0][0]},
            {1149, 1150, g[0][3], g[0][2]},
            {1458, 1461, leads.nominal[0], leads.calibrated[0]},
            {1151, 1152, g[1][1], g[1][0]},
            {1153, 1154, g[1][3], g[1][2]},
            {1459, 1462, leads.nominal[1], leads.calibrated[1]},
            {1155, 1156, g[2][1], g[2][0]},
            {1157, 1158, g[2][3], g[2][2]},
            {1460, 1463, leads.nominal[2], leads.calibrated[2]},
        };
        for (const Row& row : expected) {
            for (const auto& [id, value] :
                 {std::pair{row.left, row.leftValue}, std::pair{row.right, row.rightValue}}) {
                QLineEdit* edit = dialog->Edit(id);
                QVERIFY2(edit != nullptr, qPrintable(QString::number(id)));
                QVERIFY(edit->isReadOnly());
                QCOMPARE(edit->text(), text(value));
            }
        }

        auto* close = dialog->findChild<QPushButton*>();
        QCOMPARE(close->text(), QStringLiteral("Close"));
        close->click();
        QVERIFY(ShownDialogs<CPositionLimitDlg>(rig).isEmpty());
        // The volume stays valid after the dialog is closed. Running on gives the frame time to
        // handle further state updates, which must not open the dialog again.
        rig.Run(500);
        QVERIFY2(ShownDialogs<CPositionLimitDlg>(rig).isEmpty(), "shown once per found volume");
    }
};

QTEST_MAIN(MeasurementDialogsTest)
#include "MeasurementDialogsTest.moc"
