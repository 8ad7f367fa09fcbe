/*
 * Connects controller events and user clicks to a presenter, then redraws the panels from the
 * screen that presenter computes. Link, status and temperature handlers pass their input to the
 * presenter first and call Draw last, so the widgets show the updated state. Motion, sync
 * settings, the trigger recorder and the logs are shared objects reached through the frame.
 * Opening the synchronization dialog takes two steps: a button requests it, and the settings
 * handler shows it when a form comes back. The save-to-file choice made there is then used by
 * Apply, by Disable and by later settings replies.
 */
#include "app/views/testing/CVelmoraDlg.h"

#include "app/CMainFrame.h"
#include "app/dialogs/COnScreenJoystickDlg.h"
#include "app/dialogs/CTriggerSourceSelectDlg.h"
#include "app/views/testing/LightsPanel.h"
#include "app/views/testing/MovePanels.h"
#include "app/views/testing/TestingCharts.h"
#include "app/views/testing/TestingPanels.h"
#include "machine/LogFolder.h"
#include "machine/console/UsbLog.h"
#include "machine/polling/PollSteps.h"
#include "machine/testing/AxisMotion.h"
#include "machine/triggers/SyncSettingsControl.h"
#include "machine/triggers/TriggerRecorder.h"

#include <QAction>
#include <QDateTime>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QUrl>
#include <QVBoxLayout>

namespace velmora::app {

// The presenter is built before the body runs, because BuildLayout hands its lights presenter to
// LightsPanel, whose constructor already draws from it.
CVelmoraDlg::CVelmoraDlg(CMainFrame& frame)
    : CControllerView(frame),
      presenter_(frame.CommandPort(), frame.State(), frame.Charts(), frame.EstopWarning()) {
    setObjectName(QStringLiteral("CVelmoraDlg"));
    setWindowTitle(QStringLiteral("Testing"));
    BuildLayout();
    // The view's window menu has no place in a desktop window here: its About entry is the
    // view's context menu (a right-click on the view), besides Help > About.
    auto* about = new QAction(QStringLiteral("&About Velmora..."), this);
    about->setObjectName(QStringLiteral("cmd16"));
    connect(about, &QAction::triggered, &Frame(), &CMainFrame::ShowAbout);
    addAction(about);
    // With this policy Qt builds the context menu from the widget's own action list, so the
    // addAction call above is what puts the entry there.
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void CVelmoraDlg::BuildLayout() {
    charts_ = new TestingCharts(this);
    // The charts give way first: on a 1366-pixel screen the move panels and the machine's
    // indicators show whole beside them; below a readable plot the view scrolls instead.
    charts_->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('0')) * 36);
    moves_ = new MovePanels(Frame().Motion(), this);
    panels_ = new TestingPanels(this);
    lights_ = new LightsPanel(presenter_.Lights(), this);

    logFolder_ = new QLabel(this);
    logFolder_->setObjectName(QStringLiteral("logFolder"));
    logFolder_->setTextFormat(Qt::RichText);
    logFolder_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    logFolder_->setToolTip(QStringLiteral("Cycle counts and logs are written here. Click to open "
                                          "the folder; Tools > Log Folder... changes it."));
    // A QLabel does not open external links by default; it emits linkActivated, and this handler
    // passes the address to the desktop.
    connect(logFolder_, &QLabel::linkActivated, this,
            [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });

