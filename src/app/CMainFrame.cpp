#include "app/CMainFrame.h"

#include "app/CControllerView.h"
#include "app/DesktopTransferWorkflow.h"
#include "app/LinkCommandPort.h"
#include "app/ResultIcon.h"
#include "app/UpgradeFirmwareCommand.h"
#include "app/dialogs/CAboutDlg.h"
#include "app/dialogs/CPasswordDlg.h"
#include "app/dialogs/CUnsafeModeDlg.h"
#include "app/dialogs/CUpgradeProgressBar.h"
#include "app/dialogs/EStopDialog.h"
#include "app/views/configuration/CMachineSetupAndConfigDlg.h"
#include "config/ParameterStore.h"
#include "link/Commands.h"
#include "link/ControllerMessages.h"
#include "link/LinkContext.h"
#include "link/ReplyEvent.h"
#include "machine/access/PasswordCheck.h"
#include "machine/estop/FaultClearing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSettings>

namespace velmora::app {

namespace {

constexpr int kExtraStartHeight = 240;

machine::AccessGate::Checker checkerFor(QByteArray digest) {
    return [digest = std::move(digest)](const QString& typed) {
        return machine::CheckPassword(typed, digest);
    };
}

} // namespace

CMainFrame::CMainFrame(link::LinkContext& link, config::ParameterStore& store)
    : link_(link), store_(store), commands_(std::make_unique<LinkCommandPort>(link, store)),
      model_(std::make_unique<machine::ControllerModel>(*commands_,
                                                         [this] { return resolutions(); })),
      polls_(std::make_unique<machine::PollScheduler>()),
      transfer_(std::make_unique<DesktopTransferWorkflow>(*this)),
      access_(checkerFor(machine::EngineeringPasswordDigest()),
               checkerFor(machine::UnsafeModePasswordDigest())),
      warning_(*this) {
    setObjectName(QStringLiteral("CMainFrame"));
    loadIndicatorPictures();
    setWindowIcon(QIcon(QStringLiteral(":/icons/velmora.svg")));
    buildMenus();
    setViewFactory(ViewKind::Configuration, [](CMainFrame& frame) -> CControllerView* {
        return new CMachineSetupAndConfigDlg(frame);
    });
    ForwardModelToActiveView();
    qApp->installEventFilter(this);
    updateLinkDependentItems();
}

CMainFrame::~CMainFrame() {
    qApp->removeEventFilter(this);
    shutDown();
    // The view ends its polling as it dies, so it must go while the scheduler is still there.
    activeView_ = nullptr;
    delete view_.data();
}

void CMainFrame::start() {
    if (started_) {
        return;
    }
    started_ = true;
    link::StartLink(link_, this);
    link_.device.SetShowErrors(false);
    resize(860, 620 + kExtraStartHeight);
    restoreWindowGeometry();
    shown_ = ViewKind::Tuning; // nothing is shown yet: the switch below must create the view
    switchToView(ViewKind::Configuration);
}

void CMainFrame::shutDown() {
    if (shutDown_ || !started_) {
        return;
    }
    shutDown_ = true;
    saveGeometry();
    activeView_ = nullptr;
    polls_->Pause();
    model_->State().shutDown();
    link::StopLink(link_);
    link_.SetTarget(nullptr);
    warning_.close();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    shutDown();
    QMainWindow::closeEvent(event);
}

void CMainFrame::saveGeometry() {
    QSettings settings;
    settings.setValue(QStringLiteral("MainFrame/geometry"), QMainWindow::saveGeometry());
}

void CMainFrame::restoreWindowGeometry() {
    const QSettings settings;
    const QByteArray geometry = settings.value(QStringLiteral("MainFrame/geometry")).toByteArray();
    if (!geometry.isEmpty()) {
        restoreGeometry(geometry);
    }
}

QAction* CMainFrame::addCommand(QMenu* menu, int id, const QString& text,
                                const QKeySequence& shortcut) {
    auto* item = menu->addAction(text);
    item->setObjectName(QStringLiteral("cmd%1").arg(id));
    if (!shortcut.isEmpty()) {
        item->setShortcut(shortcut);
    }
    actions_[id] = item;
    return item;
}

QAction* CMainFrame::action(int id) const {
    const auto found = actions_.find(id);
    return found == actions_.end() ? nullptr : found->second;
}

void CMainFrame::buildMenus() {
    fileMenu_ = menuBar()->addMenu(QStringLiteral("&File"));
    connect(
        addCommand(fileMenu_, cmd::SaveConfigToPc, QStringLiteral("&Save Configuration to PC")),
        &QAction::triggered, this, [this] { transfer_->saveToPc(); });
    connect(addCommand(fileMenu_, cmd::ReloadFirmwareConfig,
                       QStringLiteral("&Reload Firmware Configuration")),
            &QAction::triggered, this, [this] {
                if (activeView_) {
                    activeView_->reloadFirmwareConfiguration();
                }
            });
    // The upgrade workflow comes with its own dialogs; until then the item stays greyed.
    connect(addCommand(fileMenu_, cmd::UpgradeFirmware, QStringLiteral("&Upgrade Firmware")),
            &QAction::triggered, this, [this] { RunUpgradeFirmware(*this); });

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    connect(addCommand(edit, 57643, QStringLiteral("&Undo"), QKeySequence::Undo),
            &QAction::triggered, this, [this] { editCommand("undo"); });
    connect(addCommand(edit, 57635, QStringLiteral("Cu&t"), QKeySequence::Cut), &QAction::triggered,
            this, [this] { editCommand("cut"); });
    connect(addCommand(edit, 57634, QStringLiteral("&Copy"), QKeySequence::Copy),
            &QAction::triggered, this, [this] { editCommand("copy"); });
    connect(addCommand(edit, 57637, QStringLiteral("&Paste"), QKeySequence::Paste),
            &QAction::triggered, this, [this] { editCommand("paste"); });
    for (int id : {57643, 57635, 57634, 57637}) {
        // The focused field handles its own keys; the menu items serve the mouse.
        action(id)->setShortcutContext(Qt::WidgetShortcut);
    }

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    const std::array<std::tuple<int, const char*, ViewKind>, 3> views = {{
        {cmd::ViewConfiguration, "&Configuration", ViewKind::Configuration},
        {cmd::ViewTuning, "&Tuning", ViewKind::Tuning},
        {cmd::ViewTesting, "&Testing", ViewKind::Testing},
    }};
    for (const auto& [id, text, kind] : views) {
        QAction* item = addCommand(view, id, QLatin1String(text));
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, kind = kind] { switchToView(kind); });
    }

    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    QMenu* indexCount = tools->addMenu(QStringLiteral("Check &Index Count"));
    const std::array<std::pair<int, const char*>, 3> axes = {
        {{cmd::IndexCountX, "&X"}, {cmd::IndexCountY, "&Y"}, {cmd::IndexCountZ, "&Z"}}};
    for (std::size_t axis = 0; axis < axes.size(); ++axis) {
        connect(addCommand(indexCount, axes[axis].first, QLatin1String(axes[axis].second)),
                &QAction::triggered, this, [this, axis] {
                    if (activeView_) {
                        activeView_->setIndexCountAxis(static_cast<int>(axis));
                    }
                    link::CMD_READ_INDEX_COUNT(link_);
                });
    }
    actions_[-1] = indexCount->menuAction();
    connect(addCommand(tools, cmd::CalibrateVolume, QStringLiteral("&Calibrate Volume")),
            &QAction::triggered, this, &CMainFrame::calibrateVolume);
    connect(addCommand(tools, cmd::FindVolume, QStringLiteral("&Find Volume")), &QAction::triggered,
            this, &CMainFrame::findVolume);
    // The console and the light diagnostics are windows of their own, built separately.
    addCommand(tools, cmd::DiagnosticsConsole, QStringLiteral("&Diagnostics Console"))
        ->setCheckable(true);
    connect(addCommand(tools, cmd::ClearAllFault, QStringLiteral("&Clear All Fault")),
            &QAction::triggered, this, [this] { clearFaults(); });
    connect(addCommand(tools, cmd::ResetZbUsb, QStringLiteral("&Reset ZB USB")),
            &QAction::triggered, this, [this] { link::CMD_RESET_ZB_USB(link_); });
    addCommand(tools, cmd::LightDiagnostics, QStringLiteral("&Light Diagnostics"));
    QMenu* lightCycle = tools->addMenu(QStringLiteral("Light C&ycle Test"));
    actions_[-2] = lightCycle->menuAction();
    connect(addCommand(lightCycle, cmd::LightCycleEnable, QStringLiteral("Enable")),
            &QAction::triggered, this, [this] { link::CMD_LIGHT_CYCLE_ON(link_); });
    connect(addCommand(lightCycle, cmd::LightCycleDisable, QStringLiteral("Disable")),
            &QAction::triggered, this, [this] { link::CMD_LIGHT_CYCLE_OFF(link_); });

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    connect(addCommand(help, cmd::About, QStringLiteral("&About Velmora...")), &QAction::triggered,
            this, [this] {
                CAboutDlg about(this);
                about.exec();
            });

    // Accelerators the views handle: the password gates.
    auto* unlock = new QAction(this);
    unlock->setObjectName(QStringLiteral("cmd%1").arg(cmd::EngineeringUnlock));
    unlock->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
    unlock->setShortcutContext(Qt::WindowShortcut);
    connect(unlock, &QAction::triggered, this, [this] {
        if (runEngineeringUnlock() && activeView_) {
            activeView_->engineeringUnlocked();
        }
    });
    addAction(unlock);
    actions_[cmd::EngineeringUnlock] = unlock;
    auto* unsafe = new QAction(this);
    unsafe->setObjectName(QStringLiteral("cmd%1").arg(cmd::UnsafeMode));
    unsafe->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_U));
    connect(unsafe, &QAction::triggered, this, &CMainFrame::runUnsafeMode);
    addAction(unsafe);
    actions_[cmd::UnsafeMode] = unsafe;
}

