/*
 * Builds, runs and destroys a SimServer on one std::thread. Listen starts that thread and blocks
 * until it reports the address; the thread then processes Qt events until the destructor sets
 * stop_, wakes the dispatcher and joins.
 */
#include "sim/SimServerThread.h"

#include "sim/SimServer.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <future>

namespace velmora::sim {

SimServerThread::SimServerThread(std::shared_ptr<SimulatedMachine> machine,
                                 std::function<void(const QString&)> notices)
    : machine_(std::move(machine)), notices_(std::move(notices)) {}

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
    // The thread stays joinable after a failed listen too, so a second call returns empty either
    // way.
    if (thread_.joinable()) {
        return {};
    }
    std::promise<QString> listened;
    std::future<QString> result = listened.get_future();
    thread_ = std::thread([this, address, &listened] {
        SimServer server(machine_);
        server.SetNoticeSink(notices_);
        QEventLoop loop; // gives this thread its event dispatcher
        const bool ok = server.Listen(address);
        {
            // Published before the promise is fulfilled, so LiveClients can reach the server once
            // Listen returns.
            std::lock_guard lock(dispatcherMutex_);
            dispatcher_ = QAbstractEventDispatcher::instance();
            server_ = &server;
        }
        listened.set_value(ok ? server.Address() : QString());
        while (ok && !stop_.load()) {
            loop.processEvents(QEventLoop::WaitForMoreEvents);
        }
        // The pointers are cleared while loop and server still exist; both are destroyed only
        // after this lock is released.
        std::lock_guard lock(dispatcherMutex_);
        dispatcher_ = nullptr;
        server_ = nullptr;
    });
    return result.get();
}

std::size_t SimServerThread::LiveClients() const {
    std::lock_guard lock(dispatcherMutex_);
    return server_ != nullptr ? server_->LiveClients() : 0;
}

} // namespace velmora::sim
