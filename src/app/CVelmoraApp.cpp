/*
 * Turns the command line into StartOptions, builds the objects of one session from them and runs
 * either the window or the offscreen walk. Parsing opens no device, so a bad argument is reported
 * before anything exists. The constructor wires backend, link, recorder and frame together but
 * leaves the link idle; Run starts it through the frame. The destructor shuts the frame down
 * before it ends the recording. All of these objects live in Parts, whose member order decides how
 * they are torn down.
 */
#include "app/CVelmoraApp.h"

#include "app/CMainFrame.h"
#include "app/DesktopTransferWorkflow.h"
#include "app/ScreenshotWalk.h"
#include "app/SimulatorPanel.h"
#include "capture/SessionRecorder.h"
#include "config/ParameterStore.h"
#include "config/settings/ToolSettings.h"
#include "devices/DeviceBackend.h"
#include "link/LinkContext.h"
#include "link/UsbAccessHint.h"
#include "machine/zoomlog/ZoomLogSession.h"
#include "sim/SimBackend.h"
#include "sim/SimulatedMachine.h"
#include "velmora/BuildSettings.h"

#include <QApplication>
#include <QMessageBox>
#include <QTextStream>
#include <QTimer>

namespace velmora::app {
namespace {
// The cap also keeps the byte count small: 1048576 MB times 1048576 bytes is 2^40, far inside a
// signed 64-bit integer.
constexpr std::int64_t kMaxRecordLimitMegabytes = 1024 * 1024;
constexpr std::int64_t kBytesPerMegabyte = 1024 * 1024;
} // namespace

// Reads the arguments from left to right and stops at the first bad one, returning nullopt with
// the reason in *error, which must not be null. The list must come without the program name, since
// element 0 is already treated as an option. A repeated option overwrites the earlier one:
// "--simulate --device usb" ends up on USB. An empty list returns the defaults.
std::optional<StartOptions> ParseStartOptions(const QStringList& arguments, QString* error) {
    StartOptions options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Takes the following argument as the option's value and moves i onto it, so the loop's
        // own ++i then lands on the next option. The value is taken whatever it looks like:
        // "--record --simulate" records into a file named "--simulate".
        const auto next = [&]() -> std::optional<QString> {
            if (i + 1 >= arguments.size()) {
                *error = QStringLiteral("%1 needs a value").arg(argument);
                return std::nullopt;
            }
            return arguments[++i];
        };
        // Help and version return at once, so nothing after them is checked, while a bad argument
        // before them still fails.
        if (argument == QLatin1String("--help")) {
            options.action = StartAction::ShowHelp;
            return options;
        }
        if (argument == QLatin1String("--version")) {
            options.action = StartAction::ShowVersion;
            return options;
        }
        if (argument == QLatin1String("--simulate")) {
            options.device = link::DeviceChoice{link::DeviceChoice::Kind::Simulated, {}, 0, {}};
        } else if (argument == QLatin1String("--device")) {
            const auto value = next();
            if (!value) {
                return std::nullopt;
            }
            const auto device = link::ParseDeviceChoice(*value, error);
            if (!device) {
                return std::nullopt;
            }
            options.device = *device;
        } else if (argument == QLatin1String("--view")) {
            const auto value = next();
            if (!value) {
                return std::nullopt;
            }
            // Names are checked here because Run maps whatever it doesn't recognize to the
            // Configuration view.
            if (!StartViewNames().contains(*value)) {
                *error = QStringLiteral("unknown view \"%1\" (one of: %2)")
                             .arg(*value, StartViewNames().join(QStringLiteral(", ")));
                return std::nullopt;
            }
            options.view = *value;
        } else if (argument == QLatin1String("--record")) {
            const auto value = next();
            if (!value) {
                return std::nullopt;
            }
            options.recordPath = *value;
        } else if (argument == QLatin1String("--record-limit")) {
            const auto value = next();
            if (!value) {
                return std::nullopt;
            }
            // The flag tells text that is no number from a real value: "200" passes, "1.5" and
            // "200MB" fail the conversion, and "0" or "2000000" fail the range.
            bool number = false;
            options.recordLimitMegabytes = value->toLongLong(&number);
            if (!number || options.recordLimitMegabytes < 1 ||
                options.recordLimitMegabytes > kMaxRecordLimitMegabytes) {
                *error = QStringLiteral("--record-limit takes a whole number of megabytes from 1 "
                                        "to %1")
                             .arg(kMaxRecordLimitMegabytes);
                return std::nullopt;
            }
        } else if (argument == QLatin1String("--screenshots")) {
            const auto value = next();
            if (!value) {
                return std::nullopt;
            }
            options.screenshotDir = *value;
        } else {
            *error = QStringLiteral("unknown argument \"%1\"").arg(argument);
            return std::nullopt;
        }
    }
    return options;
}

