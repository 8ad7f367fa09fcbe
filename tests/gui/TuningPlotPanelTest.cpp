// The tuning plot panel fed with synthetic feedback replies: points, scrolling, freezing,
// the range dialog of a series axis and Save Data through its file dialog; the run table.

#include "app/views/tuning/TuningPlotPanel.h"

#include "DialogAnswers.h"
#include "app/charts/Chart.h"
#include "app/views/tuning/CTuningRangeSettingDlg.h"
#include "app/views/tuning/TuningRunsPanel.h"
#include "app/widgets/ReadoutField.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>
#include <qcustomplot.h>

using velmora::app::CTuningRangeSettingDlg;
using velmora::app::ReadoutField;
using velmora::app::TuningPlotPanel;
using velmora::app::TuningRunsPanel;
using velmora::machine::AxisFeedback;
using velmora::test::AnswerNextDialog;

namespace {

// Nanoseconds in a millisecond, the factor for sample times: tick 3 is stamped 3 * 20 * 1'000'000
// = 60'000'000 ns.
constexpr std::int64_t kMs = 1'000'000;

// A sine on X's position command and current, stamped 20 ms apart.
class Feeder {
public:
    // The counter rises before it is used, so the first reply is tick 1 at 20 ms and not time 0.
    // Every axis in the reply gets the same values, so a test sees the same curve whichever axis
    // is selected.
    AxisFeedback Next() {
        ++tick_;
        AxisFeedback feedback{};
        for (auto& sample : feedback) {
            sample.timeNs = tick_ * 20 * kMs;
            const double phase = static_cast<double>(tick_) * 0.1;
            // Tick 1 gives 1000 * sin(0.1), rounded to 100, and tick 2 gives 199. Neighbouring
            // replies differ near the start, which lets a test tell which of them a stored point
            // came from.
            sample.linPosCmd = static_cast<std::int32_t>(std::lround(1000 * std::sin(phase)));
            sample.current = static_cast<float>(std::cos(phase));
            // The flags switch with every 25th tick: ticks 1 to 24 carry 0x2, 25 to 49 carry 0x4,
            // and 50 goes back to 0x2.
            sample.loopFlags = (tick_ / 25) % 2 == 0 ? 0x2 : 0x4;
        }
        return feedback;
    }
    long long Tick() const { return tick_; }

private:
    long long tick_ = 0;
};

// The panel at the 20 ms period, so that every reply is taken.
void EveryTick(TuningPlotPanel& panel) {
    // Call it before feeding replies: changing the period empties the plot. The entry is looked up
    // by its text, so the label must match the combo box exactly.
    auto* period = panel.findChild<QComboBox*>(QStringLiteral("combo1115"));
    period->setCurrentIndex(period->findText(QStringLiteral("20 ms")));
}

// Readout fields are found by the object name "edit" plus the id, so the id must belong to a field
// the panel has.
QString FieldText(const TuningPlotPanel& panel, int id) {
    return panel.findChild<ReadoutField*>(QStringLiteral("edit%1").arg(id))->Text();
}

} // namespace

// The tests drive the widgets directly: replies go in through OnFeedback with no controller behind
// them, and controls are found by object name. Dialog answers are armed before the click or check
// that opens the dialog.
class TuningPlotPanelTest : public QObject {
    Q_OBJECT
private slots:
    void StartsAtSixtyMillisecondsWithTheDesignedSeries() {
        TuningPlotPanel panel;
        auto* period = panel.findChild<QComboBox*>(QStringLiteral("combo1115"));
        QCOMPARE(period->currentText(), QStringLiteral("60 ms"));
        QCOMPARE(period->count(), 4);
        velmora::charts::Chart& chart = *panel.PlotChart();
        QCOMPARE(chart.SeriesCount(), 20);
        QCOMPARE(chart.AxisCount(), 16);
        // Collecting the indexes and comparing the whole list checks both directions: the three
        // expected series are visible and the other 17 are not.
        QList<int> shown;
        for (int s = 0; s < chart.SeriesCount(); ++s) {
            if (chart.SeriesVisible(s)) {
                shown << s;
            }
        }
        QCOMPARE(shown, (QList<int>{1, 4, 11}));
        for (int a = 0; a < chart.AxisCount(); ++a) {
            QVERIFY(!chart.AxisVisible(a));
        }
        QVERIFY(!chart.AxisAutomatic(15));

        // At 60 ms only every third reply becomes a point.
        Feeder feeder;
        for (int i = 0; i < 9; ++i) {
            panel.OnFeedback(feeder.Next());
        }
        // Nine replies at 20 ms spacing cover three periods of 60 ms, so 9 / 3 = 3 points.
        QCOMPARE(chart.Count(0), std::size_t{3});
    }

