#include "cli/ControllerSession.h"

#include "link/ControllerMessages.h"
#include "link/LibUsbBackend.h"
#include "sim/SimBackend.h"
#include "sim/SocketBackend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <atomic>

namespace velmora::cli {

// Counts the link's connect messages; everything else posted to it is dropped.
class ControllerSession::Receiver : public QObject {
public:
    bool event(QEvent* e) override {
        if (static_cast<int>(e->type()) == link::WM_CTRL_CONNECTED) {
            connects.fetch_add(1);
            return true;
        }
        return QObject::event(e);
    }
    std::atomic<int> connects{0};
};

std::unique_ptr<link::UsbBackend>
BackendFor(const QString& device, std::shared_ptr<sim::SimulatedMachine>& machine, QString& error) {
    if (device == QLatin1String("usb")) {
        return std::make_unique<link::LibUsbBackend>();
    }
    if (device == QLatin1String("sim")) {
        machine = sim::MakeRealTimeMachine();
        return sim::MakeSimBackend(machine);
    }
    if (device.startsWith(QLatin1String("tcp://")) || device.startsWith(QLatin1String("unix:"))) {
        return std::make_unique<sim::SocketBackend>(device);
    }
    error = QStringLiteral("unknown device \"%1\": use usb, sim, tcp://127.0.0.1:PORT or unix:NAME")
                .arg(device);
    return nullptr;
}

ControllerSession::ControllerSession() : receiver_(std::make_unique<Receiver>()) {}

ControllerSession::~ControllerSession() {
    if (link_) {
        link::StopLink(*link_);
    }
}

bool ControllerSession::connected() const {
    return link_ && link_->connected.load() != 0 && receiver_->connects.load() > 0;
}

bool ControllerSession::Connect(const QString& device, QString& error,
                                std::chrono::milliseconds limit) {
    std::unique_ptr<link::UsbBackend> backend = BackendFor(device, machine_, error);
    if (!backend) {
        return false;
    }
    link_ = std::make_unique<link::LinkContext>(std::move(backend));
    if (!link::StartLink(*link_, receiver_.get())) {
        error = QStringLiteral("could not start the link thread");
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    while (receiver_->connects.load() == 0 && waited.elapsed() < limit.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    if (receiver_->connects.load() == 0) {
        error =
            link_->device.LastOpenDeniedAccess()
                ? QStringLiteral("the controller is present but access was refused (udev rule?)")
                : QStringLiteral("no controller answered on %1").arg(device);
        return false;
    }
    return true;
}

} // namespace velmora::cli
