#include "app/ScreenshotWalk.h"

#include "app/CMainFrame.h"
#include "app/DesktopTransferWorkflow.h"
#include "app/ResultIcon.h"
#include "app/charts/Chart.h"
#include "app/console/DiagnosticsConsole.h"
#include "app/dialogs/CAboutDlg.h"
#include "app/dialogs/CCheckIndexCountDlg.h"
#include "app/dialogs/CLightDiagnosticsDlg.h"
#include "app/dialogs/COnScreenJoystickDlg.h"
#include "app/dialogs/CPasswordDlg.h"
#include "app/dialogs/CPositionLimitDlg.h"
#include "app/dialogs/CTriggerSourceSelectDlg.h"
#include "app/dialogs/CUpgradeProgressBar.h"
#include "app/dialogs/EStopDialog.h"
#include "app/platen/CPlatenTuningDlg.h"
#include "app/views/tuning/AutoTuneDialog.h"
#include "app/views/tuning/CTuningDlg.h"
#include "app/views/tuning/TuningPlotPanel.h"
#include "app/zoom/CZoomDataReconstructDlg.h"
#include "app/zoom/CZoomSettingsDlg.h"
#include "app/zoom/CZoomTuningDlg.h"
#include "config/ConfigXml.h"
#include "config/ParameterStore.h"
#include "fileio/WholeFile.h"
#include "firmware/UpgradeMessages.h"
#include "link/CPH2DeviceFileInfo.h"
#include "link/records/ZoomParams.h"
#include "machine/LogFolder.h"
#include "machine/zoomlog/ZoomLogSession.h"
#include "machine/zoomlog/ZoomLogger.h"
#include "sim/ControlCommands.h"
#include "sim/FactoryConfiguration.h"
#include "sim/SimBackend.h"
#include "sim/SimulatedMachine.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <qcustomplot.h>

namespace velmora::app {

namespace {

constexpr int kMachineUpMs = 8000;
constexpr int kSettleMs = 400;
// Finding the volume drives each axis end to end at its find velocity (20 mm/s on the
// simulated machine).
constexpr int kFindVolumeMs = 60000;

bool WaitUntil(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

void Settle(int ms = kSettleMs) {
    WaitUntil([] { return false; }, ms);
}

template <class Dialog> Dialog* ShownDialog(CMainFrame& frame) {
    for (Dialog* dialog : frame.findChildren<Dialog*>()) {
        if (dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

bool MachineIdle(CMainFrame& frame) {
    return frame.State().LinkUp() && frame.windowTitle().endsWith(QLatin1String(": Idle"));
}

QPalette DarkPalette() {
    QPalette p;
    const QColor window(0x2b, 0x2d, 0x31);
    const QColor base(0x1e, 0x1f, 0x22);
    const QColor text(0xe8, 0xea, 0xed);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Highlight, QColor(0x42, 0x85, 0xf4));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x8a, 0xb4, 0xf8));
    const QColor disabled(0x80, 0x86, 0x8b);
    p.setColor(QPalette::Disabled, QPalette::Text, disabled);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
    p.setColor(QPalette::Disabled, QPalette::Base, window);
    return p;
}

} // namespace

ScreenshotWalk::ScreenshotWalk(CMainFrame& frame, std::shared_ptr<sim::SimulatedMachine> machine,
                               QString folder)
    : frame_(frame), machine_(std::move(machine)), folder_(std::move(folder)) {}

bool ScreenshotWalk::Save(const QString& name, const QPixmap& picture) {
    const QString path = QDir(folder_).filePath(name + QStringLiteral(".png"));
    // Encoded first, then written in one step: a full disk never leaves half a picture.
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG") ||
        !fileio::WriteWholeFile(path, png)) {
        ok_ = false;
        return false;
    }
    return true;
}

// Offscreen windows have no decorations; the pictures show each window's title the way a
// desktop would, since the title carries the machine state.
static QPixmap WithTitle(QWidget& window) {
    const QPixmap body = window.grab();
    const qreal ratio = body.devicePixelRatio();
    const QSizeF size = body.deviceIndependentSize();
    const int bar = window.fontMetrics().height() + 12;
    QPixmap picture(body.width(), body.height() + qRound(bar * ratio));
    picture.setDevicePixelRatio(ratio);
    picture.fill(window.palette().color(QPalette::Window));
    QPainter painter(&picture);
    const int width = qRound(size.width());
    painter.fillRect(QRect(0, 0, width, bar), window.palette().color(QPalette::Dark));
    painter.setPen(window.palette().color(QPalette::BrightText));
    QFont font = window.font();
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(10, 0, width - 20, bar), Qt::AlignVCenter | Qt::AlignLeft,
                     window.windowTitle());
    painter.drawPixmap(0, bar, body);
    painter.setPen(window.palette().color(QPalette::Shadow));
    painter.drawRect(QRect(0, 0, width - 1, qRound(size.height()) + bar - 1));
    return picture;
}