    // The path can change while the view is open, so the label is rebuilt from the frame's log
    // object when this signal arrives.
    connect(&Frame(), &CMainFrame::LogFolderChanged, this, &CVelmoraDlg::ShowLogFolder);
    connect(moves_, &MovePanels::FaultIconDoubleClicked, this, [this] { Frame().ClearFaults(); });
    connect(moves_, &MovePanels::MotionMessage, this, [this](const QString& text) {
        QMessageBox::warning(this, QStringLiteral("Velmora"), text);
    });
    connect(panels_, &TestingPanels::EStopDoubleClicked, this, [this] { Frame().ClearFaults(); });
    connect(panels_, &TestingPanels::OnScreenJoystickClicked, this, [this] {
        COnScreenJoystickDlg::OpenOver(Frame(), presenter_.Flags().volumeKnown, this);
    });
    connect(panels_, &TestingPanels::UsbLogDoubleClicked, this, [this] {
        const auto answer =
            QMessageBox::question(this, QStringLiteral("Velmora"), machine::kUsbLogQuestion,
                                  QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::Yes) {
            // Draw asks the frame for the log indicator again, so it has to follow the toggle to
            // show the new state.
            Frame().ToggleUsbLog();
            Draw();
        }
    });
    connect(panels_, &TestingPanels::SyncButtonClicked, this, &CVelmoraDlg::RunSyncButton);
    connect(panels_, &TestingPanels::TriggerCountDoubleClicked, this, [this] {
        const auto answer = QMessageBox::question(
            this, QStringLiteral("Velmora"), QLatin1String(machine::kClearTriggerCountQuestion),
            QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::Yes) {
            // Both the presenter and the sync control are told of the clearing before the redraw.
            presenter_.TriggerCountCleared();
            Frame().Sync().ClearCount();
            Draw();
        }
    });
    connect(panels_, &TestingPanels::ProbeSignalClicked, this, [this](int which, bool checked) {
        presenter_.ProbeSignalClicked(which, checked);
        Draw();
    });
    connect(panels_, &TestingPanels::TripModeSelected, this, [this](int index) {
        presenter_.TripModeSelected(index);
        Draw();
    });

    // Charts, then the moves with the lights, then the machine's indicators.
    auto* middle = new QVBoxLayout;
    middle->addWidget(moves_);
    middle->addWidget(logFolder_);
    middle->addWidget(lights_);
    middle->addStretch(1);

    auto* layout = new QHBoxLayout(this);
    // Stretch factors share the width 6:3:2, so 1100 pixels would give about 600, 300 and 200
    // where minimum widths and spacing allow.
    layout->addWidget(charts_, 6);
    layout->addLayout(middle, 3);
    layout->addWidget(panels_, 2);
}

// Brings the presenter up to date first, then fills the widgets from it and from the frame, and
// runs the base class update last. The move counters are loaded before the move panels show their
// settings.
void CVelmoraDlg::InitialUpdate() {
    presenter_.SetUp();
    // The routed inputs that name the trigger source are the application's, read before this
    // view was made.
    presenter_.OnSyncSettings(Frame().Sync().Settings());
    // The save flag follows the recording: a view shown while one runs can end it.
    saveTriggerData_ = Frame().Triggers().Recording();
    Frame().Motion().LoadCounters();
    charts_->ClearAll();
    moves_->ShowSettings();
    ShowLogFolder();
    Draw();
    CControllerView::InitialUpdate();
}

// The presenter learns of the reload before the base class starts it, and Draw then shows the
// state that both calls leave behind.
void CVelmoraDlg::ReloadFirmwareConfiguration() {
    presenter_.ReloadStarted();
    CControllerView::ReloadFirmwareConfiguration();
    Draw();
}

void CVelmoraDlg::OnLinkUp() {
    presenter_.OnConnected();
    // Status and temperatures are polled separately, each at its own period. OnLinkDown stops the
    // polling again with a single call.
    StartPolling(machine::kTestingStatusPeriod, {machine::ReadStatusStep(Frame().Link())},
                 "status");
    StartPolling(machine::kTestingTemperaturePeriod,
                 {machine::ReadTemperaturesStep(Frame().Link())}, "thermometers");
    Draw();
}

void CVelmoraDlg::OnLinkDown() {
    presenter_.OnDisconnected();
    StopPolling();
    Draw();
}

void CVelmoraDlg::OnStatus(const link::MachineStatus& status) {
    presenter_.OnStatus(status);
    // The plots are redrawn just when the presenter reports new chart content; the rest of the
    // screen is redrawn on each status.
    if (presenter_.ChartsChanged()) {
        charts_->Draw(Frame().Charts());
    }
    // A changed form needs the full settings shown again. Otherwise the counts alone are refreshed
    // and ShowSettings is left out.
    if (Frame().Motion().FormChanged()) {
        moves_->ShowSettings();
    } else {
        moves_->ShowCounts();
    }
    Draw();
}

void CVelmoraDlg::OnTemperatures(const records::TemperatureSensors& sensors) {
    presenter_.OnTemperatures(sensors);
    Draw();
}