    // The plot keeps at most 100 points per series. Up to that it fills; from the 101st reply on,
    // the oldest point goes as the new one comes in.
    void PointsAppearThenScrollAfterAHundred() {
        TuningPlotPanel panel;
        EveryTick(panel);
        velmora::charts::Chart& chart = *panel.PlotChart();
        Feeder feeder;
        AxisFeedback second{};
        for (int i = 0; i < 100; ++i) {
            const AxisFeedback feedback = feeder.Next();
            // The second reply is kept because it becomes the oldest point once the 101st has
            // pushed out the first.
            if (i == 1) {
                second = feedback;
            }
            panel.OnFeedback(feedback);
        }
        // Hidden series are counted too: all of them take in points, so one that is switched on
        // later already has its curve.
        for (int s = 0; s < chart.SeriesCount(); ++s) {
            QCOMPARE(chart.Count(s), std::size_t{100});
        }
        QCOMPARE(FieldText(panel, 1130), QString::number(panel.Model().CurrentSample().linPosCmd));

        panel.OnFeedback(feeder.Next());
        for (int s = 0; s < chart.SeriesCount(); ++s) {
            QCOMPARE(chart.Count(s), std::size_t{100});
        }
        // Index 0 is the oldest point. It must now be 199 from the second reply; 100 would mean
        // that the first one was still there.
        QCOMPARE(*chart.YValue(0, 0), static_cast<double>(second[0].linPosCmd));
        // Index 99 is the newest point, taken from the sample the model holds as current.
        QCOMPARE(*chart.YValue(13, 99), static_cast<double>(panel.Model().CurrentSample().current));
    }

    // The freeze is tested through both ways in, the button and the Freeze call, and both ways
    // out, the button and clearing the plot.
    void FreezeStopsTheIntakeUntilUnFrozenOrCleared() {
        TuningPlotPanel panel;
        EveryTick(panel);
        velmora::charts::Chart& chart = *panel.PlotChart();
        auto* freeze = panel.findChild<QPushButton*>(QStringLiteral("button1120"));
        Feeder feeder;
        panel.OnFeedback(feeder.Next());
        freeze->click();
        QVERIFY(panel.Frozen());
        // The button's text names what the next click will do, so it reads "Un-Freeze" while the
        // panel is frozen.
        QCOMPARE(freeze->text(), QStringLiteral("Un-Freeze"));
        panel.OnFeedback(feeder.Next());
        panel.OnFeedback(feeder.Next());
        // Both replies sent while frozen are dropped, not queued: the count stays at 1 here and
        // goes to 2, not 4, with the first reply after the release.
        QCOMPARE(chart.Count(0), std::size_t{1});

        freeze->click();
        QCOMPARE(freeze->text(), QStringLiteral("Freeze"));
        panel.OnFeedback(feeder.Next());
        QCOMPARE(chart.Count(0), std::size_t{2});

        panel.Freeze(); // state 6
        QCOMPARE(freeze->text(), QStringLiteral("Un-Freeze"));
        // Clearing does two things at once: it empties the series and ends the freeze, with the
        // button's text following.
        panel.ClearAndRedraw();
        QVERIFY(!panel.Frozen());
        QCOMPARE(freeze->text(), QStringLiteral("Freeze"));
        QCOMPARE(chart.Count(0), std::size_t{0});
    }