QPixmap ScreenshotWalk::Composite() const {
    QPixmap picture = WithTitle(frame_);
    QPainter painter(&picture);
    // A dialog opened over another one is drawn over it.
    const auto depth = [](const QWidget* window) {
        int windows = 0;
        for (const QWidget* w = window->parentWidget(); w != nullptr; w = w->parentWidget()) {
            windows += w->isWindow() ? 1 : 0;
        }
        return windows;
    };
    QList<QWidget*> dialogs;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top != &frame_ && top->isVisible() && qobject_cast<QDialog*>(top) != nullptr) {
            dialogs << top;
        }
    }
    std::stable_sort(dialogs.begin(), dialogs.end(),
                     [&depth](QWidget* a, QWidget* b) { return depth(a) < depth(b); });
    for (QWidget* top : dialogs) {
        const QPixmap dialog = WithTitle(*top);
        const QSize area = picture.deviceIndependentSize().toSize();
        const QSize size = dialog.deviceIndependentSize().toSize();
        const QPoint at((area.width() - size.width()) / 2, (area.height() - size.height()) / 3);
        painter.fillRect(QRect(at + QPoint(6, 6), size), QColor(0, 0, 0, 70));
        painter.drawPixmap(at, dialog);
    }
    return picture;
}

bool ScreenshotWalk::Shoot(const QString& name) {
    return Save(name, Composite());
}

bool ScreenshotWalk::ShootModal(const QString& name, const std::function<void()>& open) {
    QTimer::singleShot(kSettleMs, &frame_, [this, name] {
        Shoot(name);
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialog->reject();
        }
    });
    open();
    return ok_;
}

// The progress dialog as an upgrade leaves it when the controller refuses a chunk: the bar where
// the download stopped and the reason under "Upgrade Failed".
void ScreenshotWalk::ShootFailedUpgrade() {
    firmware::PackageComponent light;
    light.name = QStringLiteral("Light (Coax)");
    light.allow = true;
    light.result = firmware::ComparisonResult::Upgrade;
    CUpgradeProgressBar dialog(
        {light}, [] { return nullptr; }, {}, &frame_);
    dialog.show();
    firmware::UpgradeComponentEvent component(QStringLiteral("Light (Coax) 0x00924301"),
                                              QStringLiteral("Light (Coax)"));
    QCoreApplication::sendEvent(&dialog, &component);
    firmware::UpgradeFailure refused(firmware::UpgradeFailureKind::ChunkRefused);
    refused.component = QStringLiteral("Light (Coax) 0x00924301");
    refused.chunk = 118;
    refused.chunks = 282;
    refused.status = 7;
    QCoreApplication::postEvent(
        &dialog, new firmware::UpgradeProgressEvent(41, firmware::UpgradeState::Failed, refused));
    Settle();
    Shoot(QStringLiteral("upgrade-failed"));
    dialog.OkButton()->click();
}

