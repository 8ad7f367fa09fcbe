// The chart widget: series operations, axes, legend, cursor, replot coalescing, lines drawn off
// the UI thread, and saving.

#include "app/charts/Chart.h"

#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QMap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <qcustomplot.h>

using velmora::charts::AxisSide;
using velmora::charts::Chart;
using velmora::charts::ChartColour;
using velmora::charts::ChartDesign;
using velmora::charts::SeriesStyle;

namespace {

// Two series on a left axis in the lower half, one on a right axis; five points per series.
ChartDesign Design() {
    ChartDesign design;
    design.title = "Motor Position (mm)";
    design.axes = {{AxisSide::Left, 0.0, 0.5, true, true, 0.0, 1.0, {}},
                   {AxisSide::Right, 0.0, 1.0, true, true, 0.0, 1.0, {}}};
    design.series = {{"Motor X", ChartColour::FromRgb(0xFF0000), 0, 2, true},
                     {"Motor Y", ChartColour::FromRgb(0x00FF00), 0, 2, true},
                     {"Temperature", ChartColour::FromRgb(0x0080FF), 1, 2, true}};
    design.pointsPerSeries = 5;
    return design;
}

// One left axis whose ticks stand at least 1 apart with a tenth of the data's span above and
// below, two point series, labels on the bottom axis.
ChartDesign LabelledDesign() {
    ChartDesign design;
    design.title = "Index Count Statistics";
    velmora::charts::ChartAxisDesign left;
    left.minimumStep = 1.0;
    left.margin = 0.1;
    design.axes = {left};
    design.series = {{"X", ChartColour::FromRgb(0xFF0000), 0, 2, true, SeriesStyle::Points},
                     {"Y", ChartColour::FromRgb(0x008000), 0, 2, true, SeriesStyle::Points}};
    design.pointsPerSeries = 64;
    design.pointLabels = true;
    return design;
}

// The bottom axis's labels as the last replot left them.
QMap<double, QString> BottomLabels(Chart& chart) {
    auto* plot = chart.findChild<QCustomPlot*>();
    plot->replot(QCustomPlot::rpImmediateRefresh);
    auto ticker = plot->xAxis->ticker().dynamicCast<QCPAxisTickerText>();
    return ticker ? ticker->ticks() : QMap<double, QString>{};
}

std::vector<double> Ys(const Chart& chart, int series) {
    std::vector<double> ys;
    for (std::size_t i = 0; i < chart.Count(series); ++i) {
        ys.push_back(*chart.YValue(series, i));
    }
    return ys;
}

// Shows the chart at a size on the offscreen screen; false when it never got exposed.
bool ShowAt(Chart& chart, int width, int height) {
    chart.resize(width, height);
    chart.show();
    return QTest::qWaitForWindowExposed(&chart);
}

// The largest difference of one colour channel between two pictures of the same size.
int LargestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)),
                                std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

int RedPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            count += qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60 ? 1 : 0;
        }
    }
    return count;
}

} // namespace

class ChartTest : public QObject {
    Q_OBJECT
private slots:
    void SeriesPointsAddDeleteAndClear() {
        Chart chart(Design());
        chart.AddY(0, 10.0);
        chart.AddY(0, 11.0);
        chart.AddXY(0, 7.5, 12.0);
        chart.AddY(0, 13.0); // next x index after 7.5
        QCOMPARE(chart.Count(0), std::size_t{4});
        QCOMPARE(Ys(chart, 0), (std::vector<double>{10, 11, 12, 13}));

        QVERIFY(chart.DeletePoint(0, 0));
        QCOMPARE(Ys(chart, 0), (std::vector<double>{11, 12, 13}));
        QVERIFY(chart.DeletePoint(0, 1));
        QCOMPARE(Ys(chart, 0), (std::vector<double>{11, 13}));
        QVERIFY(!chart.DeletePoint(0, 2));

        const double ys[] = {1, 2, 3};
        const double xs[] = {0, 1, 2};
        QVERIFY(chart.AddArray(1, ys, xs));
        QVERIFY(!chart.AddArray(1, ys, std::span<const double>(xs).first(2)));
        QCOMPARE(chart.Count(1), std::size_t{3});

        chart.Clear(0);
        QCOMPARE(chart.Count(0), std::size_t{0});
        QCOMPARE(chart.Count(1), std::size_t{3});
        chart.ClearAll();
        QCOMPARE(chart.Count(1), std::size_t{0});
        QVERIFY(!chart.YValue(1, 0).has_value());
    }