    void AxisOrPeriodChangeRestartsThePlot() {
        TuningPlotPanel panel;
        EveryTick(panel);
        velmora::charts::Chart& chart = *panel.PlotChart();
        Feeder feeder;
        for (int i = 0; i < 5; ++i) {
            panel.OnFeedback(feeder.Next());
        }
        // The five points belong to the old axis and are dropped at once, before a new reply
        // arrives; the next reply then starts the new plot as its first point.
        panel.SetAxis(2);
        QCOMPARE(chart.Count(0), std::size_t{0});
        panel.OnFeedback(feeder.Next());
        QCOMPARE(chart.Count(0), std::size_t{1});
        auto* period = panel.findChild<QComboBox*>(QStringLiteral("combo1115"));
        period->setCurrentIndex(period->findText(QStringLiteral("200 ms")));
        QCOMPARE(chart.Count(0), std::size_t{0});
        // The model holds the period as a number of milliseconds, matching the label without its
        // unit.
        QCOMPARE(panel.Model().Period(), 200);
    }

    void PointerOverThePlotReadsTheSampleUnderIt() {
        TuningPlotPanel panel;
        panel.resize(1000, 600);
        panel.show();
        // The window has to be on screen before pixel positions are used, since the plot has its
        // final size only after it has been laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        EveryTick(panel);
        velmora::charts::Chart& chart = *panel.PlotChart();
        Feeder feeder;
        for (int i = 0; i < 10; ++i) {
            panel.OnFeedback(feeder.Next());
        }
        auto* plot = chart.findChild<QCustomPlot*>();
        // An immediate refresh draws now instead of leaving the repaint to the event loop, so the
        // pixel positions asked for next belong to the ten points just fed.
        plot->replot(QCustomPlot::rpImmediateRefresh);
        const auto& row = panel.Model().Rows()[4];
        // The pointer is placed one pixel to the left of the point and at half height, not on the
        // curve: the readout goes by the time position and takes the sample near it.
        const QPointF at(chart.PixelAtX(row.Seconds()) - 1.0, plot->height() / 2.0);
        QMouseEvent move(QEvent::MouseMove, at, plot->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        // sendEvent delivers the move before it returns, so the result can be checked on the next
        // line, and the real mouse pointer plays no part.
        QApplication::sendEvent(plot, &move);
        QVERIFY(chart.CursorActive());
        // The expected command comes from the row itself, so the sine isn't computed again here.
        // The source reads 0 because Feeder leaves fields it does not set at zero. The rest of the
        // text is not checked.
        QVERIFY2(
            chart.AnnotationText().startsWith(QStringLiteral("LinPosCmd: %1    LinPosSrc: 0    ")
                                                  .arg(static_cast<int>(row.values[0]))),
            qPrintable(chart.AnnotationText()));
    }

    // The readout and the cursor line go when the pointer leaves the plot and when another
    // axis is selected: no axis's plot shows another's values.
    void ReadoutHidesOnLeavingAndOnAnAxisChange_data() {
        // Qt Test calls the function ending in _data first and then runs the test of the same name
        // once per row; the flag selects which of the two events ends the readout.
        QTest::addColumn<bool>("leave");
        QTest::newRow("pointer leaves") << true;
        QTest::newRow("axis change") << false;
    }

    void ReadoutHidesOnLeavingAndOnAnAxisChange() {
        QFETCH(bool, leave);
        TuningPlotPanel panel;
        panel.resize(1000, 600);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        EveryTick(panel);
        velmora::charts::Chart& chart = *panel.PlotChart();
        Feeder feeder;
        for (int i = 0; i < 10; ++i) {
            panel.OnFeedback(feeder.Next());
        }
        auto* plot = chart.findChild<QCustomPlot*>();
        plot->replot(QCustomPlot::rpImmediateRefresh);
        const QPointF at(chart.PixelAtX(panel.Model().Rows()[4].Seconds()), plot->height() / 2.0);
        QMouseEvent move(QEvent::MouseMove, at, plot->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(plot, &move);
        // The readout must be shown to be there first; without these two checks the later ones
        // would also pass if it had never appeared.
        QVERIFY(!chart.AnnotationText().isEmpty());
        QVERIFY(chart.CursorActive());

        if (leave) {
            QEvent left(QEvent::Leave);
            QApplication::sendEvent(plot, &left);
        } else {
            // The pointer is still over the plot here, so it is the axis change alone that must
            // clear the readout.
            panel.SetAxis(1);
        }
        QVERIFY2(chart.AnnotationText().isEmpty(), qPrintable(chart.AnnotationText()));
        QVERIFY(!chart.CursorActive());
        // A new reply must not bring the readout back, as no pointer move has come since it was
        // hidden.
        panel.OnFeedback(feeder.Next());
        QVERIFY(chart.AnnotationText().isEmpty());
        QVERIFY(!chart.CursorActive());
    }

    // The checked column stands for both the box and the visible axis, automatic for whether the
    // axis still follows its data. With automatic on, the shown limits are those of the data,
    // -1000 and 1000.
    void RangeDialogAnswers_data() {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<QString>("maximum");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<double>("shownMinimum");
        QTest::addColumn<double>("shownMaximum");
        QTest::newRow("range set") << true << "-50"
                                   << "2.5" << true << false << -50.0 << 2.5;
        // Text that is not a number counts as 0 and is not refused, so "abc" and "7" give the
        // range 0 to 7.
        QTest::newRow("not a number reads 0") << true << "abc"
                                              << "7" << true << false << 0.0 << 7.0;
        // With 10 as minimum and 5 as maximum the dialog is accepted and the box stays checked,
        // but the range is not taken and the axis keeps scaling by its data.
        QTest::newRow("maximum below minimum keeps scaling")
            << true << "10"
            << "5" << true << true << -1000.0 << 1000.0;
        // Cancelling puts the box back to unchecked and leaves the axis hidden; the entered 1 and
        // 2 have no effect.
        QTest::newRow("cancel unchecks") << false << "1"
                                         << "2" << false << true << -1000.0 << 1000.0;
    }

    void RangeDialogAnswers() {
        QFETCH(bool, accept);
        QFETCH(QString, minimum);
        QFETCH(QString, maximum);
        QFETCH(bool, checked);
        QFETCH(bool, automatic);
        QFETCH(double, shownMinimum);
        QFETCH(double, shownMaximum);

        TuningPlotPanel panel;
        EveryTick(panel);
        velmora::charts::Chart& chart = *panel.PlotChart();
        chart.SetSeriesVisible(0, true); // LinPosCmd's axis 0 follows its data
        // Two replies at the extremes give the axis known limits. Their times, 20 ms and 40 ms,
        // are one period apart, so both are taken as points.
        AxisFeedback low{};
        low[0].timeNs = 20 * kMs;
        low[0].linPosCmd = -1000;
        AxisFeedback high = low;
        high[0].timeNs = 40 * kMs;
        high[0].linPosCmd = 1000;
        panel.OnFeedback(low);
        panel.OnFeedback(high);

        QString openedWith;
        // The answer is armed before the box is checked, because checking it opens the dialog
        // within setChecked. The captures by reference hold, as the variables live until the end
        // of the test.
        auto answer =
            AnswerNextDialog("velmora::app::CTuningRangeSettingDlg", [&](QWidget* widget) {
                auto* dialog = qobject_cast<CTuningRangeSettingDlg*>(widget);
                auto* minimumEdit = dialog->findChild<QLineEdit*>(QStringLiteral("edit1181"));
                auto* maximumEdit = dialog->findChild<QLineEdit*>(QStringLiteral("edit1182"));
                // The fields are read before they are overwritten. Joining both texts lets one
                // comparison check that the dialog opened with the axis's present range.
                openedWith = minimumEdit->text() + QLatin1Char(' ') + maximumEdit->text();
                minimumEdit->setText(minimum);
                maximumEdit->setText(maximum);
                accept ? dialog->accept() : dialog->reject();
            });
        auto* box = panel.findChild<QCheckBox*>(QStringLiteral("check1157"));
        box->setChecked(true);

        QCOMPARE(openedWith, QStringLiteral("-1000 1000"));
        QCOMPARE(box->isChecked(), checked);
        QCOMPARE(chart.AxisVisible(0), checked);
        QCOMPARE(chart.AxisAutomatic(0), automatic);
        QCOMPARE(chart.AxisMinimum(0), shownMinimum);
        QCOMPARE(chart.AxisMaximum(0), shownMaximum);

        // Unchecking goes back to automatic scaling and hides the axis, even after a range was set
        // by hand. In the cancel row the box is already unchecked, so nothing changes and the two
        // checks hold as before.
        box->setChecked(false);
        QVERIFY(chart.AxisAutomatic(0));
        QVERIFY(!chart.AxisVisible(0));
    }

    void RangeDialogResetRangeRestoresTheOpeningValues() {
        // The two values show both ways of formatting: 2.0000004 is so near a whole number that it
        // shows as "2", while 2.5 is written with three decimals as "2.500".
        CTuningRangeSettingDlg dialog(2.0000004, 2.5);
        auto* minimumEdit = dialog.findChild<QLineEdit*>(QStringLiteral("edit1181"));
        auto* maximumEdit = dialog.findChild<QLineEdit*>(QStringLiteral("edit1182"));
        QCOMPARE(minimumEdit->text(), QStringLiteral("2"));
        QCOMPARE(maximumEdit->text(), QStringLiteral("2.500"));
        minimumEdit->setText(QStringLiteral("9"));
        maximumEdit->clear();
        // Reset has to work from whatever the fields hold by then: one has been changed to another
        // number and the other emptied.
        dialog.findChild<QPushButton*>(QStringLiteral("button1183"))->click();
        QCOMPARE(minimumEdit->text(), QStringLiteral("2"));
        QCOMPARE(maximumEdit->text(), QStringLiteral("2.500"));
    }

    void SaveDataWritesTheChosenFormat_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("start");
        // In the text format each character takes two bytes, low byte first: eight characters make
        // 16 bytes. The length is passed because the zeros inside would otherwise end the array at
        // the first one. The literal is split before the 2, since "\02" would be read as a single
        // octal escape.
        QTest::newRow("text") << "tuning.txt"
                              << QByteArray("u\0s\0r\0"
                                            "2\0l\0i\0n\0\t\0",
                                            16);
        // The CSV file is plain single-byte text that opens with the axis and the gains; the 160
        // is the first value passed to SetGains in the test.
        QTest::newRow("csv") << "tuning.csv" << QByteArray("# axis: X\r\n# gains: Kvp 160 ");
    }

    void SaveDataWritesTheChosenFormat() {
        QFETCH(QString, name);
        QFETCH(QByteArray, start);
        TuningPlotPanel panel;
        EveryTick(panel);
        panel.SetScales(1000, 4000, 2.5F);
        panel.SetGains({160.0F, 0.5F, 40.0F, 0.0F, 0.0F, 0.0F});
        // The spy must be connected before the click, or the signal sent during the save would be
        // missed.
        QSignalSpy saved(&panel, &TuningPlotPanel::Saved);
        Feeder feeder;
        // 120 replies are 20 more than the plot keeps as points, so the save is tested after the
        // plot has begun to scroll.
        for (int i = 0; i < 120; ++i) {
            panel.OnFeedback(feeder.Next());
        }
        const QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QString suggested;
        auto answer = AnswerNextDialog("QFileDialog", [&](QWidget* widget) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            // The suggested name is read first, because accepting the file replaces it with the
            // test's own path.
            suggested = dialog->selectedFiles().value(0);
            velmora::test::AcceptFile(dialog, path);
        });
        panel.findChild<QPushButton*>(QStringLiteral("button1170"))->click();

        // The suggestion ends in .txt in both rows. The format written follows the name finally
        // chosen, so the csv row also shows that the ending overrides the suggestion.
        QVERIFY2(QRegularExpression(QStringLiteral("/tuning-X-\\d{8}-\\d{6}\\.txt$"))
                     .match(suggested)
                     .hasMatch(),
                 qPrintable(suggested));
        QCOMPARE(saved.count(), 1);
        QCOMPARE(saved.front().front().toString(), QStringLiteral("Tuning data saved to ") + path);
        QFile file(path);
        // The file is opened without the text flag, so line ends arrive as written and the "\r\n"
        // in the expected start can match.
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The two checks complete each other: the fixed start pins down the format itself, while
        // the comparison with the model's bytes shows that the whole content reached the file.
        QVERIFY(bytes.startsWith(start));
        const auto format = name.endsWith(QStringLiteral(".csv"))
                                ? velmora::machine::TuningDataFormat::Csv
                                : velmora::machine::TuningDataFormat::Text;
        QCOMPARE(bytes, panel.Model().DataBytes(format));
    }

