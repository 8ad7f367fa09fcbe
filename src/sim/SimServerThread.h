#pragma once

// A SimServer on a thread and event loop of its own, for programs and tests whose own thread
// blocks in exchanges with it (a tool, a test, a benchmark in the same process). Everything
// the two threads share passes through the thread's start and a std::promise, so no data
// crosses Qt's event queue (which a thread sanitizer cannot see through).

#include "sim/SimulatedMachine.h"

#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

class QAbstractEventDispatcher;

namespace velmora::sim {

class SimServerThread {
public:
    explicit SimServerThread(std::shared_ptr<SimulatedMachine> machine);
    // Ends the server's event loop and joins its thread; the server dies on its own thread.
    ~SimServerThread();
    SimServerThread(const SimServerThread&) = delete;
    SimServerThread& operator=(const SimServerThread&) = delete;

    // Starts the thread and listens as SimServer::Listen does; the address listened on, or an
    // empty string. Called once.
    QString Listen(const QString& address);

private:
    std::shared_ptr<SimulatedMachine> machine_;
    std::atomic<bool> stop_{false};
    std::mutex dispatcherMutex_; // the dispatcher is not woken while its thread tears it down
    QAbstractEventDispatcher* dispatcher_ = nullptr;
    std::thread thread_;
};

} // namespace velmora::sim
