/*
 * Reads a zoom log on a worker thread and charts it, with a cursor readout, typed axis ranges and
 * export as bitmap or text. The constructor checks the file, builds the widgets and starts
 * loader_; the result is posted through calls_ to DataReady on the UI thread, which stores it in
 * log_ and feeds the chart. Until then a timer polls the loader for its progress. While loaded_ is
 * false the cursor readout is ignored, and log_ points to an empty reading until a successful one
 * replaces it.
 */
#include "app/zoom/CZoomDataReconstructDlg.h"

#include "app/charts/Chart.h"
#include "app/widgets/SavePathDialog.h"
#include "app/zoom/CReconstructRangeSettingsDlg.h"
#include "link/ThreadHandOff.h"
#include "machine/zoomlog/MinMaxEnvelope.h"
#include "machine/zoomlog/ZoomLogReader.h"
#include "machine/zoomlog/ZoomLogText.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace velmora::app {
namespace {

using machine::kZoomSignalCount;

// The bar counts in thousandths: a loader progress of 0.25 is set as 250 and shown as 25%.
constexpr int kProgressSteps = 1000;
// Buckets of the charted envelope: about one per pixel column of a wide screen's chart.
constexpr std::size_t kEnvelopeBuckets = 2000;

// Axes and series are paired by index: signal i draws on axis i, and DataReady and AxisShowClicked
// rely on that same number.
charts::ChartDesign ReconstructionDesign() {
    charts::ChartDesign design;
    design.title = QStringLiteral("Zoom Motor Tuning Logging Data");
    for (std::size_t i = 0; i < kZoomSignalCount; ++i) {
        const auto& info = machine::ZoomSignalInfoOf(i);
        charts::ChartAxisDesign axis;
        // Axis k spans 5k % to 50 + 5k % of the plot height, counted from the top.
        const double fromTop = 0.05 * static_cast<double>(i);
        // Bands are given from the bottom, hence the subtraction from 1. Signal 0 gets 0.5 to 1.0
        // and signal 7 gets 0.15 to 0.65, so neighbouring bands overlap and each is half the plot
        // high.
        axis.bandStart = 1.0 - (fromTop + 0.5);
        axis.bandEnd = 1.0 - fromTop;
        // Hidden to match the check boxes, which start unchecked.
        axis.visible = false;
        axis.labelColour = charts::ChartColour::FromRgb(info.rgb);
        design.axes.push_back(axis);
        charts::ChartSeriesDesign series;
        series.title = QLatin1String(info.title);
        series.colour = charts::ChartColour::FromRgb(info.rgb);
        series.axis = static_cast<int>(i);
        series.lineWidth = 2;
        design.series.push_back(series);
    }
    // The room per series follows from the bucket count, so a change of kEnvelopeBuckets carries
    // over to what DataReady adds.
    design.pointsPerSeries = machine::EnvelopeCapacity(kEnvelopeBuckets);
    return design;
}

} // namespace