    void FailedSaveDataSaysWhyAndWritesNothing() {
        TuningPlotPanel panel;
        auto dir = std::make_unique<QTemporaryDir>();
        // The target is a subfolder so that it can be removed by itself while the temporary folder
        // around it remains.
        const QString folder = dir->filePath(QStringLiteral("removed"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/tuning.txt");
        // The folder disappears between the choice and the write (an unplugged stick).
        auto answer = AnswerNextDialog("QFileDialog", [&](QWidget* widget) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            // The file is accepted while its folder still exists, so that the dialog can take the
            // choice; removing the folder first would test the dialog instead of the write.
            velmora::test::AcceptFile(dialog, path);
            QDir(folder).removeRecursively();
        });
        QString message;
        // Both answers are armed before the single click, since the file dialog and then the
        // message box open while that click is handled.
        auto box = AnswerNextDialog("QMessageBox", [&](QWidget* widget) {
            auto* messageBox = qobject_cast<QMessageBox*>(widget);
            message = messageBox->text();
            messageBox->accept();
        });
        QSignalSpy saved(&panel, &TuningPlotPanel::Saved);
        panel.findChild<QPushButton*>(QStringLiteral("button1170"))->click();
        QVERIFY2(message.startsWith(QStringLiteral("Cannot write ") + path), qPrintable(message));
        QVERIFY(!QFile::exists(path));
        // The Saved signal announces success, so it must not be sent after a failed write.
        QCOMPARE(saved.count(), 0);
    }

    // Each run is a row; the last five runs' errors are overlaid, named by their gains; the
    // table exports as the log's CSV and the status bar is told where.
    void RunsShowAsRowsAndOverlaidTracesAndExport() {
        velmora::machine::TuningRunLog log;
        TuningRunsPanel panel;
        panel.Show(log);
        auto* exportButton = panel.findChild<QPushButton*>(QStringLiteral("buttonExportRuns"));
        // With an empty log there is nothing to export and the button is disabled; it must be
        // enabled once runs have been shown.
        QVERIFY(!exportButton->isEnabled());
        const QDateTime at(QDate(2026, 12, 18), QTime(9, 30, 15));
        // Run i gets the axis i % 2, the gain 10 * i and a time i seconds after 09:30:15. Run 7 is
        // therefore on Y with Kvp 70 at 09:30:22, which is what the last row must show.
        for (int i = 1; i <= 7; ++i) {
            velmora::machine::MeasuredMove move;
            move.axis = i % 2;
            move.figures.from = 0;
            move.figures.target = 1000 * i;
            move.figures.moveTime = 0.1;
            move.errorMs = {0.0, 1.0};
            move.errorCounts = {0.0, static_cast<double>(i)};
            log.Add(at.addSecs(i), {static_cast<float>(10 * i), 0.5F, 40.0F, 0, 0, 0}, move);
            // The panel is given the whole log after each run, so showing it again must not repeat
            // earlier rows: seven calls end with 7 rows, not 28.
            panel.Show(log);
        }
        QTableWidget* table = panel.Table();
        QCOMPARE(table->rowCount(), 7);
        QCOMPARE(table->item(6, 0)->text(), QStringLiteral("7"));
        QCOMPARE(table->item(6, 1)->text(), QStringLiteral("09:30:22"));
        QCOMPARE(table->item(6, 2)->text(), QStringLiteral("Y"));
        QCOMPARE(table->item(6, 3)->text(),
                 QStringLiteral("Kvp 70 Kvi 0.5 Kpp 40 Kpi 0 Kvff 0 Kaff 0"));
        // The move time is given as 0.1 and shown in milliseconds with one decimal, 100.0 ms.
        QCOMPARE(table->item(6, 4)->text(), QStringLiteral("100.0 ms"));
        QCustomPlot* overlay = panel.Overlay();
        // Of seven runs the overlay keeps the last five, 3 to 7. Graph 0 is therefore run 3, with
        // Kvp 30 and axis 3 % 2 = 1, which is Y.
        QCOMPARE(overlay->graphCount(), 5);
        QCOMPARE(overlay->graph(0)->name(),
                 QStringLiteral("#3 Y Kvp 30 Kvi 0.5 Kpp 40 Kpi 0 Kvff 0 Kaff 0"));
        // Graph 4 is the newest run; its two points are the two entries of errorMs and
        // errorCounts.
        QCOMPARE(overlay->graph(4)->data()->size(), 2);

        const QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("runs.csv"));
        QString suggested;
        auto answer = AnswerNextDialog("QFileDialog", [&](QWidget* widget) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            suggested = dialog->selectedFiles().value(0);
            velmora::test::AcceptFile(dialog, path);
        });
        QSignalSpy saved(&panel, &TuningRunsPanel::Saved);
        QVERIFY(exportButton->isEnabled());
        exportButton->click();
        QVERIFY2(suggested.contains(QStringLiteral("/tuning-runs-")), qPrintable(suggested));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file is compared with the log's own bytes, so the export must add nothing and change
        // nothing on the way.
        QCOMPARE(file.readAll(), log.CsvBytes());
        QCOMPARE(saved.count(), 1);
        QCOMPARE(saved.front().front().toString(), QStringLiteral("Run table exported to ") + path);
    }

    void SaveBitmapWritesAnImage() {
        TuningPlotPanel panel;
        // The panel gets a size but is never shown: the image has to be produced without a visible
        // window.
        panel.resize(1000, 600);
        const QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tuning.png"));
        auto answer = AnswerNextDialog(
            "QFileDialog", [&](QWidget* dialog) { velmora::test::AcceptFile(dialog, path); });
        // A message box raised by a failed save is recorded here, and its text becomes the failure
        // message when the file can't be opened.
        const velmora::test::MessageBoxCatcher boxes;
        panel.findChild<QPushButton*>(QStringLiteral("button1171"))->click();
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(boxes.Texts().join(' ')));
        // A PNG file starts with the byte 0x89 and the letters PNG, so four bytes are enough to
        // show that an image was written. The hex escape ends at the P, which is not a hex digit.
        QVERIFY(file.read(4) == QByteArray("\x89PNG"));
    }
};

// QTEST_MAIN provides main() with an application object, which the widgets need before they can be
// created. The moc output is included below because the Q_OBJECT class is defined in this source
// file.
QTEST_MAIN(TuningPlotPanelTest)
#include "TuningPlotPanelTest.moc"
