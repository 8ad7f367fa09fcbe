#pragma once

// velmora-sim's listening side: serves one SimulatedMachine to tools in other processes over a
// loopback TCP port or a local (Unix) socket, one answer frame per request frame. Runs on the
// thread of the Qt event loop that owns it.
//
// Like a USB device, each simulated device is held by one client at a time: the client that
// attached it keeps it until it disconnects, and another client's attach is refused with a
// reason that names the holder. A client that stops reading its replies, or leaves a frame
// half sent, is dropped.

#include "sim/SimulatedMachine.h"

#include <QObject>
#include <QString>
#include <array>
#include <chrono>
#include <functional>
#include <memory>

class QTcpServer;
class QLocalServer;
class QIODevice;

namespace velmora::sim {

class SimServer : public QObject {
public:
    // Unsent replies a client may leave queued before it is dropped.
    static constexpr qint64 kMaxQueuedReplyBytes = 1 << 20;
    // Time a client has to complete a frame once its first byte arrived.
    static constexpr std::chrono::milliseconds kFrameTimeout{5000};

    explicit SimServer(std::shared_ptr<SimulatedMachine> machine, QObject* parent = nullptr);
    ~SimServer() override;

    // address: "tcp://127.0.0.1:PORT" (PORT 0 picks a free one) or "unix:NAME-OR-PATH". Only
    // loopback addresses are accepted: the simulator has no business on a network. A stale
    // socket file at a unix path is replaced; any other file there, or a socket another server
    // still answers on, is left alone and the listen fails. On failure error() says why.
    bool Listen(const QString& address);
    // The address actually listened on (with the chosen port).
    QString Address() const { return address_; }
    QString Error() const { return error_; }

    // Receives a line for the operator when a client is refused or dropped.
    void SetNoticeSink(std::function<void(const QString&)> sink) { notice_ = std::move(sink); }

private:
    struct Client;

    bool ListenLocal(const QString& name);
    void Adopt(QIODevice* peer, const QString& where);
    void OnReadable(const std::shared_ptr<Client>& client);
    QByteArray Answer(Client& client, const QByteArray& body);
    void Drop(Client& client, const QString& why);
    void Release(const Client& client);
    void Notice(const QString& text) const;

    std::shared_ptr<SimulatedMachine> machine_;
    QTcpServer* tcp_ = nullptr;
    QLocalServer* local_ = nullptr;
    QString address_;
    QString error_;
    std::function<void(const QString&)> notice_;
    std::array<const Client*, 2> holders_{}; // by link::ExchangeDevice
    int clientsSeen_ = 0;
};

} // namespace velmora::sim
