#pragma once

// "Zoom Motor Tuning Data Reconstruction": a zoom log read back into the chart "Zoom Motor Tuning
// Logging Data", eight signals each on its own vertical axis. The file is read on a worker thread
// (with a progress bar and a way to stop it) and the chart is filled on the UI thread when the
// reading is handed over; the cursor readout works from then on.
//
// The samples are kept once, as read: the cursor readout and Save txt... take them from there.
// An hour's log holds millions of samples per signal, so the chart gets each signal's min/max
// envelope (a few thousand points) instead of a copy of every sample.

#include "machine/zoomlog/ZoomLogData.h"
#include "machine/zoomlog/ZoomLogLoader.h"

#include <QDialog>
#include <array>
#include <memory>

class QCheckBox;
class QProgressBar;
class QPushButton;
class QTimer;

namespace velmora::link {
class QueuedCalls;
}

namespace velmora::charts {
class Chart;
}

namespace velmora::app {

class CZoomDataReconstructDlg : public QDialog {
    Q_OBJECT
public:
    explicit CZoomDataReconstructDlg(const QString& path, QWidget* parent = nullptr);
    ~CZoomDataReconstructDlg() override;

    // The open-file dialog (starting in folder), then this dialog modally over parent with the
    // file chosen; nothing when none is chosen.
    static void OpenReconstruction(QWidget* parent, const QString& folder);

    bool Loaded() const { return loaded_; }
    // The samples read; empty until loaded.
    const machine::ZoomLogData& Data() const { return log_->data; }
    // The message shown at opening when the file cannot be read back; empty otherwise.
    QString OpeningError() const { return openingError_; }
    charts::Chart& Graph() const { return *chart_; }
    QCheckBox* AxisShow(std::size_t signal) const { return axisShow_.at(signal); }

    // Save BMP... and Save txt... without their file dialogs. False with the reason in error.
    bool SaveBitmapTo(const QString& path, QString* error) const;
    bool SaveTextTo(const QString& path, QString* error) const;

signals:
    // The reading ended: the chart holds the log (Loaded()), or the reading was stopped or failed.
    void ReadingEnded();

private:
    void DataReady(const std::shared_ptr<machine::ZoomLogReading>& reading);
    void ShowProgress();
    void OnMouseMoved(int x);
    void AxisShowClicked(std::size_t signal, bool checked);
    void SaveBmp();
    void SaveTxt();

    charts::Chart* chart_ = nullptr;
    std::array<QCheckBox*, machine::kZoomSignalCount> axisShow_{};
    QProgressBar* progress_ = nullptr;
    QPushButton* stopReading_ = nullptr;
    QTimer* progressTimer_ = nullptr;
    // The loader's worker hands the parsed log to this thread here.
    link::QueuedCalls* calls_ = nullptr;
    QString openingError_;
    bool loaded_ = false;
    std::shared_ptr<const machine::ZoomLogReading> log_ =
        std::make_shared<machine::ZoomLogReading>();
    machine::ZoomLogLoader loader_; // last: its worker ends before the widgets go
};

} // namespace velmora::app