// The Testing view idle, with the on-screen joystick, in a dark palette, during a grouped cycle
// of all three axes, with an axis fault and with the pendant e-stop pressed.
void ScreenshotWalk::ShootTestingView() {
    const QSize size = frame_.size();
    frame_.resize(1880, 1000); // the view at its natural size, beside the Simulator panel
    frame_.SwitchToView(ViewKind::Testing);
    WaitUntil([this] { return frame_.windowTitle().contains(QLatin1String("Machine Idle")); },
              kMachineUpMs);
    Settle(2500); // the charts fill with a few seconds of samples
    Shoot(QStringLiteral("testing-idle"));

    const auto click = [this](const char* name) {
        if (auto* button = frame_.findChild<QAbstractButton*>(QLatin1String(name))) {
            button->click();
        }
    };
    ShootJoystick(click);
    // Targets around where the axes stand, typed as a user would.
    const std::array<std::pair<const char*, const char*>, 6> targets = {{{"edit1005", "100"},
                                                                         {"edit1006", "150"},
                                                                         {"edit1023", "40"},
                                                                         {"edit1024", "100"},
                                                                         {"edit1038", "20"},
                                                                         {"edit1039", "75"}}};
    for (const auto& [field, text] : targets) {
        if (auto* edit = frame_.findChild<QLineEdit*>(QLatin1String(field))) {
            edit->setText(QLatin1String(text));
        }
    }
    for (const char* enable : {"check1197", "check1198", "check1199", "check1058"}) {
        click(enable);
    }
    click("button1617"); // Cycle 1-2
    Settle(4000);
    Shoot(QStringLiteral("testing-cycle"));
    const QPalette light = QApplication::palette();
    QApplication::setPalette(DarkPalette());
    Settle();
    Shoot(QStringLiteral("testing-dark"));
    QApplication::setPalette(light);
    click("button1618"); // Stop

    machine_->WithController([](sim::Controller& c) { c.FaultAxis(1, sim::AxisFault::Following); });
    Settle(1000);
    Shoot(QStringLiteral("testing-axis-fault"));
    frame_.ClearFaults();

    machine_->WithController([](sim::Controller& c) { c.PressEStop(sim::EStopCircuit::Pendant); });
    Settle(1000);
    Shoot(QStringLiteral("testing-estop"));
    machine_->WithController(
        [](sim::Controller& c) { c.ReleaseEStop(sim::EStopCircuit::Pendant); });
    WaitUntil([this] { return frame_.EstopDialog() && frame_.EstopDialog()->isVisible(); },
              kMachineUpMs);
    if (EStopDialog* warning = frame_.EstopDialog()) {
        warning->accept();
    }
    frame_.SwitchToView(ViewKind::Configuration);
    frame_.resize(size);
}

// The Testing and Tuning views on a laptop's 1366x768 screen and a desktop's 1920x1080, in a
// window as large as such a screen leaves it (less a title bar and a desktop panel), with the
// Simulator panel closed, as on a real machine: every move control and a Stop must show.
void ScreenshotWalk::ShootScreenSizes() {
    constexpr int kDesktopChrome = 64;
    const QSize size = frame_.size();
    auto* panel = frame_.findChild<QDockWidget*>();
    const bool panelShown = panel != nullptr && panel->isVisible();
    if (panel != nullptr) {
        panel->hide();
    }
    const std::array<std::pair<QSize, const char*>, 2> screens = {
        {{QSize(1366, 768 - kDesktopChrome), "1366x768"},
         {QSize(1920, 1080 - kDesktopChrome), "1920x1080"}}};
    const std::array<std::pair<ViewKind, const char*>, 2> views = {
        {{ViewKind::Testing, "testing"}, {ViewKind::Tuning, "tuning"}}};
    for (const auto& [window, screen] : screens) {
        frame_.resize(window);
        for (const auto& [view, name] : views) {
            frame_.SwitchToView(view);
            WaitUntil(
                [this] { return frame_.windowTitle().contains(QLatin1String("Machine Idle")); },
                kMachineUpMs);
            Settle(1500);
            Shoot(QStringLiteral("%1-%2").arg(QLatin1String(name), QLatin1String(screen)));
        }
    }
    frame_.SwitchToView(ViewKind::Configuration);
    if (panelShown) {
        panel->show();
    }
    frame_.resize(size);
}

