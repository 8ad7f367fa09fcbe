// Zoom Motor Tuning, its Zoom Settings grid and Platen Tuning, opened from the Tools menu over
// the simulated controller: the grid opening by itself, an edit written on OK, going live,
// the velocity edit's clamp, a test move charted; the platen's values, a refused and an
// accepted save, its moves and status icons, and the parameter buttons without access.

#include "GuiRig.h"
#include "app/ResultIcon.h"
#include "app/charts/Chart.h"
#include "app/grid/GridTable.h"
#include "app/grid/ZoomSettingsGrid.h"
#include "app/platen/CPlatenTuningDlg.h"
#include "app/zoom/CZoomSettingsDlg.h"
#include "app/zoom/CZoomTuningDlg.h"
#include "machine/testing/TestingTips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <cmath>

namespace cmd = velmora::app::cmd;
using velmora::app::CPlatenTuningDlg;
using velmora::app::CZoomTuningDlg;
using velmora::test::GuiRig;
using Z = velmora::records::ZoomParams;

namespace {

constexpr int kLimitMs = 20000;

velmora::records::ZoomParams ControllerZoom(GuiRig& rig) {
    velmora::records::ZoomParams params;
    rig.machine->WithController(
        [&params](velmora::sim::Controller& c) { params = c.Zoom().Params(); });
    return params;
}

velmora::records::PlatenParams ControllerPlaten(GuiRig& rig) {
    velmora::records::PlatenParams params;
    rig.machine->WithController(
        [&params](velmora::sim::Controller& c) { params = c.PlatenState().Tuning(); });
    return params;
}

// Closes the dialog a failed check leaves open, so that its exec() returns.
struct Closer {
    QDialog* dialog;
    ~Closer() {
        if (dialog->isVisible()) {
            dialog->reject();
        }
    }
};

void Enter(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace

class ZoomPlatenDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void ZoomTuningGoesLiveWritesTheGridAndChartsAMove() {
        GuiRig rig;
        QVERIFY(rig.WaitIdle());
        // Only while connected: a lost link greys both items and closes an open dialog.
        rig.machine->Unplug();
        QVERIFY(rig.WaitFor([&rig] { return !rig.frame->State().LinkUp(); }));
        for (int id : {cmd::kZoomMotorTuning, cmd::kPlatenTuning}) {
            QVERIFY(!rig.frame->Action(id)->isEnabled());
            QVERIFY(!rig.frame->Action(id)->toolTip().isEmpty());
        }
        rig.machine->Replug();
        QVERIFY(rig.WaitIdle());
        QVERIFY(rig.frame->Action(cmd::kZoomMotorTuning)->isEnabled());
        rig.frame->Access().SubmitEngineeringPassword(velmora::test::kEngineeringPassword);
        bool answered = false;
        auto answer =
            velmora::test::AnswerNextDialog("velmora::app::CZoomTuningDlg", [&](QWidget* widget) {
                auto* zoom = static_cast<CZoomTuningDlg*>(widget);
                const Closer closer{zoom};
                answered = true;
                QCOMPARE(zoom->windowTitle(), QStringLiteral("Zoom Motor Tuning"));
                auto* log = zoom->Control(1196);
                QVERIFY(!log->isEnabled());
                QCOMPARE(log->toolTip(), velmora::machine::NotYetWiredTip());

                // The first parameter read opens the grid by itself, editable with access.
                QVERIFY(rig.WaitFor([zoom] { return zoom->Settings() != nullptr; }, kLimitMs));
                velmora::grid::GridTable& table = zoom->Settings()->Table();
                QVERIFY(table.Enabled());
                const int row = static_cast<int>(Z::SoftPosLimit) + 1;
                QVERIFY(table.setData(table.IndexOf(row, velmora::grid::kZoomValueColumn),
                                      QStringLiteral("80"), Qt::EditRole));
                QCOMPARE(zoom->Settings()->ChangedRows(), 1U << Z::SoftPosLimit);
                zoom->Settings()->accept();
                QCOMPARE(ControllerZoom(rig).values[Z::SoftPosLimit], 80.0F);

                QVERIFY(rig.WaitFor([zoom] { return zoom->Presenter().Screen().live; }, kLimitMs));
                QCOMPARE(zoom->findChild<QLabel*>(QStringLiteral("label1218"))->text(),
                         QStringLiteral("80.000"));
                auto* velocity = static_cast<QLineEdit*>(zoom->Control(1215));
                Enter(velocity, QStringLiteral("150"));
                QCOMPARE(velocity->text(), QStringLiteral("100.000"));
                QCOMPARE(static_cast<QSlider*>(zoom->Control(1071))->value(), 100);
                QVERIFY2(zoom->isVisible(), "Enter in an edit does not close the dialog");

                Enter(static_cast<QLineEdit*>(zoom->Control(1214)), QStringLiteral("60"));
                static_cast<QPushButton*>(zoom->Control(1194))->click();
                auto* position = static_cast<QLineEdit*>(zoom->Control(1074));
                QVERIFY(rig.WaitFor(
                    [position] { return std::abs(position->text().toDouble() - 60.0) < 0.02; },
                    kLimitMs));
                QVERIFY(rig.WaitFor([zoom] { return zoom->Chart()->Count(0) == 40; }, kLimitMs));
                QCOMPARE(zoom->Chart()->Count(2), std::size_t{40});
                zoom->accept();
            });
        rig.frame->Action(cmd::kZoomMotorTuning)->trigger();
        QVERIFY(answered);
    }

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
        QVERIFY(rig.frame->ClearFaults());

        rig.frame->Access().SubmitEngineeringPassword(velmora::test::kEngineeringPassword);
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
                QCOMPARE(ControllerPlaten(rig).closing.rapid, 80);
                platen->Field(2)->clear();
                QTest::keyClicks(platen->Field(2), QStringLiteral("90"));
                platen->Button(8030)->click();
                QCOMPARE(ControllerPlaten(rig).closing.rapid, 90);
                platen->accept();
            });
        rig.frame->Action(cmd::kPlatenTuning)->trigger();
        QVERIFY(answered);
    }

    void ALostLinkClosesTheDialogs() {
        GuiRig rig;
        QVERIFY(rig.WaitIdle());
        for (int id : {cmd::kZoomMotorTuning, cmd::kPlatenTuning}) {
            bool closed = false;
            auto answer = velmora::test::AnswerNextDialog("QDialog", [&](QWidget* dialog) {
                const Closer closer{static_cast<QDialog*>(dialog)};
                rig.machine->Unplug();
                closed = rig.WaitFor([dialog] { return !dialog->isVisible(); }, kLimitMs);
            });
            rig.frame->Action(id)->trigger();
            QVERIFY2(closed, qPrintable(QString::number(id)));
            rig.machine->Replug();
            QVERIFY(rig.WaitIdle());
        }
    }
};

QTEST_MAIN(ZoomPlatenDialogsTest)
#include "ZoomPlatenDialogsTest.moc"
