#include "app/zoom/CZoomDataReconstructDlg.h"

#include "app/charts/Chart.h"
#include "app/zoom/CReconstructRangeSettingsDlg.h"
#include "machine/zoomlog/ZoomLogReader.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

namespace velmora::app {
namespace {

using machine::kZoomSignalCount;

constexpr int kProgressSteps = 1000;
// Points handed to the chart per call, so that the copies in doubles stay small.
constexpr std::size_t kChunkPoints = 65536;

charts::ChartDesign ReconstructionDesign(std::size_t samples) {
    charts::ChartDesign design;
    design.title = QStringLiteral("Zoom Motor Tuning Logging Data");
    for (std::size_t i = 0; i < kZoomSignalCount; ++i) {
        const auto& info = machine::ZoomSignalInfoOf(i);
        charts::ChartAxisDesign axis;
        // Axis k spans 5k % to 50 + 5k % of the plot height, counted from the top.
        const double fromTop = 0.05 * static_cast<double>(i);
        axis.bandStart = 1.0 - (fromTop + 0.5);
        axis.bandEnd = 1.0 - fromTop;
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
    design.pointsPerSeries = std::max<std::size_t>(samples, 1);
    return design;
}

} // namespace

CZoomDataReconstructDlg::CZoomDataReconstructDlg(const QString& path, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("CZoomDataReconstructDlg"));
    setWindowTitle(QStringLiteral("Zoom Motor Tuning Data Reconstruction"));
    setSizeGripEnabled(true);
    const std::optional<std::int64_t> length = machine::ZoomLogLength(path, openingError_);

    chart_ = new charts::Chart(ReconstructionDesign(length ? machine::ZoomLogSamples(*length) : 0),
                               this);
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
        connect(box, &QCheckBox::clicked, this,
                [this, i](bool checked) { AxisShowClicked(i, checked); });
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
        QTimer::singleShot(0, this, [this] {
            auto* box = new QMessageBox(QMessageBox::Critical, windowTitle(), openingError_,
                                        QMessageBox::Ok, this);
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
        QMetaObject::invokeMethod(
            this, [this, done = std::move(done)] { DataReady(done); }, Qt::QueuedConnection);
    });
}

CZoomDataReconstructDlg::~CZoomDataReconstructDlg() = default;

void CZoomDataReconstructDlg::OpenReconstruction(QWidget* parent, const QString& folder) {
    const QString path = QFileDialog::getOpenFileName(parent, QStringLiteral("Open"), folder);
    if (path.isEmpty()) {
        return;
    }
    CZoomDataReconstructDlg dialog(path, parent);
    dialog.exec();
}

void CZoomDataReconstructDlg::ShowProgress() {
    progress_->setValue(static_cast<int>(loader_.Progress() * kProgressSteps));
}

void CZoomDataReconstructDlg::DataReady(const std::shared_ptr<machine::ZoomLogReading>& reading) {
    progressTimer_->stop();
    progress_->hide();
    stopReading_->hide();
    if (reading->outcome == machine::ZoomLogReading::Outcome::Failed) {
        QMessageBox::warning(this, windowTitle(), reading->error);
    }
    if (reading->outcome != machine::ZoomLogReading::Outcome::Done) {
        emit ReadingEnded();
        return;
    }
    // As many points as were read, x the sample index.
    const machine::ZoomLogData& log = reading->data;
    std::vector<double> xs;
    std::vector<double> ys;
    for (std::size_t i = 0; i < kZoomSignalCount; ++i) {
        const std::vector<float>& signal = log.series[i];
        for (std::size_t from = 0; from < signal.size(); from += kChunkPoints) {
            const std::size_t n = std::min(kChunkPoints, signal.size() - from);
            xs.resize(n);
            ys.resize(n);
            for (std::size_t k = 0; k < n; ++k) {
                xs[k] = static_cast<double>(from + k);
                ys[k] = static_cast<double>(signal[from + k]);
            }
            chart_->AddArray(static_cast<int>(i), ys, xs);
        }
    }
    chart_->SetCursorActive(true);
    loaded_ = true;
    emit ReadingEnded();
}

void CZoomDataReconstructDlg::OnMouseMoved(int x) {
    if (!loaded_) {
        return;
    }
    const std::optional<std::size_t> k =
        machine::ZoomCursorSample(chart_->XAtPixel(x), chart_->Count(0));
    if (!k) {
        return;
    }
    std::array<double, kZoomSignalCount> values{};
    for (std::size_t i = 0; i < kZoomSignalCount; ++i) {
        values[i] = chart_->YValue(static_cast<int>(i), *k).value_or(0.0);
    }
    chart_->SetAnnotationText(machine::ZoomCursorText(values));
}

void CZoomDataReconstructDlg::AxisShowClicked(std::size_t signal, bool checked) {
    const int axis = static_cast<int>(signal);
    if (checked) {
        CReconstructRangeSettingsDlg::Ranges ranges{};
        ranges[0] = {chart_->AxisMinimum(axis), chart_->AxisMaximum(axis)};
        CReconstructRangeSettingsDlg range(ranges, this);
        if (range.exec() == QDialog::Accepted) {
            const AxisRange r = range.Values()[0];
            chart_->SetAxisAutomatic(axis, false);
            // A minimum typed above the maximum is taken as the range it names.
            chart_->SetAxisRange(axis, std::min(r.minimum, r.maximum),
                                 std::max(r.minimum, r.maximum));
        }
    } else {
        chart_->SetAxisAutomatic(axis, true);
    }
    chart_->SetAxisVisible(axis, checked);
}

bool CZoomDataReconstructDlg::SaveBitmapTo(const QString& path, QString* error) const {
    return chart_->SaveBitmap(path, error);
}

bool CZoomDataReconstructDlg::SaveTextTo(const QString& path, QString* error) const {
    return chart_->SaveText(path, error);
}

void CZoomDataReconstructDlg::SaveBmp() {
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save As"),
                                                QStringLiteral("logging_Zoom.bmp"),
                                                QStringLiteral("*.BMP (*.bmp)"));
    if (path.isEmpty()) {
        return;
    }
    if (QFileInfo(path).suffix().isEmpty()) {
        path += QStringLiteral(".bmp");
    }
    QString error;
    if (!SaveBitmapTo(path, &error)) {
        QMessageBox::warning(this, windowTitle(), error);
    }
}

void CZoomDataReconstructDlg::SaveTxt() {
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save As"),
                                                QStringLiteral("logging_Zoom.txt"),
                                                QStringLiteral("*.TXT (*.txt)"));
    if (path.isEmpty()) {
        return;
    }
    if (QFileInfo(path).suffix().isEmpty()) {
        path += QStringLiteral(".txt");
    }
    QString error;
    if (!SaveTextTo(path, &error)) {
        QMessageBox::warning(this, windowTitle(), error);
    }
}

} // namespace velmora::app