// The Tuning view on the Y axis after a move with the factory gains (its step-response figures
// beside the plot), in a dark palette, with three runs in its run table, after a move with a
// much higher Kvp (unlocked walks only: Apply needs the engineering password; then the mark of
// the unstored Apply and the question before leaving the view), with the cursor readout on the
// frozen plot, the range
// dialog of a series axis, and with an axis fault.
void ScreenshotWalk::ShootTuningView() {
    const QSize size = frame_.size();
    frame_.resize(1500, 900);
    frame_.SwitchToView(ViewKind::Tuning);
    auto* view = qobject_cast<CTuningDlg*>(frame_.ActiveView());
    if (view == nullptr) {
        return;
    }
    // The e-stop pictures before left the machine asleep until its faults are cleared.
    frame_.ClearFaults();
    WaitUntil([this] { return frame_.windowTitle().contains(QLatin1String("Machine Idle")); },
              kMachineUpMs);
    const auto click = [this](const char* name) {
        if (auto* button = frame_.findChild<QAbstractButton*>(QLatin1String(name))) {
            button->click();
        }
    };
    const auto type = [this](const char* name, const QString& text) {
        if (auto* edit = frame_.findChild<QLineEdit*>(QLatin1String(name))) {
            edit->setText(text);
        }
    };
    // Moves with Go and waits until the readout shows the figures of that move, then a little
    // longer so that the plot shows it coming to rest.
    const auto moveAndMeasure = [view, &click](const char* go) {
        const auto before = view->Presenter().Screen().stepFigures;
        click(go);
        WaitUntil(
            [view, before] {
                const auto now = view->Presenter().Screen().stepFigures;
                return now != before && now[0] != QStringLiteral("-");
            },
            kMachineUpMs);
        Settle(1500);
    };

    click("radio1107"); // Y
    Settle();           // the plot of Y starts with the axis at rest
    type("edit1624", QStringLiteral("40"));
    type("edit1625", QStringLiteral("60"));
    moveAndMeasure("button1632"); // Go 2
    Shoot(QStringLiteral("tuning-good"));
    const QPalette light = QApplication::palette();
    QApplication::setPalette(DarkPalette());
    Settle();
    Shoot(QStringLiteral("tuning-dark"));
    QApplication::setPalette(light);
    // Back and out again: the run table and the overlay of the moves' errors fill.
    moveAndMeasure("button1631"); // Go 1
    moveAndMeasure("button1632"); // Go 2
    Shoot(QStringLiteral("tuning-runs"));

    if (frame_.Access().EngineeringUnlocked()) {
        auto* kvp = frame_.findChild<QLineEdit*>(QStringLiteral("edit1109"));
        const QString factory = kvp != nullptr ? kvp->text() : QString();
        if (!factory.isEmpty()) {
            type("edit1109", QString::number(factory.toDouble() * 8.0));
            click("button1121");          // Apply
            moveAndMeasure("button1631"); // Go 1
            Shoot(QStringLiteral("tuning-high-kvp"));
            type("edit1109", factory);
            click("button1121");
            // Applied, not stored: the mark, and the question before leaving the view (shot,
            // then cancelled).
            Settle();
            Shoot(QStringLiteral("tuning-unstored"));
            ShootModal(QStringLiteral("tuning-leave-unstored"),
                       [this] { frame_.SwitchToView(ViewKind::Configuration); });
            // As "Leave Without Storing" would: the walk leaves the simulator's flash as it was.
            frame_.Unstored().LeftUnstored();
        }
    }

    // Frozen, the pointer on the move: the cursor line and the values there.
    click("button1120"); // Freeze
    const std::vector<machine::TuningRow>& rows = view->Plot().Model().Rows();
    charts::Chart* chart = view->Plot().PlotChart();
    auto* plot = chart->findChild<QCustomPlot*>();
    if (!rows.empty() && plot != nullptr) {
        // Half-way through the last move: between the last sample whose position command is
        // not yet where it came to rest and the last one before it where it still stood.
        std::size_t end = rows.size() - 1;
        while (end > 0 && rows[end].values[0] == rows.back().values[0]) {
            --end;
        }
        std::size_t start = end;
        while (start > 0 && rows[start - 1].values[0] != rows[start].values[0]) {
            --start;
        }
        const double x = rows[(start + end) / 2].Seconds();
        const QPointF at(chart->PixelAtX(x), plot->height() / 2.0);
        QMouseEvent move(QEvent::MouseMove, at, plot->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(plot, &move);
    }
    Settle();
    Shoot(QStringLiteral("tuning-cursor"));
    // Checking an axis box asks for the range of that series' scale.
    ShootModal(QStringLiteral("tuning-range-setting"), [&click] { click("check1157"); });
    click("button1120"); // Un-Freeze

    type("edit1624", QStringLiteral("30")); // the Auto-Tune dialog's window
    type("edit1625", QStringLiteral("70"));
    ShootAutoTune(*view);

    machine_->WithController([](sim::Controller& c) { c.FaultAxis(1, sim::AxisFault::Following); });
    Settle(1000);
    Shoot(QStringLiteral("tuning-axis-fault"));
    frame_.ClearFaults();
    frame_.SwitchToView(ViewKind::Configuration);
    frame_.resize(size);
}

// The Auto-Tune dialog after a real run on the view's axis and window, the axis made heavier and
// softer than the factory's so the proposal differs from the factory gains. The tuner runs here
// on the simulator's real time (about 40 s); the factory mechanics come back afterwards.
void ScreenshotWalk::ShootAutoTune(CTuningDlg& view) {
    const std::unique_ptr<AutoTuneDialog> dialog(view.MakeAutoTune());
    // The walk runs without the engineering unlock the dialog's Start needs; the tuner itself
    // takes the request the dialog's form makes.
    const machine::autotune::PreparedRun run =
        machine::autotune::AutoTunePresenter(view.Presenter().Axis(), {})
            .Prepare(dialog->FormShown());
    if (!run.request) {
        ok_ = false;
        return;
    }
    const std::string letter(1, static_cast<char>('X' + run.request->axis));
    sim::RunControlCommand(*machine_, "plant " + letter + " mass 2 stiffness 0.6 friction 1.5");
    machine::autotune::LinkTunerPort port(frame_.Link());
    machine::autotune::SleepingClock clock;
    machine::autotune::AutoTuner tuner(port, clock);
    const machine::autotune::TuneReport report = tuner.Run(*run.request);
    sim::RunControlCommand(*machine_, "plant " + letter + " mass 1 stiffness 1 friction 1");

    dialog->ShowReport(report);
    dialog->show();
    Settle();
    Save(QStringLiteral("autotune"), dialog->grab());
    dialog->reject(); // writes the old gains back when the new ones were kept
}

// The on-screen joystick with its X/Y area armed and the pointer up and to the right: X and Y
// jog for a second, then Cancel stops them.
void ScreenshotWalk::ShootJoystick(const std::function<void(const char*)>& click) {
    click("button1231");
    auto* dialog = ShownDialog<COnScreenJoystickDlg>(frame_);
    auto* pad =
        dialog != nullptr ? dialog->findChild<QWidget*>(QStringLiteral("area1232")) : nullptr;
    if (pad == nullptr) {
        ok_ = false;
        return;
    }
    Settle();
    const QPointF centre = QRectF(pad->rect()).center();
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, centre, pad->mapToGlobal(centre),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pad, &doubleClick);
    QCursor::setPos(pad->mapToGlobal(QPoint(pad->width() * 4 / 5, pad->height() / 4)));
    Settle(1000);
    Shoot(QStringLiteral("testing-joystick"));
    dialog->reject();
}