    void AFullSeriesDropsItsOldestPoint() {
        Chart chart(Design());
        for (int i = 0; i < 8; ++i) {
            chart.AddXY(2, i, i * 10.0);
        }
        QCOMPARE(Ys(chart, 2), (std::vector<double>{30, 40, 50, 60, 70}));
    }

    void IndexesOutOfRangeDoNothing() {
        Chart chart(Design());
        chart.AddY(3, 1.0);
        chart.AddY(-1, 1.0);
        QCOMPARE(chart.Count(3), std::size_t{0});
        QVERIFY(!chart.DeletePoint(3, 0));
        QVERIFY(!chart.YValue(0, 0).has_value());
        chart.SetAxisRange(2, 0, 1);
        QVERIFY(!chart.AxisAutomatic(2));
        QVERIFY(!chart.SeriesVisible(9));
    }

    void AutomaticAxesFollowTheirVisibleSeries() {
        Chart chart(Design());
        chart.AddY(0, -4.0);
        chart.AddY(0, 6.0);
        chart.AddY(1, 9.0);
        chart.AddY(2, 100.0);
        QVERIFY(chart.AxisAutomatic(0));
        QCOMPARE(chart.AxisMinimum(0), -4.0);
        QCOMPARE(chart.AxisMaximum(0), 9.0);
        QCOMPARE(chart.AxisMaximum(1), 100.0);

        chart.SetSeriesVisible(1, false);
        QCOMPARE(chart.AxisMaximum(0), 6.0);
    }

    void ManualRangeHoldsUntilAutomaticIsBack() {
        Chart chart(Design());
        chart.AddY(0, 1.0);
        chart.AddY(0, 2.0);
        chart.SetAxisAutomatic(0, false);
        chart.SetAxisRange(0, -50.0, 50.0);
        chart.AddY(0, 500.0);
        QCOMPARE(chart.AxisMinimum(0), -50.0);
        QCOMPARE(chart.AxisMaximum(0), 50.0);

        chart.SetAxisAutomatic(0, true);
        QCOMPARE(chart.AxisMaximum(0), 500.0);

        chart.SetAxisVisible(1, false);
        QVERIFY(!chart.AxisVisible(1));
        QVERIFY(chart.AxisVisible(0));
    }

    void LegendCheckBoxHidesItsSeries() {
        Chart chart(Design());
        QSignalSpy toggled(&chart, &Chart::SeriesToggled);
        QListWidget* legend = chart.Legend();
        QVERIFY(legend != nullptr);
        QCOMPARE(legend->count(), 3);
        QCOMPARE(legend->item(1)->text(), QStringLiteral("Motor Y"));

        legend->item(1)->setCheckState(Qt::Unchecked);
        QVERIFY(!chart.SeriesVisible(1));
        QCOMPARE(toggled.count(), 1);
        QCOMPARE(toggled[0][0].toInt(), 1);
        QCOMPARE(toggled[0][1].toBool(), false);

        chart.SetSeriesVisible(1, true); // from the program: the box follows, no signal
        QCOMPARE(legend->item(1)->checkState(), Qt::Checked);
        QCOMPARE(toggled.count(), 1);
    }

