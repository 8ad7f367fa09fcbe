#include "app/charts/Chart.h"

#include "app/charts/AnnotationWrap.h"
#include "app/charts/ChartLines.h"
#include "app/charts/ChartTitle.h"
#include "app/charts/SeriesText.h"

#include <QBuffer>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QSaveFile>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <qcustomplot.h>

namespace velmora::charts {
namespace {

QColor ToQColor(ChartColour colour) {
    return {colour.Red(), colour.Green(), colour.Blue()};
}

// How long a replot waits for its lines from the drawing thread: twice the fastest sample period.
constexpr std::chrono::milliseconds kPictureDeadline{40};

QIcon Swatch(ChartColour colour) {
    QPixmap pixmap(12, 12);
    pixmap.fill(ToQColor(colour));
    return QIcon(pixmap);
}

} // namespace

Chart::Chart(ChartDesign design, QWidget* parent)
    : QWidget(parent), plot_(new QCustomPlot(this)), annotation_(new QCPItemText(plot_)),
      cursor_(new QCPItemStraightLine(plot_)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!design.title.isEmpty()) {
        QFont font = plot_->font();
        font.setBold(true);
        plot_->plotLayout()->insertRow(0);
        plot_->plotLayout()->addElement(0, 0, new ChartTitle(plot_, design.title, font));
    }
    for (QCPAxis* unused : {plot_->yAxis, plot_->yAxis2}) {
        ShowAxis(unused, false, false); // until the design takes it
    }
    plot_->setMouseTracking(true);
    // Lines of width 2 drawn segment by segment rather than as one stroked polyline: the
    // tuning plot's replot of 20 such lines takes about a fifth of the time, a zoom log's
    // envelope of 4000 points a fortieth, with joins that differ by a pixel at sharp corners.
    plot_->setPlottingHint(QCP::phFastPolylines);
    // The series are listed in the widget's own legend; QCustomPlot's hidden one would still
    // lay out a text item per graph on every replot.
    plot_->setAutoAddPlottableToLegend(false);

    annotation_->position->setType(QCPItemPosition::ptAxisRectRatio);
    annotation_->position->setCoords(0.01, 0.99);
    annotation_->setPositionAlignment(Qt::AlignLeft | Qt::AlignBottom);
    annotation_->setTextAlignment(Qt::AlignLeft);
    annotation_->setPen(QPen(Qt::black));
    annotation_->setBrush(QBrush(Qt::white));
    annotation_->setPadding(QMargins(4, 2, 4, 2));
    annotation_->setVisible(false);

    for (QCPItemPosition* end : {cursor_->point1, cursor_->point2}) {
        end->setTypeX(QCPItemPosition::ptPlotCoords);
        end->setTypeY(QCPItemPosition::ptAxisRectRatio);
    }
    cursor_->point1->setCoords(0.0, 0.0);
    cursor_->point2->setCoords(0.0, 1.0);
    cursor_->setPen(QPen(Qt::black, 1, Qt::DashLine));
    cursor_->setVisible(false);

    if (design.pointLabels) {
        pointLabels_ = QSharedPointer<QCPAxisTickerText>::create();
        plot_->xAxis->setTicker(pointLabels_);
    }
    BuildAxes(design);
    BuildSeries(design);
    const bool lines = std::any_of(series_.begin(), series_.end(),
                                   [](const Series& s) { return s.graph->DrawsALine(); });
    if (lines && design.linesOffThread) {
        // Placed right after the graphs, so that the lines keep their place among the layers.
        new LinePictureItem(plot_, [this](const QCPPainter& painter) {
            const LinePicture* picture = PictureFor(painter);
            picturesPlaced_ += picture != nullptr ? 1 : 0;
            return picture;
        });
        renderer_ = std::make_unique<LineRenderer>(
            [this] { QMetaObject::invokeMethod(this, &Chart::OnPicture, Qt::QueuedConnection); });
        pictureDeadline_.setSingleShot(true);
        pictureDeadline_.setInterval(kPictureDeadline);
        connect(&pictureDeadline_, &QTimer::timeout, this, &Chart::PictureLate);
    }
    if (design.legend) {
        BuildLegend(design);
        layout->addWidget(legend_);
    }
    layout->addWidget(plot_, 1);