void CMainFrame::editCommand(const char* slot) {
    if (QWidget* focus = QApplication::focusWidget()) {
        if (qobject_cast<QLineEdit*>(focus) != nullptr ||
            qobject_cast<QPlainTextEdit*>(focus) != nullptr) {
            QMetaObject::invokeMethod(focus, slot);
        }
    }
}

void CMainFrame::updateLinkDependentItems() {
    const bool up = model_->State().linkUp();
    const bool unlocked = access_.engineeringUnlocked();
    for (int id : {cmd::SaveConfigToPc, cmd::ReloadFirmwareConfig, cmd::UpgradeFirmware,
                   cmd::CalibrateVolume, cmd::FindVolume, cmd::ClearAllFault, cmd::ResetZbUsb,
                   cmd::IndexCountX, cmd::IndexCountY, cmd::IndexCountZ, cmd::LightCycleEnable,
                   cmd::LightCycleDisable, -1, -2}) {
        action(id)->setEnabled(up);
    }
    // Not built yet: these never pretend to work.
    for (int id : {cmd::DiagnosticsConsole, cmd::LightDiagnostics}) {
        action(id)->setEnabled(false);
    }
    for (int id : {cmd::LoadConfigFromPc, cmd::SaveConfiguration}) {
        if (QAction* item = action(id)) {
            item->setEnabled(up && unlocked);
        }
    }
    for (const auto& [kind, id] : {std::pair{ViewKind::Configuration, cmd::ViewConfiguration},
                                   std::pair{ViewKind::Tuning, cmd::ViewTuning},
                                   std::pair{ViewKind::Testing, cmd::ViewTesting}}) {
        action(id)->setEnabled(factories_.count(kind) != 0);
        action(id)->setChecked(shown_ == kind && view_ != nullptr);
    }
}

