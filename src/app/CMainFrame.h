#pragma once

#include "app/CControllerView.h"
#include "machine/ControllerState.h"
#include "machine/access/AccessGate.h"
#include "machine/estop/EStopIndicators.h"
#include "machine/estop/EStopWarning.h"
#include "machine/model/ControllerModel.h"
#include "machine/polling/PollScheduler.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>

class QAction;
class QMenu;

namespace velmora::link {
class LinkContext;
}
namespace velmora::config {
class ParameterStore;
}

namespace velmora::app {

class EStopDialog;
class LinkCommandPort;
class DesktopTransferWorkflow;

enum class ViewKind { Configuration, Tuning, Testing };

// Menu command ids of the frame's menu, used as object names of the actions so tests and the
// screenshot walk find them.
namespace cmd {
inline constexpr int SaveConfigToPc = 3960;
inline constexpr int LoadConfigFromPc = 3959;
inline constexpr int SaveConfiguration = 1105;
inline constexpr int ReloadFirmwareConfig = 1172;
inline constexpr int UpgradeFirmware = 1052;
inline constexpr int ViewConfiguration = 3304;
inline constexpr int ViewTuning = 3305;
inline constexpr int ViewTesting = 3307;
inline constexpr int IndexCountX = 1011;
inline constexpr int IndexCountY = 1029;
inline constexpr int IndexCountZ = 1044;
inline constexpr int CalibrateVolume = 1064;
inline constexpr int FindVolume = 1066;
inline constexpr int DiagnosticsConsole = 3426;
inline constexpr int ClearAllFault = 3629;
inline constexpr int ResetZbUsb = 3631;
inline constexpr int LightDiagnostics = 3471;
inline constexpr int LightCycleEnable = 3468;
inline constexpr int LightCycleDisable = 3469;
inline constexpr int About = 57664;
inline constexpr int EngineeringUnlock = 3306;
inline constexpr int UnsafeMode = 32774;
} // namespace cmd

// The main window: menu, view switching, the application-wide controller state and the first
// handling of every controller message before the active view sees it.
class CMainFrame : public QMainWindow, private machine::EStopWarningWindow {
    Q_OBJECT
public:
    using ViewFactory = std::function<CControllerView*(CMainFrame&)>;

    CMainFrame(link::LinkContext& link, config::ParameterStore& store);
    ~CMainFrame() override;

    // Starts the link and shows the first view (the Configuration view).
    void start();
    // Ends cycles, returns the probe to "Ignore" and stops the link; idempotent.
    void shutDown();

    // Later views plug in here; a view kind without a factory keeps its menu item disabled.
    void setViewFactory(ViewKind kind, ViewFactory factory);
    void switchToView(ViewKind kind);
    ViewKind shownView() const { return shown_; }
    CControllerView* activeView() const { return activeView_; }
    void setActiveView(CControllerView* view) { activeView_ = view; }

    link::LinkContext& link() const { return link_; }
    config::ParameterStore& store() const { return store_; }
    // What views and dialogs send through.
    machine::CommandPort& commandPort() const;
    machine::ControllerState& state() { return model_->State(); }
    // Typed controller data for views and dialogs; every controller message goes through it.
    machine::ControllerModel& Model() const { return *model_; }
    // The views' periodic exchanges, off the UI thread.
    machine::PollScheduler& Polls() const { return *polls_; }
    machine::AccessGate& access() { return access_; }
    machine::EStopWarning& estopWarning() { return warning_; }
    EStopDialog* estopDialog() const;
    DesktopTransferWorkflow& transfer() const { return *transfer_; }

    QAction* action(int id) const;
    QMenu* fileMenu() const { return fileMenu_; }

    // Ctrl+Alt+P as every view runs it: true when this call unlocked.
    bool runEngineeringUnlock();
    // Ctrl+Alt+U: the password, then the Unsafe Mode dialog.
    void runUnsafeMode();
    // Tools > Clear All Fault and the fault icons: refused while an e-stop is activated.
    bool clearFaults();
    void sendReloadConfig();
    // The machine's e-stop bytes from the last status (all 0 before one arrived).
    machine::EStopBytes lastEStopBytes() const;
    machine::Resolutions resolutions() const;

    // The window title with the machine state, as the views set it.
    void setCaption(const QString& text) { setWindowTitle(text); }

signals:
    void linkStateChanged(bool up);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    QAction* addCommand(QMenu* menu, int id, const QString& text,
                        const QKeySequence& shortcut = {});
    void updateLinkDependentItems();
    void ForwardModelToActiveView();
    void calibrateVolume();
    void findVolume();
    void editCommand(const char* slot);
    void saveGeometry();
    void restoreWindowGeometry();

    // EStopWarningWindow
    void createWindow() override;
    void setWindowText(const QString& text) override;
    void showWindow() override;
    void destroyWindow() override;

    link::LinkContext& link_;
    config::ParameterStore& store_;
    std::unique_ptr<LinkCommandPort> commands_;
    std::unique_ptr<machine::ControllerModel> model_;
    // Declared after the model: its steps post to the model, so it must end first.
    std::unique_ptr<machine::PollScheduler> polls_;
    std::unique_ptr<DesktopTransferWorkflow> transfer_;
    machine::AccessGate access_;
    machine::EStopWarning warning_;
    QPointer<EStopDialog> estopDialog_;

    std::map<int, QAction*> actions_;
    std::map<ViewKind, ViewFactory> factories_;
    QMenu* fileMenu_ = nullptr;
    ViewKind shown_ = ViewKind::Configuration;
    QPointer<CControllerView> activeView_;
    QPointer<CControllerView> view_;
    bool started_ = false;
    bool shutDown_ = false;
};

} // namespace velmora::app