// A name added here also needs a case in Run, or it opens the Configuration view, and a place in
// the usage and help texts, which spell the names out themselves.
QStringList StartViewNames() {
    return {QStringLiteral("configuration"), QStringLiteral("testing"), QStringLiteral("tuning")};
}

QString StartUsageText() {
    return QStringLiteral(
        "Usage: velmora [--simulate | --device usb|sim|tcp://127.0.0.1:PORT|unix:NAME|replay:FILE] "
        "[--record FILE [--record-limit MB]] [--view configuration|testing|tuning] "
        "[--screenshots DIR]\n");
}

QString StartHelpText() {
    static constexpr const char* kOptions =
        R"(Service and tuning tool for the RE2 motion controller of a motorized optical measuring machine.

Options:
  --device usb|sim|tcp://127.0.0.1:PORT|unix:NAME|replay:FILE[?speed=N|max]
                      the controller to talk to: usb (default) the controller on USB; sim
                      a simulated controller inside this program; tcp://... or unix:... a
                      velmora-sim running elsewhere on this computer; replay:FILE a recorded
                      session played back (at real time, N times as fast, or at once)
  --record FILE       record the session's USB traffic into FILE, a pcap capture that
                      Wireshark opens and --device replay:FILE plays back
  --record-limit MB   end the recording when the file would grow past MB megabytes
                      (default 200)
  --simulate          the simulated controller inside this program, with the Simulator
                      panel (the same as --device sim)
  --view configuration|testing|tuning
                      the view to open first (default: configuration)
  --screenshots DIR   no window: walk the main states offscreen, write one PNG per state
                      to DIR and exit (needs no display)
  --help              print this help and exit
  --version           print the version and exit

Qt's own options (-platform, -style, ...) are accepted as well.
)";
    return StartUsageText() + QString::fromUtf8(kOptions);
}

QString StartVersionText() {
    return QStringLiteral("velmora %1\n").arg(QString::fromUtf8(build::kVersion));
}

// Members are destroyed in reverse order, so the frame goes before the store and the link it holds
// references to.
struct CVelmoraApp::Parts {
    // Declared before the link: the link's device shows it every transfer until it is gone.
    capture::SessionRecorder recorder;
    // Kept from the constructor until Run has a window to show it over; stays empty when no
    // recording was asked for.
    QString recordError;
    // Null unless the chosen device is simulated; shared with the Simulator panel, the zoom
    // backend maker and the screenshot walk.
    std::shared_ptr<sim::SimulatedMachine> simulator;
    std::unique_ptr<link::LinkContext> link;
    config::ParameterStore store;
    std::unique_ptr<CMainFrame> frame;
    QTimer permissionWatch;
    bool permissionToldOnce = false;
};

