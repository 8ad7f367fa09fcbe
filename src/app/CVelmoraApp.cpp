#include "app/CVelmoraApp.h"

#include "app/AccessWatchingBackend.h"
#include "app/CMainFrame.h"
#include "app/ConfigTransfer.h"
#include "app/ScreenshotWalk.h"
#include "app/SimulatorPanel.h"
#include "config/ParameterStore.h"
#include "config/settings/ToolSettings.h"
#include "link/LibUsbBackend.h"
#include "link/LinkContext.h"
#include "sim/SimBackend.h"
#include "sim/SimulatedMachine.h"
#include "sim/SocketBackend.h"

#include <QApplication>
#include <QMessageBox>
#include <QTextStream>
#include <QTimer>

namespace velmora::app {

std::optional<StartOptions> parseStartOptions(const QStringList& arguments, QString* error) {
    StartOptions options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const auto next = [&]() -> std::optional<QString> {
            if (i + 1 >= arguments.size()) {
                *error = QStringLiteral("%1 needs a value").arg(argument);
                return std::nullopt;
            }
            return arguments[++i];
        };
        if (argument == QLatin1String("--simulate")) {
            options.device = StartOptions::Device::Simulated;
        } else if (argument == QLatin1String("--device")) {
            const auto value = next();
            if (!value) {
                return std::nullopt;
            }
            if (*value == QLatin1String("usb")) {
                options.device = StartOptions::Device::Usb;
            } else if (*value == QLatin1String("sim")) {
                options.device = StartOptions::Device::Simulated;
            } else if (value->startsWith(QLatin1String("tcp://")) ||
                       value->startsWith(QLatin1String("unix:"))) {
                options.device = StartOptions::Device::Socket;
                options.socketAddress = *value;
            } else {
                *error = QStringLiteral("unknown device \"%1\": use usb, sim, "
                                        "tcp://127.0.0.1:PORT or unix:NAME")
                             .arg(*value);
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

struct CVelmoraApp::Parts {
    std::shared_ptr<sim::SimulatedMachine> simulator;
    AccessWatchingBackend* usb = nullptr; // owned by the link's device
    std::unique_ptr<link::LinkContext> link;
    config::ParameterStore store;
    std::unique_ptr<CMainFrame> frame;
    QTimer permissionWatch;
    bool permissionToldOnce = false;
};

CVelmoraApp::CVelmoraApp(StartOptions options)
    : m_options(std::move(options)), m_parts(std::make_unique<Parts>()) {
    std::unique_ptr<link::UsbBackend> backend;
    switch (m_options.device) {
    case StartOptions::Device::Simulated:
        m_parts->simulator = sim::MakeRealTimeMachine();
        backend = sim::MakeSimBackend(m_parts->simulator);
        break;
    case StartOptions::Device::Socket:
        backend = std::make_unique<sim::SocketBackend>(m_options.socketAddress);
        break;
    case StartOptions::Device::Usb: {
        auto watched =
            std::make_unique<AccessWatchingBackend>(std::make_unique<link::LibUsbBackend>());
        m_parts->usb = watched.get();
        backend = std::move(watched);
        break;
    }
    }
    m_parts->link = std::make_unique<link::LinkContext>(std::move(backend));
    m_parts->frame = std::make_unique<CMainFrame>(*m_parts->link, m_parts->store);
    m_parts->frame->transfer().setSettingsPath(config::UserSettingsPath());
    if (m_parts->simulator) {
        m_parts->frame->addDockWidget(Qt::RightDockWidgetArea,
                                      new SimulatorPanel(m_parts->simulator, m_parts->frame.get()));
    }
}

CVelmoraApp::~CVelmoraApp() {
    if (m_parts->frame) {
        m_parts->frame->shutDown();
    }
}

int CVelmoraApp::run() {
    CMainFrame& frame = *m_parts->frame;
    if (!m_options.screenshotDir.isEmpty()) {
        frame.start();
        ScreenshotWalk walk(frame, m_parts->simulator, m_options.screenshotDir);
        const bool ok = walk.run();
        QTextStream(stdout) << (ok ? "Screenshots written to " : "Screenshot walk failed in ")
                            << m_options.screenshotDir << '\n';
        return ok ? 0 : 1;
    }
    frame.show();
    frame.start();
    if (m_parts->usb != nullptr) {
        // A controller that is present but refused to us needs the udev rule: say so once.
        QObject::connect(&m_parts->permissionWatch, &QTimer::timeout, &frame, [this] {
            if (m_parts->permissionToldOnce || !m_parts->usb->accessDenied()) {
                return;
            }
            m_parts->permissionToldOnce = true;
            m_parts->permissionWatch.stop();
            QMessageBox::warning(
                m_parts->frame.get(), QStringLiteral("Velmora"),
                QStringLiteral(
                    "The RE2 controller is connected, but this user may not open it.\n\n"
                    "Install the udev rule that comes with Velmora, then unplug and replug the "
                    "controller:\n\n"
                    "  sudo cp packaging/70-velmora-re2.rules /etc/udev/rules.d/\n"
                    "  sudo udevadm control --reload-rules && sudo udevadm trigger"));
        });
        m_parts->permissionWatch.start(1000);
    }
    return QApplication::exec();
}

} // namespace velmora::app
