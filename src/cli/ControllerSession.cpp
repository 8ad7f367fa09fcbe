/*
 * Opens a link to one controller and blocks until its connect message arrives or the time limit
 * passes. The link posts its messages to a receiver object, which keeps the connect reply and
 * counts connects; the waiting loop processes events so that they get delivered. That count,
 * together with the link's own flag, later tells whether the session is connected. The destructor
 * stops the link while the receiver and any simulator still exist.
 */
#include "cli/ControllerSession.h"

#include "capture/SessionRecorder.h"
#include "devices/DeviceBackend.h"
#include "link/ControllerMessages.h"
#include "link/ReplyEvent.h"
#include "link/UsbAccessHint.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <algorithm>
#include <atomic>

namespace velmora::cli {

// Counts the link's connect messages; everything else posted to it is dropped.
class ControllerSession::Receiver : public QObject {
public:
    // The reply is stored before the count goes up, so whoever sees a count above zero finds the
    // reply filled in. It is cleared first and copied up to the shorter length, so a short reply
    // leaves zeros at the end and a long one is cut.
    bool event(QEvent* e) override {
        const link::ReplyEvent* message = link::ReceiveControllerMessage(e);
        if (message != nullptr && message->Message() == link::WM_CTRL_CONNECTED) {
            const std::span<const std::uint8_t> reply = message->Reply();
            connectReply = {};
            std::copy_n(reply.begin(), std::min(reply.size(), connectReply.size()),
                        connectReply.begin());
            connects.fetch_add(1);
            return true;
        }
        return QObject::event(e);
    }
    std::atomic<int> connects{0};
    machine::ReplyBytes connectReply{}; // the last connect reply (this object's thread only)
};

ControllerSession::ControllerSession(link::TransferObserver* recorder)
    : recorder_(recorder), receiver_(std::make_unique<Receiver>()) {}

ControllerSession::~ControllerSession() {
    // There is no link when Connect was never called.
    if (link_) {
        link::StopLink(*link_);
    }
}

const machine::ReplyBytes& ControllerSession::ConnectReply() const {
    return receiver_->connectReply;
}

bool ControllerSession::Connected() const {
    return link_ && link_->connected.load() != 0 && receiver_->connects.load() > 0;
}

bool ControllerSession::Connect(const link::DeviceChoice& device, QString& error,
                                std::chrono::milliseconds limit) {
    devices::DeviceBackend made = devices::MakeDeviceBackend(device);
    machine_ = std::move(made.simulator);
    link_ = std::make_unique<link::LinkContext>(std::move(made.backend));
    // The observer is set before the link starts so that it is in place for the connect exchange
    // too.
    if (recorder_ != nullptr) {
        link_->device.SetTransferObserver(recorder_, capture::kControllerDeviceNumber);
    }
    if (!link::StartLink(*link_, receiver_.get())) {
        error = QStringLiteral("could not start the link thread");
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    // Posted events reach the receiver only while this thread processes them, so a plain sleep
    // would never see the connect.
    while (receiver_->connects.load() == 0 && waited.elapsed() < limit.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    if (receiver_->connects.load() == 0) {
        // The most specific reason is given first: the device's own refusal text, then denied
        // access with its hint, then the plain message.
        const QString refusal = QString::fromStdString(link_->device.LastOpenRefusal());
        if (!refusal.isEmpty()) {
            error = QStringLiteral("no controller answered on %1: %2")
                        .arg(link::DeviceText(device), refusal);
        } else if (link_->device.LastOpenDeniedAccess()) {
            error = QStringLiteral("access to the controller was refused\n") +
                    link::UsbAccessRefusedHint(link_->VendorId(), link_->ProductId()).trimmed();
        } else {
            error = QStringLiteral("no controller answered on %1").arg(link::DeviceText(device));
        }
        return false;
    }
    return true;
}

} // namespace velmora::cli
