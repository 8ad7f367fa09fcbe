#include "sim/SimServerThread.h"

#include "sim/SimServer.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <future>

namespace velmora::sim {

SimServerThread::SimServerThread(std::shared_ptr<SimulatedMachine> machine)
    : machine_(std::move(machine)) {}

SimServerThread::~SimServerThread() {
    stop_.store(true);
    {
        std::lock_guard lock(dispatcherMutex_);
        if (dispatcher_ != nullptr) {
            dispatcher_->wakeUp(); // thread-safe: ends the wait for events
        }
    }
    if (thread_.joinable()) {
        thread_.join();
    }
}

QString SimServerThread::Listen(const QString& address) {
    if (thread_.joinable()) {
        return {};
    }
    std::promise<QString> listened;
    std::future<QString> result = listened.get_future();
    thread_ = std::thread([this, address, &listened] {
        SimServer server(machine_);
        QEventLoop loop; // gives this thread its event dispatcher
        const bool ok = server.Listen(address);
        {
            std::lock_guard lock(dispatcherMutex_);
            dispatcher_ = QAbstractEventDispatcher::instance();
        }
        listened.set_value(ok ? server.Address() : QString());
        while (ok && !stop_.load()) {
            loop.processEvents(QEventLoop::WaitForMoreEvents);
        }
        std::lock_guard lock(dispatcherMutex_);
        dispatcher_ = nullptr;
    });
    return result.get();
}

} // namespace velmora::sim