    connect(plot_, &QCustomPlot::beforeReplot, this, [this] {
        schedule_.Replotting();
        SyncPlot();
    });
    connect(plot_, &QCustomPlot::afterLayout, this, &Chart::FitAnnotation);
    connect(plot_, &QCustomPlot::mouseMove, this, &Chart::OnMouseMove);
    plot_->installEventFilter(this);
    ScheduleReplot();
}

Chart::~Chart() = default;

void Chart::BuildAxes(const ChartDesign& design) {
    bool leftTaken = false;
    bool rightTaken = false;
    for (const ChartAxisDesign& d : design.axes) {
        Axis axis;
        const bool left = d.side == AxisSide::Left;
        bool& taken = left ? leftTaken : rightTaken;
        if (!taken) {
            axis.axis = left ? plot_->yAxis : plot_->yAxis2;
            taken = true;
        } else {
            axis.axis = plot_->axisRect()->addAxis(left ? QCPAxis::atLeft : QCPAxis::atRight);
        }
        axis.ticker = QSharedPointer<BandTicker>::create();
        axis.ticker->SetMinimumStep(d.minimumStep);
        axis.axis->setTicker(axis.ticker);
        axis.grid = axis.axis->grid()->visible();
        axis.band = {d.bandStart, d.bandEnd};
        axis.margin = d.margin;
        axis.automatic = d.automatic;
        axis.minimum = d.minimum;
        axis.maximum = d.maximum;
        QFont font = axis.axis->tickLabelFont();
        font.setBold(true);
        axis.axis->setTickLabelFont(font);
        axis.axis->setTickLabelColor(ToQColor(d.labelColour));
        ShowAxis(axis.axis, d.visible, axis.grid);
        axes_.push_back(axis);
    }
}

// A hidden axis also has no ticks, labels or grid: QCustomPlot then skips making its ticks in
// every layout pass (the tuning plot has sixteen axes, most of them hidden).
void Chart::ShowAxis(QCPAxis* axis, bool visible, bool grid) {
    axis->setVisible(visible);
    axis->setTicks(visible);
    axis->setTickLabels(visible);
    axis->grid()->setVisible(visible && grid);
}

void Chart::BuildSeries(const ChartDesign& design) {
    series_.reserve(design.series.size());
    for (const ChartSeriesDesign& d : design.series) {
        const Axis* axis = AxisAt(d.axis);
        auto* graph =
            new ChartGraph(plot_->xAxis, axis != nullptr ? axis->axis : plot_->yAxis,
                           [this](const QCPPainter& painter) { return PictureFor(painter); });
        graph->setName(d.title);
        graph->setPen(QPen(ToQColor(d.colour), d.lineWidth));
        if (d.style == SeriesStyle::Points) {
            graph->setLineStyle(QCPGraph::lsNone);
            graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, ToQColor(d.colour),
                                                   ToQColor(d.colour),
                                                   static_cast<double>(3 * d.lineWidth + 1)));
        }
        graph->setVisible(d.visible);
        // An unlabelled chart keeps a one-slot label ring that is never filled.
        series_.push_back({graph, PointRing(design.pointsPerSeries),
                           SampleRing<QString>(design.pointLabels ? design.pointsPerSeries : 0),
                           d.axis, false});
    }
}