// The Diagnostics Console with what the controller logged while the Testing view was walked:
// moves, the fault, the e-stop and the clearing, in the controller's colours.
void ScreenshotWalk::ShootConsole() {
    DiagnosticsConsole* console = frame_.Console();
    if (console == nullptr) {
        return;
    }
    Settle();
    Save(QStringLiteral("console"), WithTitle(*console));
    frame_.ToggleDiagnosticsConsole();
}

// Find Volume: the Volume Data dialog opens when the volume is found; the travel end to end has
// filled the index-count rings, which Check Index Count then shows for Y.
void ScreenshotWalk::ShootMeasurements() {
    // The question before Find Volume comes only without a calibration: OK runs it.
    QTimer::singleShot(kSettleMs, &frame_, [] {
        auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (question != nullptr && question->button(QMessageBox::Ok) != nullptr) {
            question->button(QMessageBox::Ok)->click();
        }
    });
    frame_.Action(cmd::kFindVolume)->trigger();
    if (!WaitUntil([this] { return ShownDialog<CPositionLimitDlg>(frame_) != nullptr; },
                   kFindVolumeMs)) {
        return;
    }
    Settle();
    Shoot(QStringLiteral("volume-data"));
    ShownDialog<CPositionLimitDlg>(frame_)->reject();

    frame_.Action(cmd::kIndexCountY)->trigger();
    if (!WaitUntil([this] { return ShownDialog<CCheckIndexCountDlg>(frame_) != nullptr; },
                   kMachineUpMs)) {
        return;
    }
    Settle();
    Shoot(QStringLiteral("index-count"));
    ShownDialog<CCheckIndexCountDlg>(frame_)->reject();
}

