#pragma once

#include "app/CControllerView.h"
#include "link/records/ZoomParams.h"
#include "machine/ControllerState.h"
#include "machine/access/AccessGate.h"
#include "machine/estop/EStopIndicators.h"
#include "machine/estop/EStopWarning.h"
#include "machine/frame/FrameTools.h"
#include "machine/frame/StatusBarPresenter.h"
#include "machine/model/ControllerModel.h"
#include "machine/polling/PollScheduler.h"
#include "machine/testing/ChartHistory.h"
#include "machine/testing/OnScreenJoystick.h"
#include "machine/tuning/UnstoredTuning.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>

class QAction;
class QMenu;
class QScrollArea;

namespace velmora::link {
class LinkContext;
class QueuedCalls;
} // namespace velmora::link
namespace velmora::config {
class ParameterStore;
}
namespace velmora::machine {
class AxisMotion;
class ConsoleFeed;
class CycleFiles;
class LinkCommandPort;
class LogFolder;
class SyncSettingsControl;
class TriggerRecorder;
class UsbLog;
class ZoomLogSession;
} // namespace velmora::machine

namespace velmora::app {

class DiagnosticsConsole;
class EStopDialog;
class DesktopTransferWorkflow;

enum class ViewKind { Configuration, Tuning, Testing };

// Menu command ids of the frame's menu, used as object names of the actions so tests and the
// screenshot walk find them.
namespace cmd {
inline constexpr int kSaveConfigToPc = 3960;
inline constexpr int kLoadConfigFromPc = 3959;
inline constexpr int kSaveConfiguration = 1105;
inline constexpr int kReloadFirmwareConfig = 1172;
inline constexpr int kUpgradeFirmware = 1052;
inline constexpr int kViewConfiguration = 3304;
inline constexpr int kViewTuning = 3305;
inline constexpr int kViewTesting = 3307;
inline constexpr int kIndexCountX = 1011;
inline constexpr int kIndexCountY = 1029;
inline constexpr int kIndexCountZ = 1044;
inline constexpr int kCalibrateVolume = 1064;
inline constexpr int kFindVolume = 1066;
inline constexpr int kDiagnosticsConsole = 3426;
inline constexpr int kClearAllFault = 3629;
inline constexpr int kResetZbUsb = 3631;
inline constexpr int kLightDiagnostics = 3471;
inline constexpr int kLightCycleEnable = 3468;
inline constexpr int kLightCycleDisable = 3469;
inline constexpr int kAbout = 57664;
inline constexpr int kExit = 57665; // the framework's standard exit command
inline constexpr int kEngineeringUnlock = 3306;
inline constexpr int kUnsafeMode = 32774;
inline constexpr int kLogFolder = 40001;             // the tool's own: where the logs go
inline constexpr int kZoomLogReconstruction = 40002; // the tool's own: a zoom log read back
inline constexpr int kZoomMotorTuning = 40003;
inline constexpr int kPlatenTuning = 40004;
inline constexpr int kStopAllAxes = 40005; // the tool's own: the toolbar's stop, also on Esc
} // namespace cmd

// The main window: menu, view switching, the application-wide controller state and the first
// handling of every controller message before the active view sees it.
class CMainFrame : public QMainWindow, private machine::EStopWarningWindow {
    Q_OBJECT
public:
    using ViewFactory = std::function<CControllerView*(CMainFrame&)>;

    // settingsPath: the tool's settings file (the last configuration file, the log folder); empty
    // keeps no settings.
    CMainFrame(link::LinkContext& link, config::ParameterStore& store,
               const QString& settingsPath = {});
    ~CMainFrame() override;

    // Starts the link and shows the first view (the Configuration view).
    void Start();
    // Ends cycles, returns the probe to "Ignore" and stops the link; idempotent.
    void ShutDown();

