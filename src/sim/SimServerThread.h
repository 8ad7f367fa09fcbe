#pragma once

// A SimServer on a thread and event loop of its own, for programs and tests whose own thread
// blocks in exchanges with it (a tool, a test, a benchmark in the same process). Everything
// the two threads share passes through the thread's start and a std::promise, so no data
// crosses Qt's event queue (which a thread sanitizer cannot see through).

#include "sim/SimulatedMachine.h"

#include <QString>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QAbstractEventDispatcher;

namespace velmora::sim {

class SimServer;

class SimServerThread {
public:
    // notices: the server's lines for the operator (SimServer::SetNoticeSink), called on the
    // server's thread.
    explicit SimServerThread(std::shared_ptr<SimulatedMachine> machine,
                             std::function<void(const QString&)> notices = {});
    // Ends the server's event loop and joins its thread; the server dies on its own thread.
    ~SimServerThread();
    SimServerThread(const SimServerThread&) = delete;
    SimServerThread& operator=(const SimServerThread&) = delete;

    // Starts the thread and listens as SimServer::Listen does; the address listened on, or an
    // empty string. Called once.
    QString Listen(const QString& address);

    // SimServer::LiveClients of the server while it runs; 0 before and after.
    std::size_t LiveClients() const;

private:
    std::shared_ptr<SimulatedMachine> machine_;
    std::function<void(const QString&)> notices_;
    std::atomic<bool> stop_{false};
    // The dispatcher is not woken, nor the server asked, while its thread tears them down.
    mutable std::mutex dispatcherMutex_;
    QAbstractEventDispatcher* dispatcher_ = nullptr;
    const SimServer* server_ = nullptr;
    std::thread thread_;
};

} // namespace velmora::sim