void CMainFrame::setViewFactory(ViewKind kind, ViewFactory factory) {
    factories_[kind] = std::move(factory);
    updateLinkDependentItems();
}

void CMainFrame::switchToView(ViewKind kind) {
    const auto factory = factories_.find(kind);
    if (factory == factories_.end()) {
        updateLinkDependentItems();
        return;
    }
    if (kind == shown_ && view_ != nullptr) {
        updateLinkDependentItems();
        return;
    }
    shown_ = kind;
    QPointer<CControllerView> old = view_;
    if (old) {
        old->hide();
    }
    CControllerView* fresh = factory->second(*this);
    view_ = fresh;
    // takeCentralWidget keeps the old view alive until the new one is in place.
    if (old) {
        takeCentralWidget();
    }
    setCentralWidget(fresh);
    fresh->show();
    fresh->initialUpdate();
    delete old.data();
    updateLinkDependentItems();
}

bool CMainFrame::runEngineeringUnlock() {
    if (access_.engineeringUnlocked()) {
        return false;
    }
    const QString typed = CPasswordDlg::ask(this);
    if (!access_.submitEngineeringPassword(typed)) {
        return false;
    }
    QAction* load = new QAction(QStringLiteral("Load Configuration from PC"), this);
    load->setObjectName(QStringLiteral("cmd%1").arg(cmd::LoadConfigFromPc));
    connect(load, &QAction::triggered, this, [this] { transfer_->loadFromPc(); });
    QAction* save = new QAction(QStringLiteral("Save Configuration"), this);
    save->setObjectName(QStringLiteral("cmd%1").arg(cmd::SaveConfiguration));
    connect(save, &QAction::triggered, this, [this] { transfer_->saveConfiguration(); });
    // Positions 1 and 3 of the File menu, counted after each insertion.
    const QList<QAction*> items = fileMenu_->actions();
    fileMenu_->insertAction(items.value(1), load);
    fileMenu_->insertAction(fileMenu_->actions().value(3), save);
    actions_[cmd::LoadConfigFromPc] = load;
    actions_[cmd::SaveConfiguration] = save;
    updateLinkDependentItems();
    return true;
}