CZoomDataReconstructDlg::CZoomDataReconstructDlg(const QString& path, QWidget* parent)
    : QDialog(parent), calls_(new link::QueuedCalls(this)) {
    setObjectName(QStringLiteral("CZoomDataReconstructDlg"));
    setWindowTitle(QStringLiteral("Zoom Motor Tuning Data Reconstruction"));
    setSizeGripEnabled(true);
    // Without a length the reason is left in openingError_, and the constructor later returns
    // before the loader is started.
    const std::optional<std::int64_t> length = machine::ZoomLogLength(path, openingError_);

    chart_ = new charts::Chart(ReconstructionDesign(), this);
    chart_->setObjectName(QStringLiteral("chart1222"));
    chart_->setMinimumSize(860, 400);
    connect(chart_, &charts::Chart::MouseMoved, this,
            [this](Qt::KeyboardModifiers, int x, int) { OnMouseMoved(x); });

    // Under the chart, so that the chart (and its one-line cursor readout) gets the width.
    auto* axes = new QGroupBox(QStringLiteral("Axis Show"), this);
    auto* axesLayout = new QGridLayout(axes);
    constexpr std::size_t kColumns = 4;
    for (std::size_t i = 0; i < kZoomSignalCount; ++i) {
        auto* box = new QCheckBox(QLatin1String(machine::ZoomSignalInfoOf(i).checkBox), axes);
        box->setObjectName(QStringLiteral("check%1").arg(1225 + i));
        // clicked comes from the user and not from setChecked(), so setting a box in code does not
        // bring up the range dialog.
        connect(box, &QCheckBox::clicked, this,
                [this, i](bool checked) { AxisShowClicked(i, checked); });
        // Four boxes to a row: signal 5 lands in row 1, column 1.
        axesLayout->addWidget(box, static_cast<int>(i / kColumns), static_cast<int>(i % kColumns));
        axisShow_[i] = box;
    }

    auto* saveBmp = new QPushButton(QStringLiteral("Save BMP..."), this);
    saveBmp->setObjectName(QStringLiteral("button1223"));
    connect(saveBmp, &QPushButton::clicked, this, &CZoomDataReconstructDlg::SaveBmp);
    auto* saveTxt = new QPushButton(QStringLiteral("Save txt..."), this);
    saveTxt->setObjectName(QStringLiteral("button1224"));
    connect(saveTxt, &QPushButton::clicked, this, &CZoomDataReconstructDlg::SaveTxt);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    progress_ = new QProgressBar(this);
    progress_->setRange(0, kProgressSteps);
    progress_->setFormat(QStringLiteral("Reading the log... %p%"));
    stopReading_ = new QPushButton(QStringLiteral("Stop Reading"), this);
    // Stopping only asks the loader to cancel. The progress row stays until DataReady receives the
    // outcome and hides it.
    connect(stopReading_, &QPushButton::clicked, this, [this] { loader_.Cancel(); });
    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(50);
    connect(progressTimer_, &QTimer::timeout, this, &CZoomDataReconstructDlg::ShowProgress);

    auto* saves = new QVBoxLayout;
    saves->addWidget(saveBmp);
    saves->addWidget(saveTxt);
    saves->addStretch(1);
    auto* controls = new QHBoxLayout;
    controls->addWidget(axes, 1);
    controls->addLayout(saves);
    auto* reading = new QHBoxLayout;
    reading->addWidget(progress_, 1);
    reading->addWidget(stopReading_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chart_, 1);
    layout->addLayout(reading);
    layout->addLayout(controls);
    layout->addWidget(buttons);

    if (!length) {
        // The dialog stays open and empty under the message.
        progress_->hide();
        stopReading_->hide();
        // The zero delay holds the message back until an event loop runs, so the constructor can
        // return first. With this as the context, the call is dropped if the dialog is destroyed
        // before that.
        QTimer::singleShot(0, this, [this] {
            auto* box = new QMessageBox(QMessageBox::Critical, windowTitle(), openingError_,
                                        QMessageBox::Ok, this);
            // open() returns at once, so the box has to delete itself when it is closed.
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
        });
        return;
    }
    progressTimer_->start();
    loader_.Start(path, *length, [this](std::shared_ptr<machine::ZoomLogReading> done) {
        // On the worker thread: the chart is filled on the UI thread. Were the dialog gone, its
        // loader would have waited for this call, so the posted call finds it or is dropped
        // with it.
        calls_->Post([this, done = std::move(done)] { DataReady(done); });
    });
}

CZoomDataReconstructDlg::~CZoomDataReconstructDlg() = default;

void CZoomDataReconstructDlg::OpenReconstruction(QWidget* parent, const QString& folder) {
    const QString path = QFileDialog::getOpenFileName(parent, QStringLiteral("Open"), folder);
    if (path.isEmpty()) {
        return;
    }
    // The constructor already starts the reading; exec() then supplies the event loop that
    // delivers progress ticks and the posted result. The dialog is on the stack and ends when this
    // function returns.
    CZoomDataReconstructDlg dialog(path, parent);
    dialog.exec();
}

void CZoomDataReconstructDlg::ShowProgress() {
    progress_->setValue(static_cast<int>(loader_.Progress() * kProgressSteps));
}

