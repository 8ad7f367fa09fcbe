/*
 * Builds the main window and links the controller, the shown view and the tools behind the menus.
 * Replies arrive as events in event(), the model decodes them, and the handlers connected to its
 * signals update the status bar, the unstored-tuning record, the frame's own parts and then the
 * active view. SwitchToView replaces the view. UpdateLinkDependentItems recomputes the menu state
 * after a change of link, unlock, view or console. Start opens the link and shows the first view;
 * ShutDown stops the log and record readers before the link, and runs once, from the close event
 * or the destructor.
 */
#include "app/CMainFrame.h"

#include "app/CControllerView.h"
#include "app/DesktopTransferWorkflow.h"
#include "app/FrameStatusBar.h"
#include "app/ResultIcon.h"
#include "app/UnstoredTuningQuestion.h"
#include "app/UpgradeFirmwareCommand.h"
#include "app/VideoInputs.h"
#include "app/console/DiagnosticsConsole.h"
#include "app/dialogs/CAboutDlg.h"
#include "app/dialogs/CCheckIndexCountDlg.h"
#include "app/dialogs/CLightDiagnosticsDlg.h"
#include "app/dialogs/CMotionSettingsDlg.h"
#include "app/dialogs/CPasswordDlg.h"
#include "app/dialogs/CPositionLimitDlg.h"
#include "app/dialogs/CUnsafeModeDlg.h"
#include "app/dialogs/CUpgradeProgressBar.h"
#include "app/dialogs/EStopDialog.h"
#include "app/platen/CPlatenTuningDlg.h"
#include "app/views/configuration/CMachineSetupAndConfigDlg.h"
#include "app/views/testing/CVelmoraDlg.h"
#include "app/views/tuning/CTuningDlg.h"
#include "app/zoom/CZoomDataReconstructDlg.h"
#include "app/zoom/CZoomTuningDlg.h"
#include "config/ParameterStore.h"
#include "link/ControllerMessages.h"
#include "link/LinkContext.h"
#include "link/ReplyEvent.h"
#include "link/ThreadHandOff.h"
#include "machine/ControlTips.h"
#include "machine/LinkCommandPort.h"
#include "machine/LogFolder.h"
#include "machine/WindowPlacement.h"
#include "machine/access/PasswordCheck.h"
#include "machine/console/ConsoleFeed.h"
#include "machine/console/UsbLog.h"
#include "machine/motiongrid/MotionSettingsTransfer.h"
#include "machine/testing/AxisMotion.h"
#include "machine/testing/CycleFiles.h"
#include "machine/triggers/SyncSettingsControl.h"
#include "machine/triggers/TriggerRecorder.h"
#include "machine/volume/IndexCountPlot.h"
#include "machine/volume/VolumeDataText.h"
#include "machine/zoomlog/ZoomLogSession.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QToolBar>