void CMainFrame::runUnsafeMode() {
    const QString typed = CPasswordDlg::ask(this);
    if (!access_.acceptsUnsafeModePassword(typed)) {
        return;
    }
    CUnsafeModeDlg dialog(*commands_, store_, this);
    dialog.exec();
}

machine::EStopBytes CMainFrame::lastEStopBytes() const {
    if (!model_->State().hasStatus()) {
        return {};
    }
    const link::MachineStatus& status = model_->State().lastStatus();
    return {status.pendantEStop, status.chassisEStop, status.softwareEStop, status.estopAux};
}

bool CMainFrame::clearFaults() {
    return machine::ClearFaults(lastEStopBytes(), warning_, *commands_);
}

machine::CommandPort& CMainFrame::commandPort() const {
    return *commands_;
}

EStopDialog* CMainFrame::estopDialog() const {
    return estopDialog_.data();
}

void CMainFrame::sendReloadConfig() {
    link::CMD_RELOAD_CONFIG(link_);
}

machine::Resolutions CMainFrame::resolutions() const {
    machine::Resolutions out{};
    const config::AxisDefineSet& define = store_.working.define;
    for (std::size_t axis = 0; axis < out.size(); ++axis) {
        out[axis] = {define[axis].uiLinearResolution, define[axis].uiRotaryResolution};
    }
    return out;
}

void CMainFrame::calibrateVolume() {
    const auto answer = QMessageBox::warning(
        this, windowTitle(),
        QStringLiteral("The machine will drive down when calibrating. Please remove any objects "
                       "from the stage before continuing.\n"),
        QMessageBox::Ok | QMessageBox::Cancel);
    if (answer == QMessageBox::Ok) {
        model_->State().calibrateVolume();
    }
}

void CMainFrame::findVolume() {
    if (!model_->State().findVolumeNeedsQuestion()) {
        model_->State().findVolume();
        return;
    }
    const auto answer = QMessageBox::warning(
        this, windowTitle(),
        QStringLiteral("No calibration currently exists for the machine. Please remove any "
                       "objects from the stage before continuing.\n"),
        QMessageBox::Ok | QMessageBox::Cancel);
    model_->State().findVolumeAnswered(answer == QMessageBox::Ok);
}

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

void CMainFrame::ForwardModelToActiveView() {
    using machine::ControllerModel;
    ControllerModel* model = model_.get();
    // The frame's own handling comes first, then the active view's.
    connect(model, &ControllerModel::Connected, this, [this] {
        updateLinkDependentItems();
        emit linkStateChanged(true);
        CUpgradeProgressBar::ControllerReconnected();
        if (activeView_) {
            activeView_->OnLinkUp();
        }
    });
    connect(model, &ControllerModel::Disconnected, this, [this] {
        updateLinkDependentItems();
        emit linkStateChanged(false);
        if (activeView_) {
            activeView_->OnLinkDown();
        }
    });
    connect(model, &ControllerModel::StatusReceived, this, [this](const link::MachineStatus& s) {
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
    // The Volume Data dialog belongs to the tuning tools; until it exists the data is kept for
    // the views and nothing is opened.
    connect(model, &ControllerModel::VolumeReceived, this,
            [this](const records::VolumeData& volume, bool /*openDialog*/) {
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
                if (activeView_) {
                    activeView_->OnIndexCounts(counts);
                }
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

void CMainFrame::createWindow() {
    estopDialog_ = new EStopDialog(this);
    connect(estopDialog_, &EStopDialog::clearFaultsRequested, this,
            [this] { link::CMD_CLEAR_FAULTS(link_); });
}

void CMainFrame::setWindowText(const QString& text) {
    if (estopDialog_) {
        estopDialog_->setText(text);
    }
}

void CMainFrame::showWindow() {
    if (estopDialog_) {
        estopDialog_->show();
        estopDialog_->raise();
    }
}

void CMainFrame::destroyWindow() {
    delete estopDialog_.data();
}

} // namespace velmora::app