// Runs on the UI thread once the reading has ended, whatever the outcome, and emits ReadingEnded
// on both ways out.
void CZoomDataReconstructDlg::DataReady(const std::shared_ptr<machine::ZoomLogReading>& reading) {
    progressTimer_->stop();
    progress_->hide();
    stopReading_->hide();
    if (reading->outcome == machine::ZoomLogReading::Outcome::Failed) {
        // The call blocks until the message is closed, so after a failure ReadingEnded is emitted
        // only then.
        QMessageBox::warning(this, windowTitle(), reading->error);
    }
    // A stopped reading ends here without a message. log_ and loaded_ keep their initial state, so
    // the dialog goes on as an empty one.
    if (reading->outcome != machine::ZoomLogReading::Outcome::Done) {
        emit ReadingEnded();
        return;
    }
    // x the sample index; a long log as its envelope.
    log_ = reading;
    for (std::size_t i = 0; i < kZoomSignalCount; ++i) {
        // With 3,600,000 samples and 2000 buckets, a bucket stands for about 1800 samples, and
        // their extremes keep short peaks visible that plain thinning could skip.
        const machine::EnvelopePoints points =
            machine::MinMaxEnvelope(log_->data.series[i], kEnvelopeBuckets);
        chart_->AddArray(static_cast<int>(i), points.ys, points.xs);
    }
    chart_->SetCursorActive(true);
    // Set after log_ and the chart are filled and before the signal, so a slot on ReadingEnded
    // finds Loaded() true and the data in place.
    loaded_ = true;
    emit ReadingEnded();
}

void CZoomDataReconstructDlg::OnMouseMoved(int x) {
    if (!loaded_) {
        return;
    }
    const machine::ZoomLogData& log = log_->data;
    // The chart's x is the sample index, so the converted pixel position leads straight to a
    // sample. The readout uses the full log and therefore shows the values read, not envelope
    // points. No sample under the cursor leaves the previous text standing.
    const std::optional<std::size_t> k =
        machine::ZoomCursorSample(chart_->XAtPixel(x), log.Count());
    if (!k) {
        return;
    }
    chart_->SetAnnotationText(machine::ZoomCursorText(machine::ZoomValuesAt(log, *k)));
}

// Checking a box offers a range for the axis and then shows it; unchecking hides it.
void CZoomDataReconstructDlg::AxisShowClicked(std::size_t signal, bool checked) {
    const int axis = static_cast<int>(signal);
    if (checked) {
        CReconstructRangeSettingsDlg::Ranges ranges{};
        // The range dialog has three rows, but only the first is used here. The other two open as
        // 0 to 0 and their values are ignored.
        ranges[0] = {chart_->AxisMinimum(axis), chart_->AxisMaximum(axis)};
        CReconstructRangeSettingsDlg range(ranges, this);
        // Cancel leaves the scaling as it was, but the axis is still made visible at the end.
        if (range.exec() == QDialog::Accepted) {
            const AxisRange r = range.Values()[0];
            chart_->SetAxisAutomatic(axis, false);
            // A minimum typed above the maximum is taken as the range it names.
            chart_->SetAxisRange(axis, std::min(r.minimum, r.maximum),
                                 std::max(r.minimum, r.maximum));
        }
    } else {
        // Hiding the axis also gives up a typed range, so the signal is scaled automatically
        // again.
        chart_->SetAxisAutomatic(axis, true);
    }
    chart_->SetAxisVisible(axis, checked);
}

bool CZoomDataReconstructDlg::SaveBitmapTo(const QString& path, QString* error) const {
    return chart_->SaveBitmap(path, error);
}

// Every sample read, not the charted envelope.
bool CZoomDataReconstructDlg::SaveTextTo(const QString& path, QString* error) const {
    // QSaveFile writes to a temporary file and replaces the target at commit(), so a failed save
    // leaves an existing file as it was.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        QTextStream out(&file);
        machine::WriteZoomLogText(log_->data, machine::ZoomTextFormat::Tsv, out);
        // Text still in the stream's buffer would miss the commit, and a failed write of it would
        // not show in status().
        out.flush();
        if (out.status() == QTextStream::Ok && file.commit()) {
            return true;
        }
    }
    if (error != nullptr) {
        *error = file.errorString();
    }
    return false;
}

void CZoomDataReconstructDlg::SaveBmp() {
    const auto path =
        AskSavePath(this, QStringLiteral("Save As"), QStringLiteral("logging_Zoom.bmp"),
                    {QStringLiteral("*.BMP (*.bmp)")}, {QStringLiteral("bmp")});
    QString error;
    // Without a path nothing is written and no message appears.
    if (path && !SaveBitmapTo(*path, &error)) {
        QMessageBox::warning(this, windowTitle(), error);
    }
}

void CZoomDataReconstructDlg::SaveTxt() {
    const auto path =
        AskSavePath(this, QStringLiteral("Save As"), QStringLiteral("logging_Zoom.txt"),
                    {QStringLiteral("*.TXT (*.txt)")}, {QStringLiteral("txt")});
    QString error;
    if (path && !SaveTextTo(*path, &error)) {
        QMessageBox::warning(this, windowTitle(), error);
    }
}

} // namespace velmora::app