    void ABurstOfChangesIsDrawnOnce() {
        Chart chart(Design());
        QVERIFY(ShowAt(chart, 600, 400));
        auto* plot = chart.findChild<QCustomPlot*>();
        QVERIFY(plot != nullptr);
        QCoreApplication::processEvents();
        QSignalSpy replots(plot, &QCustomPlot::afterReplot);
        for (int i = 0; i < 100; ++i) {
            chart.AddY(i % 3, i);
        }
        chart.DeletePoint(0, 0);
        chart.SetAnnotationText("LinPosCmd: 1    ");
        QCOMPARE(replots.count(), 0);
        QTRY_COMPARE(replots.count(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(replots.count(), 1);
    }

    // A shown chart's replot places the lines drawn on the drawing thread; the picture matches
    // the plot drawing them itself (blending differs by a step or two of a channel). The drawing
    // thread runs only on an idle core: on a busy machine the replot may go ahead without it,
    // and a later replot of the same lines (here: the test's) places the picture once it is in.
    void ShownLinesComeFromTheDrawingThreadAndMatchADirectDrawing() {
        Chart chart(Design());
        QVERIFY(ShowAt(chart, 600, 400));
        auto* plot = chart.findChild<QCustomPlot*>();
        QCoreApplication::processEvents(); // the first layout
        QSignalSpy replots(plot, &QCustomPlot::afterReplot);
        const std::uint64_t placed = chart.PicturesPlaced();
        const std::array<double, 5> ys = {0.0, 3.0, -2.0, 4.0, 1.0};
        for (double y : ys) {
            chart.AddY(0, y);
            chart.AddY(1, -y);
            chart.AddY(2, y * y);
        }
        // One replot for the burst, with the picture or (late) without it.
        QTRY_COMPARE(replots.count(), 1);
        QTRY_VERIFY(
            (plot->replot(QCustomPlot::rpImmediateRefresh), chart.PicturesPlaced() > placed));
        const QImage fromPicture = plot->grab().toImage();

        // The same lines at a new version: the immediate replot draws them itself.
        const std::uint64_t placedBefore = chart.PicturesPlaced();
        chart.SetAxisAutomatic(0, true);
        plot->replot(QCustomPlot::rpImmediateRefresh);
        QCOMPARE(chart.PicturesPlaced(), placedBefore);
        const QImage drawn = plot->grab().toImage();
        QCOMPARE(fromPicture.size(), drawn.size());
        QVERIFY(RedPixels(fromPicture) > 50); // Motor X's line is in the picture
        QVERIFY2(LargestDifference(fromPicture, drawn) <= 3,
                 qPrintable(QString::number(LargestDifference(fromPicture, drawn))));

        // Each new sample is drawn by one replot, whichever way its lines came.
        QCoreApplication::processEvents();
        replots.clear();
        chart.AddY(0, 9.0);
        QTRY_COMPARE(replots.count(), 1);
        QTest::qWait(100); // a late picture arriving now replots nothing
        QCOMPARE(replots.count(), 1);
    }

    // A chart that is not on screen draws its lines itself at its replot.
    void AHiddenChartDrawsItsOwnLines() {
        Chart chart(Design());
        auto* plot = chart.findChild<QCustomPlot*>();
        QSignalSpy replots(plot, &QCustomPlot::afterReplot);
        chart.AddY(0, 1.0);
        chart.AddY(0, 2.0);
        QTRY_VERIFY(replots.count() > 0);
        QCOMPARE(chart.PicturesPlaced(), 0U);
        QCOMPARE(plot->graph(0)->dataCount(), 2);
    }

    // A chart designed to draw its own lines never hands them to a drawing thread, shown or not,
    // and one replot still follows each change.
    void AChartOfFewPointsDrawsItsOwnLinesWhenShown() {
        velmora::charts::ChartDesign design = Design();
        design.linesOffThread = false;
        Chart chart(design);
        QVERIFY(ShowAt(chart, 600, 400));
        auto* plot = chart.findChild<QCustomPlot*>();
        QCoreApplication::processEvents();
        QSignalSpy replots(plot, &QCustomPlot::afterReplot);
        chart.AddY(0, 1.0);
        chart.AddY(0, 2.0);
        QTRY_COMPARE(replots.count(), 1);
        QCOMPARE(chart.PicturesPlaced(), 0U);
        QVERIFY(RedPixels(plot->grab().toImage()) > 50); // Motor X's line is drawn
    }

    void CursorFollowsTheMouseAndPixelsConvertBothWays() {
        Chart chart(Design());
        QVERIFY(ShowAt(chart, 600, 400));
        for (int i = 0; i <= 4; ++i) {
            chart.AddXY(0, i * 0.5, i);
        }
        QCoreApplication::processEvents();
        auto* plot = chart.findChild<QCustomPlot*>();
        const double pixel = chart.PixelAtX(1.0);
        QVERIFY(pixel > 0 && pixel < plot->width());
        QVERIFY(std::abs(chart.XAtPixel(static_cast<int>(pixel)) - 1.0) < 0.01);
        QVERIFY(chart.PixelAtX(2.0) > chart.PixelAtX(0.0));

        chart.SetCursorActive(true);
        QVERIFY(chart.CursorActive());
        QSignalSpy moved(&chart, &Chart::MouseMoved);
        QTest::mouseMove(plot, QPoint(static_cast<int>(pixel), 100));
        QTRY_COMPARE(moved.count(), 1);
        QCOMPARE(moved[0][1].toInt(), static_cast<int>(pixel));
        QCOMPARE(moved[0][2].toInt(), 100);
        QCOMPARE(chart.CursorX(), chart.XAtPixel(static_cast<int>(pixel)));
        chart.SetCursorActive(false);
        QVERIFY(!chart.CursorActive());
    }

    void TheReadoutWrapsToStayInsideThePlot() {
        Chart chart(Design());
        QVERIFY(ShowAt(chart, 900, 400));
        auto* plot = chart.findChild<QCustomPlot*>();
        QString readout;
        for (int i = 0; i < 10; ++i) {
            readout += QStringLiteral("LinPosCmd: 105179    ");
        }
        chart.SetAnnotationText(readout);
        QTRY_VERIFY(chart.AnnotationShown().contains(QLatin1Char('\n')));
        QCOMPARE(chart.AnnotationText(), readout);
        const QStringList lines = chart.AnnotationShown().split(QLatin1Char('\n'));
        const QFontMetrics metrics(plot->font());
        for (const QString& line : lines) {
            QVERIFY2(metrics.horizontalAdvance(line) < plot->axisRect()->width(), qPrintable(line));
        }
        // Wide enough again: one line as set.
        chart.SetAnnotationText(QStringLiteral("LinPosCmd: 1    "));
        QTRY_COMPARE(chart.AnnotationShown(), QStringLiteral("LinPosCmd: 1    "));
    }

    void LabelsStayWithTheirPointsAndNameTheBottomAxis() {
        Chart chart(LabelledDesign());
        QVERIFY(ShowAt(chart, 900, 400));
        for (int i = 1; i <= 5; ++i) {
            chart.AddY(1, 100.0 + i, QString::number(i));
        }
        chart.AddXY(1, 9.0, 50.0); // no label
        QCOMPARE(chart.Label(1, 0), QStringLiteral("1"));
        QCOMPARE(chart.Label(1, 5), QString());
        QVERIFY(chart.DeletePoint(1, 1));
        QCOMPARE(chart.Label(1, 1), QStringLiteral("3"));
        QCOMPARE(BottomLabels(chart),
                 (QMap<double, QString>{{0.0, "1"}, {2.0, "3"}, {3.0, "4"}, {4.0, "5"}}));

        chart.SetSeriesVisible(1, false);
        QVERIFY2(BottomLabels(chart).isEmpty(), "a hidden series names nothing");
        chart.SetSeriesVisible(1, true);
        chart.Clear(1);
        QCOMPARE(chart.Label(1, 0), QString());
        QVERIFY(BottomLabels(chart).isEmpty());

        Chart plain(Design()); // a chart without point labels keeps none
        plain.AddY(0, 1.0, QStringLiteral("1"));
        QCOMPARE(plain.Label(0, 0), QString());
    }

    void CrowdedLabelsAreThinnedToEveryNth() {
        Chart chart(LabelledDesign());
        QVERIFY(ShowAt(chart, 260, 300));
        for (int i = 1; i <= 64; ++i) {
            chart.AddY(0, 1000.0 * i, QString::number(i));
        }
        const QMap<double, QString> shown = BottomLabels(chart);
        QVERIFY2(shown.size() > 1 && shown.size() < 64, qPrintable(QString::number(shown.size())));
        QCOMPARE(shown.first(), QStringLiteral("1"));
        const double step = shown.keys().at(1) - shown.keys().at(0);
        QVERIFY(step > 1.0);
        for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
            QCOMPARE(it.value(), QString::number(static_cast<int>(it.key()) + 1));
            QCOMPARE(std::fmod(it.key(), step), 0.0);
        }

        chart.resize(2400, 300); // room for all of them at the first replot after the resize
        QCOMPARE(BottomLabels(chart).size(), 64);
    }

    // A trace that holds its lowest and highest value (an axis parked at either end of its
    // travel) is drawn clear of the frame, not on it.
    void ExtremeValuesStayClearOfTheFrame() {
        velmora::charts::ChartDesign design;
        design.axes = {velmora::charts::ChartAxisDesign{}};
        design.series = {{"Z", ChartColour::FromRgb(0x0000FF), 0, 2, true}};
        Chart chart(design);
        QVERIFY(ShowAt(chart, 600, 400));
        for (const double y : {75.0, 75.0, 0.0, 0.0}) {
            chart.AddY(0, y);
        }
        auto* plot = chart.findChild<QCustomPlot*>();
        plot->replot(QCustomPlot::rpImmediateRefresh);
        const QCPRange shown = plot->yAxis->range();
        QVERIFY2(shown.lower < 0.0 && shown.upper > 75.0,
                 qPrintable(QStringLiteral("%1 to %2").arg(shown.lower).arg(shown.upper)));
        const double pixels = plot->yAxis->coordToPixel(75.0) - plot->axisRect()->top();
        QVERIFY2(pixels >= 3.0, qPrintable(QString::number(pixels)));
    }

    void AMinimumStepAndAMarginShapeTheAxis() {
        Chart chart(LabelledDesign());
        chart.resize(600, 400);
        chart.AddY(0, 1462.0);
        chart.AddY(0, 1463.0);
        chart.AddY(0, 1461.0);
        auto* plot = chart.findChild<QCustomPlot*>();
        plot->replot(QCustomPlot::rpImmediateRefresh);
        const QVector<double> ticks = plot->yAxis->tickVector();
        QVERIFY(ticks.size() >= 2);
        for (qsizetype i = 1; i < ticks.size(); ++i) {
            QVERIFY2(ticks[i] - ticks[i - 1] >= 1.0, qPrintable(QString::number(ticks[i])));
        }
        for (double tick : ticks) {
            QCOMPARE(tick, std::round(tick));
        }
        QCOMPARE(plot->yAxis->range().lower, 1461.0 - 0.2);
        QCOMPARE(plot->yAxis->range().upper, 1463.0 + 0.2);
        QCOMPARE(chart.AxisMinimum(0), 1461.0); // the data's range, without the margin
        QCOMPARE(plot->graph(0)->lineStyle(), QCPGraph::lsNone);
        QCOMPARE(plot->graph(0)->scatterStyle().shape(), QCPScatterStyle::ssDisc);
    }

    void SavesBitmapAndTextWholeOrNotAtAll() {
        QTemporaryDir dir;
        Chart chart(Design());
        chart.resize(400, 300);
        chart.AddY(0, 1.0);
        chart.AddY(0, 2.0);
        chart.SetAnnotationText("note");
        QCOMPARE(chart.AnnotationText(), QStringLiteral("note"));

        QString error;
        const QString bmp = dir.filePath("tuning.bmp");
        QVERIFY2(chart.SaveBitmap(bmp, &error), qPrintable(error));
        QFile bmpFile(bmp);
        QVERIFY(bmpFile.open(QIODevice::ReadOnly));
        QCOMPARE(bmpFile.read(2), QByteArray("BM"));
        QCOMPARE(QImage(bmp).size(), chart.size());

        const QString png = dir.filePath("tuning.png");
        QVERIFY(chart.SaveBitmap(png, &error));
        QCOMPARE(QImage(png, "PNG").size(), chart.size());

        const QString text = dir.filePath("tuning.txt");
        QVERIFY(chart.SaveText(text, &error));
        QFile textFile(text);
        QVERIFY(textFile.open(QIODevice::ReadOnly));
        QVERIFY(textFile.readLine().startsWith("index\tMotor X x\tMotor X y\tMotor Y x"));
        QCOMPARE(textFile.readLine(), QByteArray("0\t0\t1\t\t\t\t\n"));

        const QString nowhere = dir.filePath("missing/tuning.bmp");
        error.clear();
        QVERIFY(!chart.SaveBitmap(nowhere, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(nowhere));
        QVERIFY(!chart.SaveText(dir.filePath("missing/tuning.txt"), &error));
        QVERIFY(!QFile::exists(dir.filePath("missing/tuning.txt")));
    }
};

QTEST_MAIN(ChartTest)
#include "ChartTest.moc"
