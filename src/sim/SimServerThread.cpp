#include "sim/SimServerThread.h"

#include "sim/SimServer.h"

#include <QMetaObject>
#include <QThread>

namespace velmora::sim {

SimServerThread::SimServerThread(std::shared_ptr<SimulatedMachine> machine)
    : thread_(std::make_unique<QThread>()) {
    server_ = new SimServer(std::move(machine));
    server_->moveToThread(thread_.get());
    QObject::connect(thread_.get(), &QThread::finished, server_, &QObject::deleteLater);
    thread_->start();
}

SimServerThread::~SimServerThread() {
    thread_->quit();
    thread_->wait();
}

QString SimServerThread::Listen(const QString& address) {
    QString listened;
    QMetaObject::invokeMethod(
        server_, [&] { listened = server_->Listen(address) ? server_->address() : QString(); },
        Qt::BlockingQueuedConnection);
    return listened;
}

} // namespace velmora::sim
