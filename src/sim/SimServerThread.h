#pragma once

// A SimServer on a thread and event loop of its own, for programs and tests whose own thread
// blocks in exchanges with it (a tool, a test, a benchmark in the same process).

#include "sim/SimulatedMachine.h"

#include <QString>
#include <memory>

class QThread;

namespace velmora::sim {

class SimServer;

class SimServerThread {
public:
    explicit SimServerThread(std::shared_ptr<SimulatedMachine> machine);
    // Stops the event loop and joins the thread; the server dies on its own thread.
    ~SimServerThread();
    SimServerThread(const SimServerThread&) = delete;
    SimServerThread& operator=(const SimServerThread&) = delete;

    // Listens as SimServer::Listen does; the address listened on, or an empty string.
    QString Listen(const QString& address);

private:
    std::unique_ptr<QThread> thread_;
    SimServer* server_ = nullptr; // lives on thread_
};

} // namespace velmora::sim
