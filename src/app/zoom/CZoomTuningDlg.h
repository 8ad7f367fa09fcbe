#pragma once

#include "app/zoom/CZoomSettingsDlg.h"
#include "machine/zoom/ZoomTuningPresenter.h"

#include <QDialog>
#include <QPointer>
#include <array>
#include <functional>
#include <map>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace velmora::charts {
class Chart;
}
namespace velmora::machine {
class LogFolder;
class ZoomLogSession;
} // namespace velmora::machine

namespace velmora::app {

// "Zoom Motor Tuning": the zoom motor's test moves, its live feedback and chart, range finding,
// its parameters, and logged moves with their reconstruction. The dialog lives on what its owner
// forwards: every machine status (OnStatus) and every zoom parameter reply (OnZoomParams) while
// it is open. It holds the zoom device of the owner's log session while it is open; a log it
// started goes on, and ends with its move, after it closed.
class CZoomTuningDlg : public QDialog {
    Q_OBJECT
public:
    // port: what the dialog sends through. accessGranted: whether engineering access has been
    // granted. unlock: runs the engineering password dialogue (Ctrl+Alt+P in this dialog). logs:
    // the zoom device and its logger; folder: where the logs go (Recover Logging... starts there).
    CZoomTuningDlg(machine::CommandPort& port, std::function<bool()> accessGranted,
                   std::function<void()> unlock, machine::ZoomLogSession& logs,
                   const machine::LogFolder& folder, QWidget* parent = nullptr);
    ~CZoomTuningDlg() override;

    void OnStatus(const link::MachineStatus& status);
    void OnZoomParams(const records::ZoomParams& params);

    // The parameters last read, kept by the owner between openings.
    const records::ZoomParams& Params() const { return presenter_.Params(); }
    void SetParams(const records::ZoomParams& params) { presenter_.SetParams(params); }

    const machine::ZoomTuningPresenter& Presenter() const { return presenter_; }
    charts::Chart* Chart() const { return chart_; }
    // The settings grid while it is open.
    CZoomSettingsDlg* Settings() const { return settings_; }
    // The line that says whether a log is armed, recording or saved.
    QLabel* LogState() const { return logState_; }
    // The button or edit of a control id (as the object names say: "button1192", "edit1214").
    QWidget* Control(int id) const;

protected:
    // Enter in an edit belongs to the edit; it never closes the dialog through its OK button.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* BuildCommandGroups();
    QWidget* BuildFeedbackGroup();
    QWidget* BuildButtons();
    QPushButton* AddButton(QWidget* parent, int id, const QString& text);
    void OpenSettings();
    void ShowScreen();
    void DrawChart();
    void CursorMoved(int pixel);
    void StartAndLog();

    machine::ZoomTuningPresenter presenter_;
    std::function<void()> unlock_;
    machine::ZoomLogSession& logs_;
    const machine::LogFolder& folder_;
    QLabel* logState_ = nullptr;
    QLabel* message_ = nullptr; // why the last command was not sent
    charts::Chart* chart_;
    QSlider* positionSlider_ = nullptr;
    QSlider* velocitySlider_ = nullptr;
    QLineEdit* positionEdit_ = nullptr;
    QLineEdit* velocityEdit_ = nullptr;
    std::array<QLabel*, 4> limits_{}; // position min, max; velocity min, max
    std::array<QLineEdit*, 3> feedback_{};
    std::map<int, QWidget*> controls_;
    QPointer<CZoomSettingsDlg> settings_;
};

} // namespace velmora::app
