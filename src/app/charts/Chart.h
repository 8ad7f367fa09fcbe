#pragma once

// The one chart of the tool: a thin widget over QCustomPlot that offers exactly the operations
// the views use. Series keep their points in rings (the data lives here, the graphs only mirror
// it); every change asks for one queued replot, so a burst of samples within one event-loop turn
// is drawn once. While the chart is shown, its lines are drawn on a thread of its own (see
// LineRenderer.h) and the replot follows when their picture is ready. Series and axes are
// addressed by their index in the design; an index out of range does nothing and reads as empty.

#include "app/charts/BandTicker.h"
#include "app/charts/ChartDesign.h"
#include "app/charts/ChartPoint.h"
#include "app/charts/LineRenderer.h"
#include "app/charts/LineSchedule.h"

#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

class QCustomPlot;
class QCPPainter;
class QCPItemStraightLine;
class QCPItemText;
class QCPAxisTickerText;
class QListWidget;
class QListWidgetItem;

namespace velmora::charts {

class ChartGraph;

class Chart : public QWidget {
    Q_OBJECT
public:
    explicit Chart(ChartDesign design, QWidget* parent = nullptr);
    ~Chart() override;

    int SeriesCount() const { return static_cast<int>(series_.size()); }
    int AxisCount() const { return static_cast<int>(axes_.size()); }

    // Series points. AddY puts the point at the next x index: one past the newest point's x, or
    // 0 in an empty series, with its label, which a chart designed with point labels shows on
    // the bottom axis (as many as fit without overlapping). AddArray appends ys[i] at xs[i];
    // false when the lengths differ. Points of AddXY and AddArray have no label.
    void AddY(int series, double y, const QString& label = {});
    void AddXY(int series, double x, double y);
    bool AddArray(int series, std::span<const double> ys, std::span<const double> xs);
    // The label of point index; empty when it has none or the chart keeps no labels.
    QString Label(int series, std::size_t index) const;
    // Removes point index (0 = the oldest); later points move down. False when there is none.
    bool DeletePoint(int series, std::size_t index);
    void Clear(int series);
    void ClearAll();
    std::size_t Count(int series) const;
    std::optional<double> YValue(int series, std::size_t index) const;

    // Pixel columns and x values of the plot area (the coordinates MouseMoved reports).
    double XAtPixel(int pixel) const;
    double PixelAtX(double x) const;

    // Vertical axes. Setting the range alone keeps automatic scaling as it is.
    double AxisMinimum(int axis) const;
    double AxisMaximum(int axis) const;
    void SetAxisRange(int axis, double minimum, double maximum);
    bool AxisAutomatic(int axis) const;
    void SetAxisAutomatic(int axis, bool automatic);
    bool AxisVisible(int axis) const;
    void SetAxisVisible(int axis, bool visible);

    // Series visibility, as the legend's check boxes show it.
    bool SeriesVisible(int series) const;
    void SetSeriesVisible(int series, bool visible);

    // The annotation box at the bottom left (hidden while its text is empty).
    QString AnnotationText() const;
    // The readout as drawn: broken into lines at its wide gaps where the plot is too narrow.
    QString AnnotationShown() const;
    void SetAnnotationText(const QString& text);

    // The vertical cursor line: it follows the mouse over the plot while active.
    bool CursorActive() const;
    void SetCursorActive(bool active);
    double CursorX() const;

    // The chart as drawn (legend included), as a .png when path ends in .png and as a Windows
    // bitmap otherwise; the data of every series as text (see SeriesText.h). Both write the
    // file whole or not at all; false with the reason in error.
    bool SaveBitmap(const QString& path, QString* error = nullptr);
    bool SaveText(const QString& path, QString* error = nullptr) const;

    // The legend, for key and mouse driving.
    QListWidget* Legend() const { return legend_; }
    // Replots whose lines came from a picture drawn off the UI thread.
    std::uint64_t PicturesPlaced() const { return picturesPlaced_; }

signals:
    // The mouse moved over the plot; x and y in the plot's pixels.
    void MouseMoved(Qt::KeyboardModifiers modifiers, int x, int y);
    // The mouse left the plot.
    void MouseLeft();
    // The user switched a series on or off in the legend.
    void SeriesToggled(int series, bool visible);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Series {
        ChartGraph* graph = nullptr;
        PointRing points;
        SampleRing<QString> labels; // beside points, index for index, in a labelled chart
        int axis = 0;
        bool dirty = false;
    };
    struct Axis {
        QCPAxis* axis = nullptr;
        QSharedPointer<BandTicker> ticker;
        AxisBand band;
        bool grid = false; // its grid lines, while it is shown
        double margin = 0.0;
        bool automatic = true;
        double minimum = 0.0;
        double maximum = 1.0;
    };

    Series* SeriesAt(int series);
    const Series* SeriesAt(int series) const;
    const Axis* AxisAt(int axis) const;
    std::optional<QCPRange> DataRange(int axis) const;
    QCPRange AxisRange(const Axis& axis, int index) const;
    void BuildAxes(const ChartDesign& design);
    static void ShowAxis(QCPAxis* axis, bool visible, bool grid);
    void BuildSeries(const ChartDesign& design);
    void BuildLegend(const ChartDesign& design);
    void Push(Series& series, ChartPoint point, const QString& label = {});
    void Append(Series& series, ChartPoint point, const QString& label = {});
    void LabelBottomAxis();
    void Changed(Series& series);
    void LinesChanged();
    void ScheduleReplot();
    void PrepareLines();
    void OnPicture();
    void PictureLate();
    QRect LinesArea() const;
    const LinePicture* PictureFor(const QCPPainter& painter) const;
    void SyncPlot();
    void FitAnnotation();
    void OnMouseMove(QMouseEvent* event);
    void OnLegendItemChanged(QListWidgetItem* item);

    QCustomPlot* plot_;
    QListWidget* legend_ = nullptr;
    QCPItemText* annotation_;
    QString annotationText_; // as set, one line
    QCPItemStraightLine* cursor_;
    QSharedPointer<QCPAxisTickerText> pointLabels_; // the bottom axis of a labelled chart
    std::vector<Series> series_;
    std::vector<Axis> axes_;
    LineSchedule schedule_; // the lines' version: data, ranges, visibility
    QTimer pictureDeadline_;
    std::optional<LinePicture> picture_;
    std::uint64_t picturesPlaced_ = 0;
    std::unique_ptr<LineRenderer> renderer_; // last: its thread ends before the rest goes
};

} // namespace velmora::charts