// The Lights group driving a few channels of the ringlight, and Light Diagnostics after a green
// light of the earlier generation took the coax light's place.
void ScreenshotWalk::ShootLights() {
    const QSize size = frame_.size();
    frame_.resize(1880, 1000);
    frame_.SwitchToView(ViewKind::Testing);
    WaitUntil([this] { return frame_.windowTitle().contains(QLatin1String("Machine Idle")); },
              kMachineUpMs);
    auto* modules = frame_.findChild<QComboBox*>(QStringLiteral("combo4098"));
    auto* slider = frame_.findChild<QSlider*>(QStringLiteral("slider4016"));
    if (modules == nullptr || slider == nullptr || modules->count() == 0) {
        ok_ = false;
        return;
    }
    modules->setCurrentIndex(0);
    emit modules->activated(0);
    for (int box = 4058; box < 4064; ++box) {
        if (auto* check = frame_.findChild<QAbstractButton*>(QStringLiteral("check%1").arg(box))) {
            check->click();
        }
    }
    slider->setValue(slider->minimum() + (slider->maximum() - slider->minimum()) * 3 / 4);
    Settle();
    Shoot(QStringLiteral("testing-lights"));

    machine_->WithController([](sim::Controller& c) {
        c.SetLight(1, sim::MakeLightModule(sim::LightModel(0x9190, 1, sim::LightClass::Coax), 4));
    });
    frame_.Action(cmd::kLightDiagnostics)->trigger();
    Settle();
    Shoot(QStringLiteral("light-diagnostics"));
    if (auto* dialog = ShownDialog<CLightDiagnosticsDlg>(frame_)) {
        dialog->reject();
    }
    machine_->WithController([](sim::Controller& c) { c.SetLight(1, sim::FactoryLights()[1]); });
    ShootSyncSettings();
    frame_.SwitchToView(ViewKind::Configuration);
    frame_.resize(size);
}

// Synchronization Settings as the controller's reply opens it, then set for a periodic 1 kHz
// trigger on EXP_SYNC_IN, the probe's sync line and CAM1_OUT1 routed on channel 1.
void ScreenshotWalk::ShootSyncSettings() {
    auto* button = frame_.findChild<QPushButton*>(QStringLiteral("button1062"));
    if (button == nullptr) {
        ok_ = false;
        return;
    }
    bool shot = false;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, &frame_, [this, &shot, &watch] {
        auto* dialog = qobject_cast<CTriggerSourceSelectDlg*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            return;
        }
        watch.stop();
        for (const int box : {1246, 1259, 1256, 1269, 1348, 1397}) {
            if (auto* check =
                    dialog->findChild<QAbstractButton*>(QStringLiteral("check%1").arg(box))) {
                check->click();
            }
        }
        if (auto* hz = dialog->findChild<QLineEdit*>(QStringLiteral("edit1072"))) {
            hz->setText(QStringLiteral("1000"));
        }
        Settle();
        Shoot(QStringLiteral("sync-settings"));
        shot = true;
        dialog->reject();
    });
    watch.start();
    button->click();
    if (!WaitUntil([&shot] { return shot; }, kMachineUpMs)) {
        ok_ = false;
    }
}