CVelmoraApp::CVelmoraApp(StartOptions options)
    : options_(std::move(options)), parts_(std::make_unique<Parts>()) {
    devices::DeviceBackend made = devices::MakeDeviceBackend(options_.device);
    parts_->simulator = std::move(made.simulator);
    parts_->link = std::make_unique<link::LinkContext>(std::move(made.backend));
    if (!options_.recordPath.isEmpty()) {
        // The observer is attached only if the file could be started, and before Run starts the
        // link, so the recording covers the session from its beginning. A limit of 200 MB is
        // passed as 209715200 bytes.
        if (parts_->recorder.Start(options_.recordPath,
                                   options_.recordLimitMegabytes * kBytesPerMegabyte,
                                   &parts_->recordError)) {
            parts_->link->device.SetTransferObserver(&parts_->recorder,
                                                     capture::kControllerDeviceNumber);
        }
    }
    // The screenshot walk answers the file dialog itself and sizes its own window: it must not
    // change what the user's next dialog offers, where the user's logs go nor where the user's
    // window opens.
    const bool walk = !options_.screenshotDir.isEmpty();
    parts_->frame = std::make_unique<CMainFrame>(*parts_->link, parts_->store,
                                                 walk ? QString() : config::UserSettingsPath());
    parts_->frame->StatusBar().SetDevice(link::DeviceText(options_.device));
    // The zoom lens's own USB device is reached the way the controller is: on the simulated
    // machine the controller belongs to, or through a backend of the same kind.
    parts_->frame->ZoomLog().SetBackendMaker(
        [simulator = parts_->simulator, device = options_.device] {
            // The lambda holds its own copies of the machine pointer and the device choice, so it
            // doesn't depend on this object's members when it is called later.
            return simulator ? sim::MakeSimBackend(simulator)
                             : devices::MakeDeviceBackend(device).backend;
        });
    if (walk) {
        parts_->frame->SetGeometryRemembered(false);
    }
    if (parts_->simulator) {
        // The frame is the panel's parent and deletes it.
        parts_->frame->addDockWidget(Qt::RightDockWidgetArea,
                                     new SimulatorPanel(parts_->simulator, parts_->frame.get()));
    }
}

CVelmoraApp::~CVelmoraApp() {
    if (parts_->frame) {
        // Comes before the recorder stops, so the traffic of ending cycles and resetting the probe
        // is still recorded. Harmless if the frame has already shut down, since ShutDown is
        // idempotent.
        parts_->frame->ShutDown();
    }
    parts_->recorder.Stop();
    if (const QString ended = parts_->recorder.EndReason(); !ended.isEmpty()) {
        QTextStream(stderr) << "velmora: " << ended << '\n';
    }
}

// Returns the process exit code: 0 or 1 for the walk, otherwise what the event loop ends with.
int CVelmoraApp::Run() {
    CMainFrame& frame = *parts_->frame;
    if (!options_.screenshotDir.isEmpty()) {
        // The frame is started without being shown, and this branch returns before the view choice
        // and the permission watch, so --view has no effect on a walk.
        frame.Start();
        ScreenshotWalk walk(frame, parts_->simulator, options_.screenshotDir);
        const bool ok = walk.Run();
        QTextStream(stdout) << (ok ? "Screenshots written to " : "Screenshot walk failed in ")
                            << options_.screenshotDir << '\n';
        return ok ? 0 : 1;
    }
    frame.show();
    frame.Start();
    if (!parts_->recordError.isEmpty()) {
        // The session runs unrecorded: the user is told, and nothing else changes.
        QMessageBox::warning(&frame, QStringLiteral("Velmora"), parts_->recordError);
    }
    // Must follow Start, which shows the Configuration view itself and would replace an earlier
    // choice. Empty means --view was not given.
    if (!options_.view.isEmpty()) {
        const ViewKind kind = options_.view == QLatin1String("testing")  ? ViewKind::Testing
                              : options_.view == QLatin1String("tuning") ? ViewKind::Tuning
                                                                         : ViewKind::Configuration;
        frame.SwitchToView(kind);
    }
    if (options_.device.kind == link::DeviceChoice::Kind::Usb) {
        // A controller that is present but refused to us needs the udev rule: say so once.
        QObject::connect(&parts_->permissionWatch, &QTimer::timeout, &frame, [this] {
            // Until an open is refused, each tick returns here and the timer keeps running, so a
            // controller plugged in later is noticed too.
            if (parts_->permissionToldOnce || !parts_->link->device.LastOpenDeniedAccess()) {
                return;
            }
            // Set and stopped before the message box opens: the box runs its own event loop, in
            // which another tick would put a second box on top.
            parts_->permissionToldOnce = true;
            parts_->permissionWatch.stop();
            QMessageBox::warning(
                parts_->frame.get(), QStringLiteral("Velmora"),
                link::UsbAccessRefusedHint(parts_->link->VendorId(), parts_->link->ProductId()));
        });
        // Checks once a second.
        parts_->permissionWatch.start(1000);
    }
    return QApplication::exec();
}

} // namespace velmora::app
