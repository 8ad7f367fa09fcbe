#pragma once

// velmora-sim's listening side: serves one SimulatedMachine to tools in other processes over a
// loopback TCP port or a local (Unix) socket, one answer frame per request frame. Runs on the
// thread of the Qt event loop that owns it.

#include "sim/SimulatedMachine.h"

#include <QObject>
#include <QString>
#include <memory>

class QTcpServer;
class QLocalServer;
class QIODevice;

namespace velmora::sim {

class SimServer : public QObject {
public:
    explicit SimServer(std::shared_ptr<SimulatedMachine> machine, QObject* parent = nullptr);
    ~SimServer() override;

    // address: "tcp://127.0.0.1:PORT" (PORT 0 picks a free one) or "unix:NAME-OR-PATH". Only
    // loopback addresses are accepted: the simulator has no business on a network. On failure
    // error() says why.
    bool Listen(const QString& address);
    // The address actually listened on (with the chosen port).
    QString address() const { return address_; }
    QString error() const { return error_; }

private:
    void Adopt(QIODevice* peer);

    std::shared_ptr<SimulatedMachine> machine_;
    QTcpServer* tcp_ = nullptr;
    QLocalServer* local_ = nullptr;
    QString address_;
    QString error_;
};

} // namespace velmora::sim