// A zoom log recorded from the simulated zoom device while the lens moves between its soft
// limits, read back, with the cursor readout over the middle of the move.
void ScreenshotWalk::ShootZoomReconstruction() {
    QTemporaryDir scratch;
    link::CPH2DeviceFileInfo zoom(sim::MakeSimBackend(machine_));
    if (!machine::OpenZoomDevice(zoom)) {
        return;
    }
    QString path;
    {
        machine::ZoomLogger logger(machine::ReadZoomTelemetryFrom(zoom));
        logger.SetLoggingWanted(true);
        QString error;
        const auto started = logger.Start(scratch.path(), QDateTime::currentDateTime(), error);
        if (!started) {
            return;
        }
        path = *started;
        using Z = records::ZoomParams;
        machine_->WithController([](sim::Controller& c) {
            c.Zoom().Move(c.Zoom().Params().values[Z::SoftPosLimit], 60.0F);
            return 0;
        });
        Settle(900);
        machine_->WithController([](sim::Controller& c) {
            c.Zoom().Move(c.Zoom().Params().values[Z::InitialPosition], 80.0F);
            return 0;
        });
        Settle(900);
        logger.Stop();
    }
    zoom.Close();
    CZoomDataReconstructDlg dialog(path, &frame_);
    dialog.resize(1160, 660);
    dialog.show();
    if (!WaitUntil([&dialog] { return dialog.Loaded(); }, kMachineUpMs)) {
        return;
    }
    Settle();
    // The pointer over the plot at a third of the log: the cursor line and the readout follow it.
    charts::Chart& chart = dialog.Graph();
    if (auto* plot = chart.findChild<QCustomPlot*>()) {
        const double third = static_cast<double>(dialog.Data().Count()) / 3.0;
        const QPointF at(chart.PixelAtX(third), plot->height() / 2.0);
        QMouseEvent move(QEvent::MouseMove, at, plot->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(plot, &move);
    }
    Settle();
    Shoot(QStringLiteral("zoom-reconstruction"));
    dialog.reject();
}

// Zoom Motor Tuning: the Zoom Settings grid it opens by itself with the first parameter read,
// then the dialog live after a test move, its chart showing the lens travel, then recording a
// logged move (into a scratch folder, not the user's log folder). Platen Tuning with the platen
// opened.
void ScreenshotWalk::ShootZoomAndPlaten() {
    QTemporaryDir logs;
    frame_.Logs().SetPath(logs.path());
    const QString lastAction = frame_.StatusBar().Fields().lastAction;
    QTimer::singleShot(kSettleMs, &frame_, [this] {
        // The grid may already be the modal window on top of it.
        auto* zoom = ShownDialog<CZoomTuningDlg>(frame_);
        if (zoom == nullptr) {
            ok_ = false;
            return;
        }
        if (WaitUntil([zoom] { return zoom->Settings() != nullptr; }, kMachineUpMs)) {
            Settle();
            Shoot(QStringLiteral("zoom-settings"));
            zoom->Settings()->reject();
        }
        auto* position = qobject_cast<QLineEdit*>(zoom->Control(1214));
        auto* start = qobject_cast<QPushButton*>(zoom->Control(1194));
        if (WaitUntil([zoom] { return zoom->Presenter().Screen().live; }, kMachineUpMs) &&
            position != nullptr && start != nullptr) {
            position->setText(QStringLiteral("70"));
            emit position->textEdited(position->text());
            emit position->returnPressed();
            start->click();
            const std::size_t from = zoom->Presenter().Plot().Samples();
            WaitUntil([zoom, from] { return zoom->Presenter().Plot().Samples() > from + 30; },
                      kMachineUpMs);
            zoom->Chart()->SetCursorActive(false);
            Settle();
            Shoot(QStringLiteral("zoom-tuning"));

            // Start && Log back to 20 rad: the log records while the lens travels.
            const machine::ZoomLogger& logger = frame_.ZoomLog().Logger();
            position->setText(QStringLiteral("20"));
            emit position->textEdited(position->text());
            emit position->returnPressed();
            if (auto* log = qobject_cast<QPushButton*>(zoom->Control(1196))) {
                log->click();
            }
            if (WaitUntil([&logger] { return logger.FramesWritten() > 300; }, kMachineUpMs)) {
                zoom->Chart()->SetCursorActive(false);
                Settle(100);
                Shoot(QStringLiteral("zoom-logging"));
            } else {
                ok_ = false;
            }
            WaitUntil([&logger] { return logger.Phase() == machine::ZoomLogPhase::Idle; },
                      kMachineUpMs);
        }
        zoom->reject();
    });
    frame_.Action(cmd::kZoomMotorTuning)->trigger();
    // Later pictures show the status bar as it was, and the log folder as the user has it.
    Settle(100);
    frame_.StatusBar().ActionDone(lastAction);
    frame_.Logs().SetPath(QString());

    QTimer::singleShot(kSettleMs, &frame_, [this] {
        auto* platen = ShownDialog<CPlatenTuningDlg>(frame_);
        if (platen == nullptr) {
            ok_ = false;
            return;
        }
        platen->Button(8023)->click();
        WaitUntil([platen] { return platen->StatusIcon(1)->State() == QLatin1String("green"); },
                  kMachineUpMs);
        Settle();
        Shoot(QStringLiteral("platen-tuning"));
        platen->Button(8024)->click();
        platen->reject();
    });
    frame_.Action(cmd::kPlatenTuning)->trigger();
}

bool ScreenshotWalk::Run() {
    if (!QDir().mkpath(folder_) || !machine_) {
        return false;
    }
    frame_.resize(1180, 760);
    frame_.show();

    machine_->Unplug();
    WaitUntil([this] { return !frame_.State().LinkUp(); }, kMachineUpMs);
    Settle();
    Shoot(QStringLiteral("configuration-disconnected"));

    machine_->Replug();
    if (!WaitUntil([this] { return MachineIdle(frame_); }, kMachineUpMs)) {
        return false;
    }
    Settle();
    Shoot(QStringLiteral("configuration-idle"));
    const QPalette light = QApplication::palette();
    QApplication::setPalette(DarkPalette());
    Settle();
    Shoot(QStringLiteral("configuration-dark"));
    QApplication::setPalette(light);

    // The unlocked pictures need the engineering password; the walk never knows it by itself.
    const QString password = qEnvironmentVariable("VELMORA_ENGINEERING_PASSWORD");
    if (!password.isEmpty()) {
        QTimer::singleShot(kSettleMs, &frame_, [password] {
            if (auto* dialog = qobject_cast<CPasswordDlg*>(QApplication::activeModalWidget())) {
                dialog->Field()->setText(password);
                dialog->accept();
            }
        });
        frame_.Action(cmd::kEngineeringUnlock)->trigger();
        Settle();
        Shoot(QStringLiteral("configuration-unlocked"));
    }

    // A change report: the controller's own configuration with two values changed.
    QTemporaryDir scratch;
    config::ParameterSet changed = frame_.Store().working;
    changed.tuning[0].fVelKp *= 1.5F;
    changed.accessory.fJoystickTopSpeedRapid[2] += 5.0F;
    const QString file = scratch.filePath(QStringLiteral("changed.configxml"));
    if (config::WriteConfiguration(file, config::kAllSections, changed, QStringLiteral("walk"))) {
        frame_.Transfer().SetFileChooser([file](machine::FileDialogMode) { return file; });
        ShootModal(QStringLiteral("change-report"), [this] { frame_.Transfer().LoadFromPc(); });
        frame_.Transfer().SetFileChooser({});
    }

    ShootModal(QStringLiteral("about"), [this] { frame_.Action(cmd::kAbout)->trigger(); });
    ShootModal(QStringLiteral("motion-settings"), [this] { frame_.OpenMotionSettings(1); });
    ShootFailedUpgrade();
    ShootMeasurements();
    ShootZoomReconstruction();
    ShootZoomAndPlaten();
    frame_.ToggleDiagnosticsConsole();
    ShootLights();
    ShootTestingView();
    ShootTuningView();
    ShootScreenSizes();
    ShootConsole();

    machine_->WithController([](sim::Controller& c) { c.PressEStop(sim::EStopCircuit::Pendant); });
    Settle();
    Shoot(QStringLiteral("estop-activated"));
    machine_->WithController(
        [](sim::Controller& c) { c.ReleaseEStop(sim::EStopCircuit::Pendant); });
    WaitUntil([this] { return frame_.EstopDialog() && frame_.EstopDialog()->isVisible(); },
              kMachineUpMs);
    Settle();
    Shoot(QStringLiteral("estop-warning"));
    if (EStopDialog* warning = frame_.EstopDialog()) {
        warning->reject();
    }

    return ok_;
}

} // namespace velmora::app