void Chart::BuildLegend(const ChartDesign& design) {
    legend_ = new QListWidget(this);
    legend_->setFrameShape(QFrame::NoFrame);
    for (const ChartSeriesDesign& d : design.series) {
        auto* item = new QListWidgetItem(Swatch(d.colour), d.title, legend_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(d.visible ? Qt::Checked : Qt::Unchecked);
    }
    legend_->setMaximumWidth(legend_->sizeHintForColumn(0) + 8);
    connect(legend_, &QListWidget::itemChanged, this, &Chart::OnLegendItemChanged);
}

Chart::Series* Chart::SeriesAt(int series) {
    return series >= 0 && series < SeriesCount() ? &series_[static_cast<std::size_t>(series)]
                                                 : nullptr;
}

const Chart::Series* Chart::SeriesAt(int series) const {
    return series >= 0 && series < SeriesCount() ? &series_[static_cast<std::size_t>(series)]
                                                 : nullptr;
}

const Chart::Axis* Chart::AxisAt(int axis) const {
    return axis >= 0 && axis < AxisCount() ? &axes_[static_cast<std::size_t>(axis)] : nullptr;
}

void Chart::Push(Series& series, ChartPoint point, const QString& label) {
    series.points.Push(point);
    if (pointLabels_) {
        series.labels.Push(label);
    }
}

void Chart::Append(Series& series, ChartPoint point, const QString& label) {
    Push(series, point, label);
    Changed(series);
}

void Chart::Changed(Series& series) {
    series.dirty = true;
    LinesChanged();
}

void Chart::AddY(int series, double y, const QString& label) {
    if (Series* s = SeriesAt(series)) {
        const double x = s->points.Empty() ? 0.0 : s->points.Back().x + 1.0;
        Append(*s, {x, y}, label);
    }
}

QString Chart::Label(int series, std::size_t index) const {
    const Series* s = SeriesAt(series);
    return s != nullptr && pointLabels_ && index < s->labels.Size() ? s->labels[index] : QString();
}

void Chart::AddXY(int series, double x, double y) {
    if (Series* s = SeriesAt(series)) {
        Append(*s, {x, y});
    }
}

bool Chart::AddArray(int series, std::span<const double> ys, std::span<const double> xs) {
    Series* s = SeriesAt(series);
    if (s == nullptr || ys.size() != xs.size()) {
        return false;
    }
    for (std::size_t i = 0; i < ys.size(); ++i) {
        Push(*s, {xs[i], ys[i]});
    }
    Changed(*s);
    return true;
}

bool Chart::DeletePoint(int series, std::size_t index) {
    Series* s = SeriesAt(series);
    if (s == nullptr || !s->points.Erase(index)) {
        return false;
    }
    if (pointLabels_) {
        s->labels.Erase(index);
    }
    Changed(*s);
    return true;
}

void Chart::Clear(int series) {
    if (Series* s = SeriesAt(series)) {
        s->points.Clear();
        s->labels.Clear();
        Changed(*s);
    }
}

void Chart::ClearAll() {
    for (int i = 0; i < SeriesCount(); ++i) {
        Clear(i);
    }
}

std::size_t Chart::Count(int series) const {
    const Series* s = SeriesAt(series);
    return s != nullptr ? s->points.Size() : 0;
}

std::optional<double> Chart::YValue(int series, std::size_t index) const {
    const Series* s = SeriesAt(series);
    if (s == nullptr || index >= s->points.Size()) {
        return std::nullopt;
    }
    return s->points[index].y;
}

double Chart::XAtPixel(int pixel) const {
    return plot_->xAxis->pixelToCoord(pixel);
}

double Chart::PixelAtX(double x) const {
    return plot_->xAxis->coordToPixel(x);
}

std::optional<QCPRange> Chart::DataRange(int axis) const {
    std::optional<QCPRange> range;
    for (const Series& s : series_) {
        if (s.axis != axis || !s.graph->visible()) {
            continue;
        }
        for (std::size_t i = 0; i < s.points.Size(); ++i) {
            const double y = s.points[i].y;
            if (!std::isfinite(y)) {
                continue; // a gap in the line
            }
            range = range ? QCPRange(std::min(range->lower, y), std::max(range->upper, y))
                          : QCPRange(y, y);
        }
    }
    return range;
}

// An automatic axis without data keeps the range it had.
QCPRange Chart::AxisRange(const Axis& axis, int index) const {
    if (axis.automatic) {
        if (const auto range = DataRange(index)) {
            return *range;
        }
    }
    return {axis.minimum, axis.maximum};
}

double Chart::AxisMinimum(int axis) const {
    const Axis* a = AxisAt(axis);
    return a != nullptr ? AxisRange(*a, axis).lower : 0.0;
}

double Chart::AxisMaximum(int axis) const {
    const Axis* a = AxisAt(axis);
    return a != nullptr ? AxisRange(*a, axis).upper : 0.0;
}

void Chart::SetAxisRange(int axis, double minimum, double maximum) {
    if (AxisAt(axis) != nullptr) {
        Axis& a = axes_[static_cast<std::size_t>(axis)];
        a.minimum = minimum;
        a.maximum = maximum;
        LinesChanged();
    }
}

bool Chart::AxisAutomatic(int axis) const {
    const Axis* a = AxisAt(axis);
    return a != nullptr && a->automatic;
}

// Switching automatic scaling off holds the range shown at that moment until one is written.
void Chart::SetAxisAutomatic(int axis, bool automatic) {
    if (const Axis* a = AxisAt(axis)) {
        const QCPRange shown = AxisRange(*a, axis);
        Axis& target = axes_[static_cast<std::size_t>(axis)];
        target.minimum = shown.lower;
        target.maximum = shown.upper;
        target.automatic = automatic;
        LinesChanged();
    }
}

bool Chart::AxisVisible(int axis) const {
    const Axis* a = AxisAt(axis);
    return a != nullptr && a->axis->visible();
}

void Chart::SetAxisVisible(int axis, bool visible) {
    if (const Axis* a = AxisAt(axis)) {
        ShowAxis(a->axis, visible, a->grid);
        LinesChanged();
    }
}

bool Chart::SeriesVisible(int series) const {
    const Series* s = SeriesAt(series);
    return s != nullptr && s->graph->visible();
}

void Chart::SetSeriesVisible(int series, bool visible) {
    Series* s = SeriesAt(series);
    if (s == nullptr) {
        return;
    }
    s->graph->setVisible(visible);
    if (legend_ != nullptr) {
        const QSignalBlocker quiet(legend_);
        legend_->item(series)->setCheckState(visible ? Qt::Checked : Qt::Unchecked);
    }
    LinesChanged();
}

void Chart::OnLegendItemChanged(QListWidgetItem* item) {
    const int series = legend_->row(item);
    const bool visible = item->checkState() == Qt::Checked;
    if (SeriesVisible(series) != visible) {
        SetSeriesVisible(series, visible);
        emit SeriesToggled(series, visible);
    }
}

QString Chart::AnnotationText() const {
    return annotationText_;
}

QString Chart::AnnotationShown() const {
    return annotation_->text();
}

void Chart::SetAnnotationText(const QString& text) {
    annotationText_ = text;
    annotation_->setVisible(!text.isEmpty());
    ScheduleReplot();
}

// Runs once the plot knows its axis rectangle, before anything is drawn: the readout takes as
// many lines as it needs to stay inside the plot.
void Chart::FitAnnotation() {
    if (!annotation_->visible()) {
        return; // nothing to fit until a text is set, which shows the box and replots
    }
    const QMargins padding = annotation_->padding();
    const int left = qRound(annotation_->position->coords().x() * plot_->axisRect()->width());
    const int width = plot_->axisRect()->width() - 2 * left - padding.left() - padding.right();
    const QFontMetrics metrics(annotation_->font());
    annotation_->setText(WrapAtGaps(annotationText_, width, [&metrics](const QString& line) {
        return metrics.horizontalAdvance(line);
    }));
}

bool Chart::CursorActive() const {
    return cursor_->visible();
}

void Chart::SetCursorActive(bool active) {
    cursor_->setVisible(active);
    ScheduleReplot();
}

double Chart::CursorX() const {
    return cursor_->point1->key();
}

void Chart::OnMouseMove(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const double x = XAtPixel(at.x());
    cursor_->point1->setCoords(x, 0.0);
    cursor_->point2->setCoords(x, 1.0);
    if (cursor_->visible()) {
        ScheduleReplot();
    }
    emit MouseMoved(event->modifiers(), at.x(), at.y());
}

bool Chart::eventFilter(QObject* watched, QEvent* event) {
    if (watched == plot_ && event->type() == QEvent::Leave) {
        emit MouseLeft();
    }
    return QWidget::eventFilter(watched, event);
}

// Anything that moves a line: its picture is drawn again before the replot (while the chart is
// shown), and no replot until then uses the one before.
void Chart::LinesChanged() {
    switch (schedule_.Changed(renderer_ != nullptr && plot_->isVisible())) {
    case LineSchedule::Step::Prepare:
        QMetaObject::invokeMethod(this, &Chart::PrepareLines, Qt::QueuedConnection);
        break;
    case LineSchedule::Step::Replot:
        plot_->replot(QCustomPlot::rpQueuedReplot);
        break;
    case LineSchedule::Step::None:
        break;
    }
}

// A replot waiting for a picture is left to its arrival, which replots.
void Chart::ScheduleReplot() {
    if (schedule_.MayReplot()) {
        plot_->replot(QCustomPlot::rpQueuedReplot);
    }
}

// Once per event-loop turn with changes: the lines as the next replot will place them go to the
// drawing thread. The plot is laid out for the new ranges first (a tick label of another width
// moves the plot area), as the replot will lay it out.
void Chart::PrepareLines() {
    schedule_.Preparing();
    SyncPlot();
    for (const auto phase : {QCPLayoutElement::upPreparation, QCPLayoutElement::upMargins,
                             QCPLayoutElement::upLayout}) {
        plot_->plotLayout()->update(phase);
    }
    const QRect area = LinesArea();
    if (!plot_->isVisible() || area.isEmpty()) {
        ScheduleReplot();
        return;
    }
    LineScene scene{{area, plot_->bufferDevicePixelRatio(), schedule_.Version()}, {}};
    for (const Series& s : series_) {
        if (std::optional<LinePath> line = s.graph->Line()) {
            scene.paths.push_back(std::move(*line));
        }
    }
    schedule_.Sent();
    if (!pictureDeadline_.isActive()) {
        pictureDeadline_.start();
    }
    renderer_->Submit(std::move(scene));
}

void Chart::OnPicture() {
    picture_ = renderer_->Picture();
    const LineSchedule::Arrival arrival =
        picture_ ? schedule_.PictureArrived(picture_->key.version) : LineSchedule::Arrival::Older;
    if (arrival == LineSchedule::Arrival::Older) {
        return; // the newest scene is still being drawn
    }
    pictureDeadline_.stop();
    // Replotted and repainted now, not queued: a sample taken in between would make the picture
    // old before it is placed, and a queued repaint joins the other widgets' dirty regions into
    // one larger repaint.
    if (arrival == LineSchedule::Arrival::Replot) {
        plot_->replot(QCustomPlot::rpImmediateRefresh);
    }
}

// The drawing thread had no core for a while (it runs only on an idle one): the replot goes
// ahead and draws the lines itself, so a busy machine slows the chart down but never stops it.
void Chart::PictureLate() {
    if (schedule_.Late()) {
        // At once: the late picture may arrive before a queued replot would run, and would then
        // replot the same lines a second time.
        plot_->replot(QCustomPlot::rpImmediateRefresh);
    }
}

// Where the plot lets its graphs draw: QCustomPlot clips them to the plot area moved up a pixel.
QRect Chart::LinesArea() const {
    return plot_->axisRect()->rect().translated(0, -1);
}

// A picture stands for the lines only in a replot on screen of the same plot area, pixel ratio
// and lines; exports and every other replot draw the lines themselves.
const LinePicture* Chart::PictureFor(const QCPPainter& painter) const {
    if (!picture_ || painter.modes() != QCPPainter::pmDefault) {
        return nullptr;
    }
    const LineKey now{LinesArea(), plot_->bufferDevicePixelRatio(), schedule_.Version()};
    return picture_->key == now ? &*picture_ : nullptr;
}

// Runs at the start of every replot: the graphs take the points changed since the last one and
// the axes their ranges.
void Chart::SyncPlot() {
    std::optional<QCPRange> keys;
    for (Series& s : series_) {
        const std::size_t count = s.points.Size();
        if (count > 0) {
            const double first = s.points[0].x;
            const double last = s.points.Back().x;
            keys = keys ? QCPRange(std::min({keys->lower, first, last}),
                                   std::max({keys->upper, first, last}))
                        : QCPRange(std::min(first, last), std::max(first, last));
        }
        if (!s.dirty) {
            continue;
        }
        QVector<QCPGraphData> points;
        points.reserve(static_cast<qsizetype>(count));
        bool sorted = true;
        for (std::size_t i = 0; i < count; ++i) {
            const ChartPoint& p = s.points[i];
            sorted = sorted && (points.isEmpty() || points.back().key <= p.x);
            points.push_back({p.x, p.y});
        }
        s.graph->data()->set(points, sorted);
        s.dirty = false;
    }
    if (keys) {
        // Labelled points sit half a step in from the edges, so the first and last show whole.
        const double margin = keys->lower == keys->upper || pointLabels_ ? 0.5 : 0.0;
        plot_->xAxis->setRange(keys->lower - margin, keys->upper + margin);
    }
    if (pointLabels_) {
        LabelBottomAxis();
    }
    for (std::size_t i = 0; i < axes_.size(); ++i) {
        Axis& a = axes_[i];
        QCPRange range = AxisRange(a, static_cast<int>(i));
        if (a.automatic) {
            const double room = a.margin * range.size();
            range = QCPRange(range.lower - room, range.upper + room);
        }
        a.ticker->SetDataRange(range);
        a.axis->setRange(BandDisplayRange(range.lower, range.upper, a.band));
    }
}

// The labels of the visible series' points at their x positions; when they would overlap, only
// every n-th of them, so that those shown stand apart.
void Chart::LabelBottomAxis() {
    QMap<double, QString> labels;
    for (const Series& s : series_) {
        if (!s.graph->visible()) {
            continue;
        }
        for (std::size_t i = 0; i < s.points.Size(); ++i) {
            if (!s.labels[i].isEmpty() && !labels.contains(s.points[i].x)) {
                labels.insert(s.points[i].x, s.labels[i]);
            }
        }
    }
    const QFontMetrics metrics(plot_->xAxis->tickLabelFont());
    int widest = 0;
    for (const QString& label : std::as_const(labels)) {
        widest = std::max(widest, metrics.horizontalAdvance(label));
    }
    // The plot area's width after this replot's layout: the window's, less the axis margins,
    // which stay as they were (the rectangle itself still has the size of the last layout).
    const QMargins margins = plot_->axisRect()->margins();
    const int room = std::max(plot_->viewport().width() - margins.left() - margins.right(), 1);
    const qsizetype every = std::max<qsizetype>(
        1, (labels.size() * (widest + metrics.averageCharWidth()) + room - 1) / room);
    QMap<double, QString> shown;
    qsizetype n = 0;
    for (auto it = labels.cbegin(); it != labels.cend(); ++it, ++n) {
        if (n % every == 0) {
            shown.insert(it.key(), it.value());
        }
    }
    pointLabels_->setTicks(shown);
}

bool Chart::SaveBitmap(const QString& path, QString* error) {
    plot_->replot(QCustomPlot::rpImmediateRefresh);
    const QImage image = grab().toImage();
    const bool png =
        QFileInfo(path).suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) == 0;
    QBuffer encoded;
    encoded.open(QIODevice::WriteOnly);
    if (!image.save(&encoded, png ? "PNG" : "BMP")) {
        if (error != nullptr) {
            *error = tr("The chart could not be encoded as an image.");
        }
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(encoded.data()) != encoded.size() ||
        !file.flush() || !file.commit()) {
        if (error != nullptr) {
            *error = file.errorString();
        }
        return false;
    }
    return true;
}

bool Chart::SaveText(const QString& path, QString* error) const {
    std::vector<SeriesColumn> columns;
    columns.reserve(series_.size());
    for (const Series& s : series_) {
        columns.push_back({s.graph->name(), &s.points});
    }
    return WriteSeriesText(path, columns, error);
}

} // namespace velmora::charts