// The sync control decides whether this reply answers a dialog request. Without a form the reply
// just updates the presenter; with one, the dialog opens on that form and on the channel inputs
// the control keeps.
void CVelmoraDlg::OnSyncSettings(const records::SyncSettings& settings) {
    machine::SyncSettingsControl& sync = Frame().Sync();
    const auto form = sync.OnSettingsReply(settings, saveTriggerData_);
    presenter_.OnSyncSettings(sync.Settings());
    if (!form) {
        return;
    }
    const records::SyncSettings& kept = sync.Settings();
    CTriggerSourceSelectDlg dialog(*form, {kept.channel1Input, kept.channel2Input},
                                   Frame().Logs().Path(), this);
    // exec runs a nested event loop, so other handlers of this view can run while the dialog is
    // open. Cancelling leaves the kept settings and the save flag as they were.
    if (dialog.exec() == QDialog::Accepted) {
        sync.Accept(dialog.Settings());
        saveTriggerData_ = dialog.SaveToFile();
        presenter_.OnSyncSettings(sync.Settings());
        Draw();
    }
}

void CVelmoraDlg::RunSyncButton(int which) {
    machine::SyncSettingsControl& sync = Frame().Sync();
    bool sent = true;
    switch (which) {
    // This merely asks for the dialog; it is opened later, in OnSyncSettings.
    case 0:
        sent = sync.RequestDialog();
        break;
    case 1: {
        const machine::SyncApplyOutcome outcome =
            sync.Apply(saveTriggerData_, QDateTime::currentDateTime());
        // Any outcome except Failed counts as sent, so the closing message about the controller
        // appears for a real failure alone.
        sent = outcome.send != machine::SyncSend::Failed;
        if (outcome.recordingFile) {
            Frame().StatusBar().ActionDone(
                QStringLiteral("Recording triggers to %1").arg(*outcome.recordingFile));
        } else if (!outcome.recordingError.isEmpty()) {
            Frame().StatusBar().ActionFailed(outcome.recordingError);
        }
        break;
    }
    default: {
        // Read before Disable, which may end the recording. True here and false afterwards means
        // this click ended it, and the message says so.
        const bool recording = Frame().Triggers().Recording();
        sent = sync.Disable(saveTriggerData_);
        if (sent) {
            // Replaces a "Recording triggers to ..." that would otherwise stand.
            Frame().StatusBar().ActionDone(
                recording && !Frame().Triggers().Recording()
                    ? QStringLiteral("Synchronization disabled; trigger recording ended")
                    : QStringLiteral("Synchronization disabled"));
        }
        break;
    }
    }
    if (!sent) {
        Frame().StatusBar().ActionFailed(
            QStringLiteral("The controller did not take the synchronization settings."));
    }
}

// The path is escaped twice over, as a file URL for the link and as plain text for display, so a
// folder named R&D appears as written instead of being parsed as markup. One arg call fills both
// places, so a percent sign in the path is not taken for a placeholder.
void CVelmoraDlg::ShowLogFolder() {
    const QString folder = Frame().Logs().Path();
    logFolder_->setText(
        QStringLiteral("Log folder: <a href=\"%1\">%2</a>")
            .arg(QUrl::fromLocalFile(folder).toString().toHtmlEscaped(), folder.toHtmlEscaped()));
}

std::optional<machine::MoveForm> CVelmoraDlg::ShownMoveForm() const {
    return moves_->Form();
}

// Pushes the whole presenter screen to the panels. The USB log indicator comes from the frame
// instead, which is why it has a call of its own.
void CVelmoraDlg::Draw() {
    const machine::TestingScreen& screen = presenter_.Screen();
    Frame().SetCaption(screen.title);
    panels_->Show(screen, presenter_.EStop());
    panels_->ShowUsbLog(Frame().UsbLogFile().Indicator(), screen.syncEnabled, screen.controlsWhy);
    moves_->ShowAxisRows(screen.axes);
    lights_->Show(screen.connected, screen.controlsWhy);
    // The move panels are told when the enabled state flips, not on each redraw. The remembered
    // value starts as true, so a first screen with motion disabled does reach them, with its
    // reason.
    if (screen.motionEnabled != motionEnabled_) {
        motionEnabled_ = screen.motionEnabled;
        moves_->SetMotionEnabled(screen.motionEnabled, screen.motionWhy);
    }
}

} // namespace velmora::app