    // Later views plug in here; a view kind without a factory keeps its menu item disabled.
    void SetViewFactory(ViewKind kind, ViewFactory factory);
    void SwitchToView(ViewKind kind);
    bool HasView(ViewKind kind) const { return factories_.count(kind) != 0; }
    ViewKind ShownView() const { return shown_; }
    CControllerView* ActiveView() const { return activeView_; }
    void SetActiveView(CControllerView* view) { activeView_ = view; }

    link::LinkContext& Link() const { return link_; }
    config::ParameterStore& Store() const { return store_; }
    // What views and dialogs send through.
    machine::CommandPort& CommandPort() const;
    machine::ControllerState& State() { return model_->State(); }
    // Typed controller data for views and dialogs; every controller message goes through it.
    machine::ControllerModel& Model() const { return *model_; }
    // The views' periodic exchanges, off the UI thread.
    machine::PollScheduler& Polls() const { return *polls_; }
    machine::AccessGate& Access() { return access_; }
    machine::EStopWarning& EstopWarning() { return warning_; }
    EStopDialog* EstopDialog() const;
    DesktopTransferWorkflow& Transfer() const { return *transfer_; }
    // The live charts' samples, kept for the whole run across view switches.
    machine::ChartHistory& Charts() { return charts_; }
    // The axis test moves and their cycles, shared by the views that move the machine.
    machine::AxisMotion& Motion() const { return *motion_; }
    // The on-screen joystick's areas as armed at its last tick, kept across its dialogs.
    machine::JoystickArming& LastJoystickTick() { return lastJoystickTick_; }
    // The axes whose applied parameters the controller has not stored, kept for the whole run:
    // quitting and leaving the Tuning view ask first.
    machine::UnstoredTuning& Unstored() { return unstored_; }
    // The folder of the tool's own log files.
    machine::LogFolder& Logs() const { return *logFolder_; }
    // Tools > Log Folder...: asks for a folder and keeps it.
    void ChooseLogFolder();
    // The status bar's fields; views, dialogs and workflows report their results here.
    machine::StatusBarPresenter& StatusBar() { return statusBar_; }

    // Tools > Diagnostics Console: opens the console window, or closes the one that is open.
    void ToggleDiagnosticsConsole();
    DiagnosticsConsole* Console() const;
    // The console's log timer, one for the whole run.
    machine::ConsoleFeed& ConsoleLog() const { return *consoleFeed_; }
    // The USB log, kept for the whole run across view switches.
    const machine::UsbLog& UsbLogFile() const { return *usbLog_; }
    // Switches the USB log and says in the status bar what became of it.
    void ToggleUsbLog();
    // The synchronization settings and the Sensors buttons that act on them, with the trigger
    // recording they start: application-wide, across view switches and disconnections.
    machine::SyncSettingsControl& Sync() const { return *sync_; }
    const machine::TriggerRecorder& Triggers() const { return *triggers_; }
    // The zoom device and its full-rate logger: a log outlives Zoom Motor Tuning and ends with
    // its move, told by every status; its end or failure is reported in the status bar.
    machine::ZoomLogSession& ZoomLog() const { return *zoomLog_; }
    // Help > About Velmora..., also offered by the Testing view.
    void ShowAbout();
    // The Tuning view's "All Settings...": reads the parameters, opens Motion Control Settings
    // modally with axis (0 = X) as the baseline axis, writes what OK changed and returns. The
    // baseline is the configuration read at the first opening in the shown view's life.
    void OpenMotionSettings(int axis);

    QAction* Action(int id) const;
    QMenu* FileMenu() const { return fileMenu_; }

    // Ctrl+Alt+P as every view runs it: true when this call unlocked.
    bool RunEngineeringUnlock();
    // Ctrl+Alt+U: the password, then the Unsafe Mode dialog.
    void RunUnsafeMode();
    // Stop All Axes: every cycle ends and every axis stops; the status bar says what became of
    // it. The toolbar's button and Esc in the window, and the Stop of dialogs that move axes.
    void StopAllAxes();
    // Tools > Clear All Fault and the fault icons: refused while an e-stop is activated.
    bool ClearFaults();
    void SendReloadConfig();
    // The machine's e-stop bytes from the last status (all 0 before one arrived).
    machine::EStopBytes LastEStopBytes() const;
    machine::Resolutions Resolutions() const;

