#pragma once

#include "machine/autotune/AutoTunePresenter.h"
#include "machine/autotune/LinkTunerPort.h"
#include "machine/autotune/UniformSeries.h"

#include <QDialog>
#include <array>
#include <memory>
#include <thread>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace velmora::charts {
class Chart;
}

namespace velmora::app {

// The Tuning view's Auto-Tune dialog: the travel window, the caps and the preset; the confirm;
// the tuner on a worker thread with its phase and Cancel; the Bode plot and the proof moves'
// step responses; Accept, Revert and Save Report. The presenter holds the rules; this binds them
// and draws.
class AutoTuneDialog : public QDialog {
    Q_OBJECT
public:
    AutoTuneDialog(link::LinkContext& link, int axis, const QString& allowedWhy,
                   const machine::autotune::AutoTuneForm& form,
                   const machine::autotune::EncoderScale& scale, QWidget* parent = nullptr);
    ~AutoTuneDialog() override;

    const machine::autotune::AutoTunePresenter& Presenter() const { return presenter_; }
    machine::autotune::AutoTuneForm FormShown() const;
    // Shows a finished report as if the tuner had made it (the screenshot walk's picture).
    void ShowReport(const machine::autotune::TuneReport& report);

public slots:
    void reject() override;

private:
    QWidget* BuildForm();
    QWidget* BuildProgress();
    QWidget* BuildFigures();
    QWidget* BuildCharts();
    QWidget* BuildButtons();
    void Start();
    void Cancel();
    void Finish(const machine::autotune::TuneReport& report);
    void Accept();
    // Writes the old gains back; false when the controller did not take them.
    bool Revert();
    void SaveReport();
    void Draw();
    void DrawCharts();
    void JoinWorker();

    machine::autotune::AutoTunePresenter presenter_;
    machine::autotune::LinkTunerPort port_;
    machine::autotune::SleepingClock clock_;
    machine::autotune::EncoderScale scale_;
    std::unique_ptr<machine::autotune::AutoTuner> tuner_;
    std::thread worker_;

    std::array<QLineEdit*, 5> fields_{}; // Position 1, 2, speed, acceleration, current
    QComboBox* preset_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* progress_ = nullptr;
    QProgressBar* busy_ = nullptr;
    QLabel* result_ = nullptr;
    std::array<QLabel*, machine::kStepFigureFields> oldFigures_{};
    std::array<QLabel*, machine::kStepFigureFields> newFigures_{};
    QWidget* charts_ = nullptr;
    charts::Chart* bode_ = nullptr;
    charts::Chart* steps_ = nullptr;
    QPushButton* accept_ = nullptr;
    QPushButton* revert_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* close_ = nullptr;
};

} // namespace velmora::app