namespace velmora::app {

namespace {

// Added to the base height in Start: 620 + 240 gives a start height of 860.
constexpr int kExtraStartHeight = 240;
// Room for the Configuration view and the Simulator panel side by side when no screen is known;
// otherwise the first run takes most of the screen (FirstRunGeometry).
constexpr int kStartWidth = 1180;

// The digest is taken by value and moved into the returned function, so the checker owns its bytes
// and can outlive the caller's copy. The constructor makes two of these, one for each password.
machine::AccessGate::Checker CheckerFor(QByteArray digest) {
    return [digest = std::move(digest)](const QString& typed) {
        return machine::CheckPassword(typed, digest);
    };
}

} // namespace

// Members are initialised in the order the class declares them, whatever the order of this list.
// Several take references to earlier ones: the model, the tools, the motion and the sync control
// need commands_, and the logs and cycle files need logFolder_. Moving a declaration in the class
// can therefore hand out a reference to something not yet built.
CMainFrame::CMainFrame(link::LinkContext& link, config::ParameterStore& store,
                       const QString& settingsPath)
    : link_(link), store_(store),
      commands_(std::make_unique<machine::LinkCommandPort>(link, store)),
      model_(
          std::make_unique<machine::ControllerModel>(*commands_, [this] { return Resolutions(); })),
      polls_(std::make_unique<machine::PollScheduler>()),
      transfer_(std::make_unique<DesktopTransferWorkflow>(*this)),
      access_(CheckerFor(machine::EngineeringPasswordDigest()),
              CheckerFor(machine::UnsafeModePasswordDigest())),
      warning_(*this), tools_(*commands_, statusBar_),
      logFolder_(std::make_unique<machine::LogFolder>(settingsPath)),
      cycleFiles_(std::make_unique<machine::CycleFiles>(*logFolder_)),
      motion_(std::make_unique<machine::AxisMotion>(*commands_, model_->State(), *cycleFiles_)),
      consoleFeed_(std::make_unique<machine::ConsoleFeed>(machine::ReadLogPieces(link))),
      usbLog_(std::make_unique<machine::UsbLog>(*logFolder_, machine::ReadLogPieces(link))),
      calls_(new link::QueuedCalls(this)),
      triggers_(std::make_unique<machine::TriggerRecorder>(
          machine::ReadTriggerRecordsFrom(link),
          // Told on the recorder's timer thread: the status bar is the UI thread's.
          [this](const QString& message) {
              // The lambda copies the message, because the reference it came by may be gone when
              // the UI thread gets round to the call.
              calls_->Post([this, message] { statusBar_.ActionFailed(message); });
          })),
      sync_(std::make_unique<machine::SyncSettingsControl>(*commands_, *triggers_, *logFolder_)),
      zoomLog_(std::make_unique<machine::ZoomLogSession>(
          *logFolder_,
          // Told on the logger's timer thread as well: the status bar is the UI thread's.
          [this](const QString& text, bool failed) {
              // Text and flag are copied for the same reason as above: the posted call runs after
              // this callback has returned.
              calls_->Post([this, text, failed] {
                  failed ? statusBar_.ActionFailed(text) : statusBar_.ActionDone(text);
              });
          })) {
    transfer_->SetSettingsPath(settingsPath);
    // Every test move, cycle and stop says in the status bar what became of it.
    motion_->SetReporter([this](const QString& text, bool failed) {
        // No hand-over through calls_ here, unlike the two timer-thread callbacks above: the
        // reporter writes to the status bar directly, so it must be called on the UI thread.
        failed ? statusBar_.ActionFailed(text) : statusBar_.ActionDone(text);
    });
    setObjectName(QStringLiteral("CMainFrame"));
    LoadIndicatorPictures();
    setWindowIcon(QIcon(QStringLiteral(":/icons/velmora.svg")));
    // A view never shrinks below the size its layout needs, so no field ever lies over another;
    // a window smaller than that (a small screen) scrolls the view instead.
    viewArea_ = new QScrollArea(this);
    viewArea_->setObjectName(QStringLiteral("viewArea"));
    viewArea_->setWidgetResizable(true);
    viewArea_->setFrameShape(QFrame::NoFrame);
    setCentralWidget(viewArea_);
    // The menus come before the view factories, because SetViewFactory refreshes the menu items
    // and uses most of them without a null check.
    BuildMenus();
    BuildSafetyToolBar();
    // Qt calls the slots of a signal in the order they were connected. The status bar connects
    // first, the unstored-tuning record next and ForwardModelToActiveView last, so a view that
    // handles a new connection finds the first two already up to date. Keep this order.
    BuildStatusBar();
    FollowUnstoredTuning();
    SetViewFactory(ViewKind::Configuration, [](CMainFrame& frame) -> CControllerView* {
        return new CMachineSetupAndConfigDlg(frame);
    });
    SetViewFactory(ViewKind::Testing,
                   [](CMainFrame& frame) -> CControllerView* { return new CVelmoraDlg(frame); });
    SetViewFactory(ViewKind::Tuning,
                   [](CMainFrame& frame) -> CControllerView* { return new CTuningDlg(frame); });
    ForwardModelToActiveView();
    // On the application the filter sees the events of every widget in the UI thread, dialogs
    // included, which is why eventFilter checks the window itself.
    qApp->installEventFilter(this);
    UpdateLinkDependentItems();
}

// Removes the filter first, so that events sent during the teardown no longer enter a frame that
// is being taken apart. ShutDown does nothing here if the close event has already run it or if
// Start was never called.
CMainFrame::~CMainFrame() {
    qApp->removeEventFilter(this);
    ShutDown();
    // The view ends its polling as it dies, so it must go while the scheduler is still there.
    activeView_ = nullptr;
    // Left to the base class, the view would be deleted as a child widget after the frame's
    // members, and its destructor would then call a scheduler that no longer exists. Deleting an
    // empty pointer is harmless.
    delete view_.data();
}

// Runs once; later calls return at the top. The link is started before the first view is made, so
// a view that finds the link already up in InitialUpdate queues its own OnLinkUp, and one that
// does not hears of it through the model's signal.
void CMainFrame::Start() {
    if (started_) {
        return;
    }
    started_ = true;
    link::StartLink(link_, this);
    link_.device.SetShowErrors(false);
    // This size stays when there is neither a saved geometry nor a usable first-run one;
    // RestoreWindowGeometry replaces it otherwise.
    resize(kStartWidth, 620 + kExtraStartHeight);
    RestoreWindowGeometry();
    // With view_ still empty, SwitchToView also skips the question about unstored tuning, although
    // shown_ names the Tuning view.
    shown_ = ViewKind::Tuning; // nothing is shown yet: the switch below must create the view
    SwitchToView(ViewKind::Configuration);
}

// The order matters. The view is cut off from the model's signals first and polling pauses, then
// the readers of log pieces and trigger records stop while the link they read from is still there.
// After that the link stops, and the frame is withdrawn as its target. The shutDown_ flag is set
// before any of this, so a second call, from the destructor after a close, returns at once.
void CMainFrame::ShutDown() {
    if (shutDown_ || !started_) {
        return;
    }
    shutDown_ = true;
    if (geometryRemembered_) {
        saveGeometry();
    }
    // The signal handlers test this pointer before they forward anything, so a reply that still
    // arrives during the shutdown reaches no view.
    activeView_ = nullptr;
    polls_->Pause();
    consoleFeed_->Stop();
    usbLog_->Close();
    triggers_->Stop();
    zoomLog_->Stop();
    // The console window holds a reference to the feed, so it goes here, while the feed object
    // still exists.
    delete console_.data();
    model_->State().ShutDown();
    link::StopLink(link_);
    link_.SetTarget(nullptr);
    warning_.Close();
}

// File > Exit and the window's close button both end up here. If the user backs out of the
// question about unstored tuning, the event is ignored and nothing has been stopped yet, so the
// program carries on as before. Once ShutDown has run, the question is not asked again.
void CMainFrame::closeEvent(QCloseEvent* event) {
    if (started_ && !shutDown_ && !SettleUnstoredTuning(*this, machine::Leaving::Quit)) {
        event->ignore();
        return;
    }
    ShutDown();
    QMainWindow::closeEvent(event);
}

// Hides the base class function of the same name, which returns the geometry as bytes, so the call
// below must name QMainWindow. The key must match the one in RestoreWindowGeometry.
void CMainFrame::saveGeometry() {
    QSettings settings;
    settings.setValue(QStringLiteral("MainFrame/geometry"), QMainWindow::saveGeometry());
}

// A saved geometry wins. Without one, the first-run rectangle for the primary screen is used, and
// if that is empty the size set in Start stays. Whichever applies, the result goes through
// FitToScreen, because the screens may have changed since it was saved.
void CMainFrame::RestoreWindowGeometry() {
    const QSettings settings;
    const QByteArray geometry = settings.value(QStringLiteral("MainFrame/geometry")).toByteArray();
    if (!geometry.isEmpty()) {
        restoreGeometry(geometry);
    } else if (const QScreen* screen = QGuiApplication::primaryScreen(); screen != nullptr) {
        if (const QRect first = machine::FirstRunGeometry(screen->availableGeometry());
            !first.isEmpty()) {
            setGeometry(first);
        }
    }
    FitToScreen();
}

// Moves or shrinks the window so that it lies on a screen together with its title bar and borders.
// Works on the inner rectangle, since setGeometry takes that one, and passes the frame's thickness
// separately.
void CMainFrame::FitToScreen() {
    if ((windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0) {
        return; // the window system places those itself
    }
    // A geometry saved on another screen may be off every screen now: then the primary one.
    const QScreen* target = QGuiApplication::screenAt(geometry().center());
    if (target == nullptr) {
        target = QGuiApplication::primaryScreen();
    }
    if (target == nullptr) {
        return;
    }
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    // The thickness of the window frame on each side: left, top, right, bottom. With an outer
    // rectangle at (100, 100) of 1196 x 900 and an inner one at (108, 130) of 1180 x 860, this
    // gives 8, 30, 8 and 10. QRect's right() and bottom() lie one less than position plus size,
    // but the difference cancels that out.
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    const QRect fitted = machine::FitWindowToScreen(inner, target->availableGeometry(), frame);
    if (fitted != inner) {
        setGeometry(fitted);
    }
}

// The bar widget only draws; the fields live in statusBar_, which calls the listener with them.
// The listener keeps a plain pointer to the bar, which is valid as long as the window keeps this
// status bar.
void CMainFrame::BuildStatusBar() {
    auto* bar = new FrameStatusBar(this);
    setStatusBar(bar);
    statusBar_.SetListener([bar](const machine::StatusBarFields& fields) { bar->Show(fields); });
    connect(model_.get(), &machine::ControllerModel::Connected, this,
            [this] { statusBar_.LinkUp(); });
    connect(model_.get(), &machine::ControllerModel::Disconnected, this,
            [this] { statusBar_.LinkDown(); });
    connect(model_.get(), &machine::ControllerModel::StatusReceived, this,
            [this](const link::MachineStatus& status) { statusBar_.Status(status); });
}

// Keeps unstored_ in step with the controller's flash from two sides: the events of the command
// port, and each new connection, when the values just read show what the controller really holds.
// Either can leave a notice, which is shown as a failure so that it stands out.
void CMainFrame::FollowUnstoredTuning() {
    commands_->SetFlashListener([this](machine::FlashEvent event) {
        if (event == machine::FlashEvent::Stored) {
            // Any event other than Stored is taken as a reload, so a new kind of FlashEvent would
            // need its own branch here.
            unstored_.Stored();
        } else {
            unstored_.Reloaded();
        }
        if (const QString notice = unstored_.TakeNotice(); !notice.isEmpty()) {
            statusBar_.ActionFailed(notice);
        }
    });
    // Before the views hear of the connection: the controller state has read the blocks again
    // by then, and the Tuning view shows the outcome.
    connect(model_.get(), &machine::ControllerModel::Connected, this, [this] {
        unstored_.Reconnected(store_.read.tuning, store_.read.define);
        if (const QString notice = unstored_.TakeNotice(); !notice.isEmpty()) {
            statusBar_.ActionFailed(notice);
        }
    });
}

void CMainFrame::BuildSafetyToolBar() {
    // Above every view, never hidden or moved away: a stop is always one click or Esc away.
    QToolBar* bar = addToolBar(QStringLiteral("Safety"));
    bar->setObjectName(QStringLiteral("safetyToolBar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    // The window's context menu offers this action for showing and hiding the bar; disabled, it
    // cannot be used to hide the stop button.
    bar->toggleViewAction()->setEnabled(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto* stop = new QAction(QIcon(QStringLiteral(":/icons/stop.svg")),
                             QStringLiteral("Stop All Axes"), this);
    stop->setObjectName(QStringLiteral("cmd%1").arg(cmd::kStopAllAxes));
    // Qt tries shortcuts before it delivers the key press, so Esc triggers this action even though
    // eventFilter swallows Escape key presses in this window.
    stop->setShortcut(QKeySequence(Qt::Key_Escape));
    stop->setShortcutContext(Qt::WindowShortcut);
    stop->setToolTip(QStringLiteral("Stop All Axes (Esc): ends every cycle and stops X, Y and Z"));
    connect(stop, &QAction::triggered, this, &CMainFrame::StopAllAxes);
    bar->addAction(stop);
    actions_[cmd::kStopAllAxes] = stop;
}

// Says nothing itself: the outcome reaches the status bar through the reporter set on motion_ in
// the constructor.
void CMainFrame::StopAllAxes() {
    motion_->StopAllAxes();
}

// Creates the item, names it "cmd" plus its number and enters it in actions_, where
// UpdateLinkDependentItems finds it. The number must be unique: a second item with the same one
// would take over the entry, and the first would no longer be enabled or greyed.
QAction* CMainFrame::AddCommand(QMenu* menu, int id, const QString& text,
                                const QKeySequence& shortcut) {
    auto* item = menu->addAction(text);
    item->setObjectName(QStringLiteral("cmd%1").arg(id));
    if (!shortcut.isEmpty()) {
        item->setShortcut(shortcut);
    }
    actions_[id] = item;
    return item;
}

// Returns null for a number without an item. That is a normal case for the two File items that
// exist only after the engineering unlock, so callers must test for it there.
QAction* CMainFrame::Action(int id) const {
    const auto found = actions_.find(id);
    return found == actions_.end() ? nullptr : found->second;
}

// The items start out enabled; UpdateLinkDependentItems sets their real state afterwards. It
// expects every number it handles to be entered here, apart from the two items added by the
// unlock. An item that needs the controller must also be put in its list there, or it stays usable
// without a link.
void CMainFrame::BuildMenus() {
    fileMenu_ = menuBar()->addMenu(QStringLiteral("&File"));
    fileMenu_->setToolTipsVisible(true);
    connect(
        AddCommand(fileMenu_, cmd::kSaveConfigToPc, QStringLiteral("&Save Configuration to PC")),
        &QAction::triggered, this, [this] { transfer_->SaveToPc(); });
    connect(AddCommand(fileMenu_, cmd::kReloadFirmwareConfig,
                       QStringLiteral("&Reload Firmware Configuration")),
            &QAction::triggered, this, [this] {
                if (activeView_) {
                    activeView_->ReloadFirmwareConfiguration();
                }
            });
    // The upgrade workflow comes with its own dialogs; until then the item stays greyed.
    connect(AddCommand(fileMenu_, cmd::kUpgradeFirmware, QStringLiteral("&Upgrade Firmware")),
            &QAction::triggered, this, [this] { RunUpgradeFirmware(*this); });

    // Exit is not in the controller tool's own menu; a desktop program offers it. It closes the
    // window as its close button does.
    fileMenu_->addSeparator();
    // Goes through closeEvent, so leaving this way also asks about unstored tuning.
    connect(AddCommand(fileMenu_, cmd::kExit, QStringLiteral("E&xit"),
                       QKeySequence(Qt::CTRL | Qt::Key_Q)),
            &QAction::triggered, this, &QWidget::close);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    connect(AddCommand(edit, 57643, QStringLiteral("&Undo"), QKeySequence::Undo),
            &QAction::triggered, this, [this] { EditCommand("undo"); });
    connect(AddCommand(edit, 57635, QStringLiteral("Cu&t"), QKeySequence::Cut), &QAction::triggered,
            this, [this] { EditCommand("cut"); });
    connect(AddCommand(edit, 57634, QStringLiteral("&Copy"), QKeySequence::Copy),
            &QAction::triggered, this, [this] { EditCommand("copy"); });
    connect(AddCommand(edit, 57637, QStringLiteral("&Paste"), QKeySequence::Paste),
            &QAction::triggered, this, [this] { EditCommand("paste"); });
    for (int id : {57643, 57635, 57634, 57637}) {
        // The focused field handles its own keys; the menu items serve the mouse.
        Action(id)->setShortcutContext(Qt::WidgetShortcut);
    }

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    view->setToolTipsVisible(true);
    const std::array<std::tuple<int, const char*, ViewKind>, 3> views = {{
        {cmd::kViewConfiguration, "&Configuration", ViewKind::Configuration},
        {cmd::kViewTuning, "&Tuning", ViewKind::Tuning},
        {cmd::kViewTesting, "&Testing", ViewKind::Testing},
    }};
    for (const auto& [id, text, kind] : views) {
        QAction* item = AddCommand(view, id, QLatin1String(text));
        // A click toggles a checkable item by itself, so choosing the view already shown would
        // clear its mark. SwitchToView refreshes the marks on every path, early returns included,
        // and puts it back.
        item->setCheckable(true);
        // The structured binding is copied into a new variable for the capture, since C++17 does
        // not allow capturing the binding itself.
        connect(item, &QAction::triggered, this, [this, kind = kind] { SwitchToView(kind); });
    }

    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    tools->setToolTipsVisible(true);
    QMenu* indexCount = tools->addMenu(QStringLiteral("Check &Index Count"));
    indexCount->setToolTipsVisible(true);
    const std::array<std::pair<int, const char*>, 3> axes = {
        {{cmd::kIndexCountX, "&X"}, {cmd::kIndexCountY, "&Y"}, {cmd::kIndexCountZ, "&Z"}}};
    // The loop index is the axis number: 0 for X, 1 for Y, 2 for Z. The request carries no axis,
    // so the choice is kept in the view until the reply comes. Choosing Z stores 2, and the
    // handler of IndexCountsReceived then plots the counts at index 2.
    for (std::size_t axis = 0; axis < axes.size(); ++axis) {
        connect(AddCommand(indexCount, axes[axis].first, QLatin1String(axes[axis].second)),
                &QAction::triggered, this, [this, axis] {
                    if (activeView_) {
                        activeView_->SetIndexCountAxis(static_cast<int>(axis));
                    }
                    commands_->RequestIndexCounts();
                });
    }
    // Submenus have no command number. Their menu actions are entered under -1 and, further down,
    // -2, so that they can be greyed along with their items.
    actions_[-1] = indexCount->menuAction();
    connect(AddCommand(tools, cmd::kCalibrateVolume, QStringLiteral("&Calibrate Volume")),
            &QAction::triggered, this, &CMainFrame::CalibrateVolume);
    connect(AddCommand(tools, cmd::kFindVolume, QStringLiteral("&Find Volume")),
            &QAction::triggered, this, &CMainFrame::FindVolume);
    QAction* console =
        AddCommand(tools, cmd::kDiagnosticsConsole, QStringLiteral("&Diagnostics Console"));
    // The mark is set again from console_ after each toggle, so it also clears when the console is
    // closed from its own window.
    console->setCheckable(true);
    connect(console, &QAction::triggered, this, &CMainFrame::ToggleDiagnosticsConsole);
    connect(AddCommand(tools, cmd::kLogFolder, QStringLiteral("Log &Folder...")),
            &QAction::triggered, this, &CMainFrame::ChooseLogFolder);
    // A zoom log is read back without the controller: the item is never greyed.
    connect(AddCommand(tools, cmd::kZoomLogReconstruction,
                       QStringLiteral("&Zoom Log Reconstruction...")),
            &QAction::triggered, this,
            [this] { CZoomDataReconstructDlg::OpenReconstruction(this, logFolder_->Path()); });
    connect(AddCommand(tools, cmd::kClearAllFault, QStringLiteral("&Clear All Fault")),
            &QAction::triggered, this, [this] { ClearFaults(); });
    connect(AddCommand(tools, cmd::kResetZbUsb, QStringLiteral("&Reset ZB USB")),
            &QAction::triggered, this, [this] { tools_.ResetZbUsb(); });
    connect(AddCommand(tools, cmd::kLightDiagnostics, QStringLiteral("&Light Diagnostics")),
            &QAction::triggered, this, [this] {
                CLightDiagnosticsDlg::OpenOver(this, [this] {
                    return machine::RunLightDiagnostics(*commands_, VideoInputNames());
                });
            });
    // The zoom motor and platen tuning dialogs, modal over the frame; while one is open the
    // frame hands it every status (and the zoom parameter replies), and a lost link closes it.
    connect(AddCommand(tools, cmd::kZoomMotorTuning, QStringLiteral("&Zoom Motor Tuning...")),
            &QAction::triggered, this, [this] {
                // The dialog lives on the stack while exec() runs its own event loop, in which
                // controller replies still reach the frame. The connections name the dialog as
                // receiver, so Qt drops them when it is destroyed at the end of this handler.
                CZoomTuningDlg dialog(
                    *commands_, [this] { return access_.EngineeringUnlocked(); },
                    [this] {
                        if (RunEngineeringUnlock() && activeView_) {
                            activeView_->EngineeringUnlocked();
                        }
                    },
                    *zoomLog_, *logFolder_, this);
                connect(model_.get(), &machine::ControllerModel::StatusReceived, &dialog,
                        &CZoomTuningDlg::OnStatus);
                connect(model_.get(), &machine::ControllerModel::ZoomParamsReceived, &dialog,
                        &CZoomTuningDlg::OnZoomParams);
                connect(model_.get(), &machine::ControllerModel::Disconnected, &dialog,
                        &QDialog::reject);
                // The parameters are put in before the dialog runs and taken back after it,
                // however it was closed, so the next opening starts with what this one ended with.
                dialog.SetParams(zoomParams_);
                dialog.exec();
                zoomParams_ = dialog.Params();
            });
    connect(AddCommand(tools, cmd::kPlatenTuning, QStringLiteral("&Platen Tuning...")),
            &QAction::triggered, this, [this] {
                // Same lifetime as the zoom dialog above, but nothing is carried over to the next
                // opening. The clock passed in gives seconds since 1970 as an unsigned 32-bit
                // number, which lasts until 2106.
                CPlatenTuningDlg dialog(
                    *commands_, [this] { return access_.EngineeringUnlocked(); },
                    [] { return static_cast<std::uint32_t>(QDateTime::currentSecsSinceEpoch()); },
                    this);
                connect(model_.get(), &machine::ControllerModel::StatusReceived, &dialog,
                        &CPlatenTuningDlg::OnStatus);
                connect(model_.get(), &machine::ControllerModel::Disconnected, &dialog,
                        &QDialog::reject);
                dialog.exec();
            });
    QMenu* lightCycle = tools->addMenu(QStringLiteral("Light C&ycle Test"));
    lightCycle->setToolTipsVisible(true);
    actions_[-2] = lightCycle->menuAction();
    connect(AddCommand(lightCycle, cmd::kLightCycleEnable, QStringLiteral("Enable")),
            &QAction::triggered, this, [this] { tools_.LightCycle(true); });
    connect(AddCommand(lightCycle, cmd::kLightCycleDisable, QStringLiteral("Disable")),
            &QAction::triggered, this, [this] { tools_.LightCycle(false); });

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    connect(AddCommand(help, cmd::kAbout, QStringLiteral("&About Velmora...")), &QAction::triggered,
            this, &CMainFrame::ShowAbout);

    // Accelerators the views handle: the password gates.
    auto* unlock = new QAction(this);
    unlock->setObjectName(QStringLiteral("cmd%1").arg(cmd::kEngineeringUnlock));
    unlock->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
    unlock->setShortcutContext(Qt::WindowShortcut);
    connect(unlock, &QAction::triggered, this, [this] {
        // RunEngineeringUnlock returns true only for the call that grants the unlock, so pressing
        // the keys again does not tell the view a second time.
        if (RunEngineeringUnlock() && activeView_) {
            activeView_->EngineeringUnlocked();
        }
    });
    // This action is in no menu. Its shortcut works only once the action belongs to a widget, so
    // it is added to the window; the same holds for the next one.
    addAction(unlock);
    actions_[cmd::kEngineeringUnlock] = unlock;
    auto* unsafe = new QAction(this);
    unsafe->setObjectName(QStringLiteral("cmd%1").arg(cmd::kUnsafeMode));
    unsafe->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_U));
    connect(unsafe, &QAction::triggered, this, &CMainFrame::RunUnsafeMode);
    addAction(unsafe);
    actions_[cmd::kUnsafeMode] = unsafe;
}

// Calls the slot by its name, as line edits and plain text edits share these names but no base
// class that declares them. A misspelt name would compile and fail only at run time. With any
// other widget in focus the command does nothing.
void CMainFrame::EditCommand(const char* slot) {
    if (QWidget* focus = QApplication::focusWidget()) {
        if (qobject_cast<QLineEdit*>(focus) != nullptr ||
            qobject_cast<QPlainTextEdit*>(focus) != nullptr) {
            QMetaObject::invokeMethod(focus, slot);
        }
    }
}

// Works out every state afresh from the link, the unlock, the console and the shown view, so it
// can be called at any time and any number of times. Call it after changing one of these. The flag
// connectedOnce_ is the exception: once set it stays set, which keeps saving possible after the
// link is lost.
void CMainFrame::UpdateLinkDependentItems() {
    const bool up = model_->State().LinkUp();
    connectedOnce_ = connectedOnce_ || up;
    const bool unlocked = access_.EngineeringUnlocked();
    // Each greyed item says why in its tooltip.
    const auto enable = [up, unlocked](QAction* item, machine::Needs needs) {
        // An empty reason means the item is usable, so the enabled state and the tooltip cannot
        // disagree.
        const QString why = machine::GreyedReason(needs, up, unlocked);
        item->setEnabled(why.isEmpty());
        item->setToolTip(why);
    };
    // The last-read configuration can be saved after the controller is gone.
    const QString saveWhy =
        machine::GreyedReason(machine::Needs::ConnectedOnce, connectedOnce_, unlocked);
    // Not done through the lambda, because that one judges by the present link, while this item
    // goes by whether there has ever been one.
    Action(cmd::kSaveConfigToPc)->setEnabled(saveWhy.isEmpty());
    Action(cmd::kSaveConfigToPc)->setToolTip(saveWhy);
    for (int id :
         {cmd::kReloadFirmwareConfig, cmd::kUpgradeFirmware, cmd::kCalibrateVolume,
          cmd::kFindVolume, cmd::kClearAllFault, cmd::kResetZbUsb, cmd::kIndexCountX,
          cmd::kIndexCountY, cmd::kIndexCountZ, cmd::kLightCycleEnable, cmd::kLightCycleDisable,
          cmd::kLightDiagnostics, cmd::kZoomMotorTuning, cmd::kPlatenTuning, -1, -2}) {
        enable(Action(id), machine::Needs::Controller);
    }
    Action(cmd::kDiagnosticsConsole)->setChecked(console_ != nullptr);
    for (int id : {cmd::kLoadConfigFromPc, cmd::kSaveConfiguration}) {
        // Both items are missing until the engineering unlock has added them to the File menu.
        if (QAction* item = Action(id)) {
            enable(item, machine::Needs::Unlock);
        }
    }
    for (const auto& [kind, id] : {std::pair{ViewKind::Configuration, cmd::kViewConfiguration},
                                   std::pair{ViewKind::Tuning, cmd::kViewTuning},
                                   std::pair{ViewKind::Testing, cmd::kViewTesting}}) {
        if (factories_.count(kind) != 0) {
            Action(id)->setEnabled(true);
            Action(id)->setToolTip({});
        } else {
            enable(Action(id), machine::Needs::LaterVersion);
        }
        Action(id)->setChecked(shown_ == kind && view_ != nullptr);
    }
}

void CMainFrame::SetViewFactory(ViewKind kind, ViewFactory factory) {
    factories_[kind] = std::move(factory);
    UpdateLinkDependentItems();
}

// Asks first and changes afterwards: until the question about unstored tuning is settled, shown_
// and the old view are untouched, so a refusal leaves everything as it was. Then the new view is
// created, put in place and made active before the old one is deleted. While both exist, their
// poll sets are kept apart by the view's address.
void CMainFrame::SwitchToView(ViewKind kind) {
    const auto factory = factories_.find(kind);
    if (factory == factories_.end()) {
        UpdateLinkDependentItems();
        return;
    }
    if (kind == shown_ && view_ != nullptr) {
        UpdateLinkDependentItems();
        return;
    }
    if (shown_ == ViewKind::Tuning && view_ != nullptr &&
        !SettleUnstoredTuning(*this, machine::Leaving::TuningView)) {
        UpdateLinkDependentItems(); // the view's menu item shows the view still shown
        return;
    }
    shown_ = kind;
    // A guarded pointer, so the delete at the end does nothing if there was no view before or if
    // it has gone in the meantime.
    QPointer<CControllerView> old = view_;
    if (old) {
        old->hide();
    }
    CControllerView* fresh = factory->second(*this);
    view_ = fresh;
    // takeWidget keeps the old view alive until the new one is in place.
    viewArea_->takeWidget();
    viewArea_->setWidget(fresh);
    fresh->show();
    // Makes the new view the active one. This has to come before the old view is deleted, or
    // replies would still be aimed at the old one.
    fresh->InitialUpdate();
    delete old.data();
    UpdateLinkDependentItems();
}

// Returns true only when this call granted the unlock. False can mean refused or already unlocked,
// so a caller that wants the standing state must ask access_. The early return also keeps the two
// File items from being added twice.
bool CMainFrame::RunEngineeringUnlock() {
    if (access_.EngineeringUnlocked()) {
        return false;
    }
    if (!AccessAnswered(access_.AnswerEngineering(CPasswordDlg::Ask(this)))) {
        return false;
    }
    QAction* load = new QAction(QStringLiteral("Load Configuration from PC"), this);
    load->setObjectName(QStringLiteral("cmd%1").arg(cmd::kLoadConfigFromPc));
    connect(load, &QAction::triggered, this, [this] { transfer_->LoadFromPc(); });
    QAction* save = new QAction(QStringLiteral("Save Configuration"), this);
    save->setObjectName(QStringLiteral("cmd%1").arg(cmd::kSaveConfiguration));
    connect(save, &QAction::triggered, this, [this] { transfer_->SaveConfiguration(); });
    // Positions 1 and 3 of the File menu, counted after each insertion.
    const QList<QAction*> items = fileMenu_->actions();
    // The menu starts with Save to PC, Reload, Upgrade. Inserting before index 1 gives Save to PC,
    // Load, Reload, Upgrade. Index 3 of that new list is Upgrade, so the second item goes in
    // before it and itself ends up at 3. Adding an item at the top of the File menu would shift
    // both.
    fileMenu_->insertAction(items.value(1), load);
    fileMenu_->insertAction(fileMenu_->actions().value(3), save);
    actions_[cmd::kLoadConfigFromPc] = load;
    actions_[cmd::kSaveConfiguration] = save;
    UpdateLinkDependentItems();
    return true;
}

// Shows the answer's text, if it has one, as a success or a failure and passes on whether access
// was granted. An answer without text leaves the status bar as it is.
bool CMainFrame::AccessAnswered(const machine::AccessGate::Answer& answer) {
    if (!answer.text.isEmpty()) {
        answer.granted ? statusBar_.ActionDone(answer.text) : statusBar_.ActionFailed(answer.text);
    }
    return answer.granted;
}

// Asks for the password every time, as no earlier grant is looked at here; access lasts for this
// one dialog.
void CMainFrame::RunUnsafeMode() {
    if (!AccessAnswered(access_.AnswerUnsafeMode(CPasswordDlg::Ask(this)))) {
        return;
    }
    CUnsafeModeDlg dialog(*commands_, store_, this);
    dialog.exec();
}

// Before the first status has come in there is nothing to report, and default bytes are returned.
// The four values are filled in by position, so their order must follow the members of EStopBytes.
machine::EStopBytes CMainFrame::LastEStopBytes() const {
    if (!model_->State().HasStatus()) {
        return {};
    }
    const link::MachineStatus& status = model_->State().LastStatus();
    return {status.pendantEStop, status.chassisEStop, status.softwareEStop, status.estopAux};
}

bool CMainFrame::ClearFaults() {
    return tools_.ClearAllFaults(LastEStopBytes(), warning_);
}

machine::CommandPort& CMainFrame::CommandPort() const {
    return *commands_;
}

EStopDialog* CMainFrame::EstopDialog() const {
    return estopDialog_.data();
}

void CMainFrame::SendReloadConfig() {
    tools_.ReloadFirmwareConfiguration();
}

// Taken from the working set, not from the values last read from the controller. The model gets
// this as a function and not as a copy, so a changed resolution counts from the next time it asks.
machine::Resolutions CMainFrame::Resolutions() const {
    machine::Resolutions out{};
    const config::AxisDefineSet& define = store_.working.define;
    for (std::size_t axis = 0; axis < out.size(); ++axis) {
        out[axis] = {define[axis].uiLinearResolution, define[axis].uiRotaryResolution};
    }
    return out;
}

void CMainFrame::CalibrateVolume() {
    const auto answer = QMessageBox::warning(this, windowTitle(),
                                             machine::ControllerState::CalibrateVolumeQuestion(),
                                             QMessageBox::Ok | QMessageBox::Cancel);
    if (answer == QMessageBox::Ok) {
        tools_.VolumeRoutineStarted(QStringLiteral("Calibrate Volume"),
                                    model_->State().CalibrateVolume(), false);
    }
}

void CMainFrame::FindVolume() {
    const auto answer =
        QMessageBox::warning(this, windowTitle(), model_->State().FindVolumeQuestion(),
                             QMessageBox::Ok | QMessageBox::Cancel);
    const bool ok = answer == QMessageBox::Ok;
    // The controller state hears the answer either way, Cancel included; only the report below
    // depends on OK.
    const bool sent = model_->State().FindVolumeAnswered(ok);
    // Cancel sends nothing and leaves nothing to report.
    if (ok) {
        tools_.VolumeRoutineStarted(QStringLiteral("Find Volume"), sent, true);
    }
}

// A null message means an ordinary window event, which goes to the base class. A controller reply
// is dealt with completely before this returns, so handlers must copy whatever they want to keep.
bool CMainFrame::event(QEvent* event) {
    const link::ReplyEvent* message = link::ReceiveControllerMessage(event);
    if (message == nullptr) {
        return QMainWindow::event(event);
    }
    // The model decodes and publishes; the frame and the active view hear it through its
    // signals (ForwardModelToActiveView). The copy dies with the event.
    model_->HandleReply(*message);
    return true;
}

// Connected once for the life of the frame. The handlers look up the active view when a signal
// arrives, so switching views needs no reconnecting, and with no view the data is dropped after
// the frame's own part.
void CMainFrame::ForwardModelToActiveView() {
    using machine::ControllerModel;
    ControllerModel* model = model_.get();
    // The frame's own handling comes first, then the active view's.
    connect(model, &ControllerModel::Connected, this, [this] {
        // The counterpart of the Close in the Disconnected handler: the USB log pauses while the
        // link is down.
        usbLog_->Resume();
        UpdateLinkDependentItems();
        emit LinkStateChanged(true);
        CUpgradeProgressBar::ControllerReconnected();
        if (activeView_) {
            activeView_->OnLinkUp();
        }
    });
    connect(model, &ControllerModel::Disconnected, this, [this] {
        // Motion and both logs learn of the loss before the view does, so a view that looks at
        // them in OnLinkDown sees them already settled.
        motion_->LinkLost();
        usbLog_->Close();
        zoomLog_->LinkLost();
        UpdateLinkDependentItems();
        emit LinkStateChanged(false);
        if (activeView_) {
            activeView_->OnLinkDown();
        }
    });
    connect(model, &ControllerModel::StatusReceived, this, [this](const link::MachineStatus& s) {
        // The cycle advances before the view sees the same status, so what the view then shows
        // already includes this step.
        RunCycleStep(s);
        zoomLog_->OnZoomState(s.zoomState);
        if (activeView_) {
            activeView_->OnStatus(s);
        }
    });
    connect(model, &ControllerModel::LeadCalibrationReceived, this,
            [this](const records::LeadCalibration& leads) {
                if (activeView_) {
                    activeView_->OnLeadCalibration(leads);
                }
            });
    // The two measurement dialogs open over the frame whichever view is shown; open() returns at
    // once, so no reply is handled inside another's handling.
    connect(model, &ControllerModel::VolumeReceived, this,
            [this](const records::VolumeData& volume, bool openDialog) {
                if (openDialog) {
                    CPositionLimitDlg::OpenOver(
                        this, machine::FormatVolumeData(volume, model_->State().LeadCal()));
                }
                if (activeView_) {
                    activeView_->OnVolume(volume);
                }
            });
    connect(model, &ControllerModel::TemperaturesReceived, this,
            [this](const records::TemperatureSensors& sensors) {
                if (activeView_) {
                    activeView_->OnTemperatures(sensors);
                }
            });
    connect(model, &ControllerModel::AxisFeedbackReceived, this,
            [this](const machine::AxisFeedback& feedback) {
                if (activeView_) {
                    activeView_->OnAxisFeedback(feedback);
                }
            });
    connect(model, &ControllerModel::SyncSettingsReceived, this,
            [this](const records::SyncSettings& settings) {
                if (activeView_) {
                    activeView_->OnSyncSettings(settings);
                }
            });
    connect(model, &ControllerModel::IndexCountsReceived, this,
            [this](const machine::IndexCounts& counts) {
                // The axis the view chose in the Tools menu; a view created since starts at X.
                const std::size_t axis =
                    activeView_ ? static_cast<std::size_t>(activeView_->IndexCountAxis()) : 0;
                CCheckIndexCountDlg::OpenOver(this,
                                              machine::PlotIndexCounts(axis, counts.at(axis)));
            });
    connect(model, &ControllerModel::ZoomParamsReceived, this,
            [this](const records::ZoomParams& params) {
                if (activeView_) {
                    activeView_->OnZoomParams(params);
                }
            });
    connect(model, &ControllerModel::LightModulesReceived, this,
            [this](const machine::LightModules& modules) {
                if (activeView_) {
                    activeView_->OnLightModules(modules);
                }
            });
    connect(model, &ControllerModel::VersionsReceived, this,
            [this](const records::VersionRecord& versions) {
                if (activeView_) {
                    activeView_->OnVersions(versions);
                }
            });
    connect(model, &ControllerModel::PlatenIdentityReceived, this,
            [this](bool present, const machine::OptionalPlatenRecord& identity) {
                if (activeView_) {
                    activeView_->OnPlatenIdentity(present, identity);
                }
            });
}

// Runs on every status, which makes the controller's status messages the clock of a test cycle:
// without them no step is taken. With no active view, or one without a move panel, the step gets
// no form. Failures of the cycle files and the USB log are collected here as well.
void CMainFrame::RunCycleStep(const link::MachineStatus& status) {
    motion_->CycleStep(status, store_.read.define,
                       activeView_ ? activeView_->ShownMoveForm() : std::nullopt);
    if (const QString failure = cycleFiles_->TakeFailure(); !failure.isEmpty()) {
        statusBar_.ActionFailed(failure);
    }
    // The USB log writes on its timer thread; a failure waits there until a status comes by.
    if (const QString failure = usbLog_->TakeFailure(); !failure.isEmpty()) {
        statusBar_.ActionFailed(failure);
    }
}

// Serves the menu item and the console's own close request, and decides by whether a console
// exists.
void CMainFrame::ToggleDiagnosticsConsole() {
    if (console_) {
        consoleFeed_->SetWanted(false);
        // The window may be asking from its own close event: it goes once that has returned.
        DiagnosticsConsole* closing = console_.data();
        // Cleared before the window is actually gone, so the menu mark below is right at once and
        // another toggle in the meantime opens a new console instead of closing this one twice.
        console_ = nullptr;
        closing->hide();
        closing->deleteLater();
    } else {
        consoleFeed_->SetWanted(true);
        console_ = new DiagnosticsConsole(*consoleFeed_, *logFolder_, this);
        connect(console_, &DiagnosticsConsole::CloseRequested, this,
                &CMainFrame::ToggleDiagnosticsConsole);
        connect(console_, &DiagnosticsConsole::Saved, this, [this](const QString& path) {
            statusBar_.ActionDone(
                QStringLiteral("Console text saved to %1").arg(QDir::toNativeSeparators(path)));
        });
        console_->show();
    }
    UpdateLinkDependentItems();
}

DiagnosticsConsole* CMainFrame::Console() const {
    return console_.data();
}

// A failure to switch is read straight away, so the user sees it in place of the success text and
// not at the next status.
void CMainFrame::ToggleUsbLog() {
    usbLog_->Toggle();
    if (const QString failure = usbLog_->TakeFailure(); !failure.isEmpty()) {
        statusBar_.ActionFailed(failure);
    } else {
        statusBar_.ActionDone(usbLog_->SwitchedText());
    }
}

void CMainFrame::ShowAbout() {
    CAboutDlg about(this);
    about.exec();
}

// The baseline is taken at the first opening within a view and kept for later openings in that
// same view. Opening the dialog twice in one view compares both times against the first baseline;
// after a switch of views a new one is taken. With no view it is taken every time.
void CMainFrame::OpenMotionSettings(int axis) {
    const bool takeBaseline = view_.isNull() || motionBaselineView_.data() != view_.data();
    motionBaselineView_ = view_;
    const machine::MotionSettingsOpening opened =
        machine::OpenMotionSettings(store_, *commands_, takeBaseline);
    const auto unlock = [this] {
        if (RunEngineeringUnlock() && activeView_) {
            activeView_->EngineeringUnlocked();
        }
        // Returns the standing state and not the result of the call above, which is also false
        // when the unlock was granted earlier.
        return access_.EngineeringUnlocked();
    };
    CMotionSettingsDlg dialog(machine::MotionSettingsForm(axis, opened.baseline, opened.current,
                                                          access_.EngineeringUnlocked()),
                              unlock, this);
    // Nothing is sent or stored unless the dialog was accepted.
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const auto applied = machine::ApplyMotionSettings(dialog.Form(), store_, *commands_);
    // An empty result and an empty failure text both mean there is nothing to tell the user.
    const QString failure = applied ? machine::ApplyFailureText(*applied) : QString();
    if (!failure.isEmpty()) {
        QMessageBox::warning(this, machine::MotionSettingsForm::Caption(), failure);
    }
}

void CMainFrame::ChooseLogFolder() {
    const QString folder =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Log Folder"), logFolder_->Path());
    // The folder dialog returns an empty string when it is cancelled.
    if (folder.isEmpty()) {
        return;
    }
    QString error;
    // If the folder is refused, the user gets the reason, and neither the status line nor
    // LogFolderChanged follows.
    if (!logFolder_->SetPath(folder, &error)) {
        QMessageBox::warning(this, QStringLiteral("Log Folder"), error);
        return;
    }
    statusBar_.ActionDone(QStringLiteral("Log folder: %1").arg(QDir::toNativeSeparators(folder)));
    emit LogFolderChanged();
}

// Sees the key presses of the whole application but swallows only those for widgets in this
// window. Objects that are no widgets give a null cast and pass through. Buttons are let through
// so they can handle the keys themselves. Text fields are not, so a field in a view never emits
// returnPressed for Enter and must act on another signal, such as editingFinished on loss of
// focus.
bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    // Enter and Escape never close or cancel a view; dialogs keep their own handling.
    if (event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (widget != nullptr && widget->window() == this &&
            (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) &&
            qobject_cast<QAbstractButton*>(widget) == nullptr) {
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// This and the next three functions manage the emergency stop dialog for warning_, which was given
// this frame at construction. The dialog's own button leads back to tools_, which then carries out
// the clearing that the warning had held up.
void CMainFrame::CreateWindow() {
    estopDialog_ = new EStopDialog(this);
    connect(estopDialog_, &EStopDialog::ClearFaultsRequested, this,
            [this] { tools_.ClearFaultsConfirmed(); });
}

void CMainFrame::SetWindowText(const QString& text) {
    // The pointer empties itself when the dialog is deleted, so text or show requests that come
    // after that do nothing.
    if (estopDialog_) {
        estopDialog_->SetText(text);
    }
}

void CMainFrame::ShowWindow() {
    if (estopDialog_) {
        estopDialog_->show();
        // The dialog may already be open behind another window, where show() alone would not bring
        // it forward.
        estopDialog_->raise();
    }
}

void CMainFrame::DestroyWindow() {
    delete estopDialog_.data();
}

} // namespace velmora::app