    // Whether closing keeps the window's geometry for the next run (the screenshot walk's
    // offscreen window must not replace the user's).
    void SetGeometryRemembered(bool remembered) { geometryRemembered_ = remembered; }

    // The window title with the machine state, as the views set it.
    void SetCaption(const QString& text) { setWindowTitle(text); }

signals:
    void LinkStateChanged(bool up);
    void LogFolderChanged();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenus();
    void BuildStatusBar();
    void BuildSafetyToolBar();
    // Tells the status bar what a password prompt's answer was; returns whether it was granted.
    bool AccessAnswered(const machine::AccessGate::Answer& answer);
    QAction* AddCommand(QMenu* menu, int id, const QString& text,
                        const QKeySequence& shortcut = {});
    void UpdateLinkDependentItems();
    void ForwardModelToActiveView();
    void RunCycleStep(const link::MachineStatus& status);
    void CalibrateVolume();
    void FindVolume();
    void EditCommand(const char* slot);
    void saveGeometry();
    void RestoreWindowGeometry();
    void FitToScreen();
    // Follows the controller's stores, reloads and reconnections for unstored_.
    void FollowUnstoredTuning();

    // EStopWarningWindow
    void CreateWindow() override;
    void SetWindowText(const QString& text) override;
    void ShowWindow() override;
    void DestroyWindow() override;

    link::LinkContext& link_;
    config::ParameterStore& store_;
    std::unique_ptr<machine::LinkCommandPort> commands_;
    std::unique_ptr<machine::ControllerModel> model_;
    // Declared after the model: its steps post to the model, so it must end first.
    std::unique_ptr<machine::PollScheduler> polls_;
    std::unique_ptr<DesktopTransferWorkflow> transfer_;
    machine::AccessGate access_;
    machine::EStopWarning warning_;
    machine::StatusBarPresenter statusBar_;
    machine::FrameTools tools_;
    machine::ChartHistory charts_;
    machine::JoystickArming lastJoystickTick_;
    machine::UnstoredTuning unstored_;
    std::unique_ptr<machine::LogFolder> logFolder_;
    std::unique_ptr<machine::CycleFiles> cycleFiles_;
    std::unique_ptr<machine::AxisMotion> motion_;
    // Both read the controller's log on timer threads of their own; they end before the folder.
    std::unique_ptr<machine::ConsoleFeed> consoleFeed_;
    std::unique_ptr<machine::UsbLog> usbLog_;
    // Records on a 1 ms timer thread until "Disable Sync", the next apply or the end of the run.
    // Before the recorder that posts through it from its timer thread.
    link::QueuedCalls* calls_;
    std::unique_ptr<machine::TriggerRecorder> triggers_;
    std::unique_ptr<machine::SyncSettingsControl> sync_;
    // Logs on a 1 ms timer thread into the log folder, so it ends before the folder.
    std::unique_ptr<machine::ZoomLogSession> zoomLog_;
    QPointer<DiagnosticsConsole> console_;
    QPointer<EStopDialog> estopDialog_;

    std::map<int, QAction*> actions_;
    std::map<ViewKind, ViewFactory> factories_;
    QScrollArea* viewArea_ = nullptr; // holds the shown view
    QMenu* fileMenu_ = nullptr;
    ViewKind shown_ = ViewKind::Configuration;
    QPointer<CControllerView> activeView_;
    QPointer<CControllerView> view_;
    QPointer<CControllerView> motionBaselineView_; // the view whose first opening took the baseline
    bool geometryRemembered_ = true;
    bool started_ = false;
    bool connectedOnce_ = false; // a controller has been connected since the frame was made
    // The zoom parameters the zoom motor tuning dialog showed last, handed to its next opening.
    records::ZoomParams zoomParams_{};
    bool shutDown_ = false;
};

} // namespace velmora::app
