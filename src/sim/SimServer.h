#pragma once

// velmora-sim's listening side: serves one SimulatedMachine to tools in other processes over a
// loopback TCP port or a local (Unix) socket, one answer frame per request frame. Runs on the
// thread of the Qt event loop that owns it.
//
// Like a USB device, each simulated device is held by one client at a time: the client that
// attached it keeps it until it disconnects, and another client's attach is refused with a
// reason that names the holder. A client that stops reading its replies, or leaves a frame
// half sent, is dropped. Everything the server keeps for a client goes with its socket, so the
// memory in use does not grow with the number of clients served.

#include "sim/SimulatedMachine.h"

#include <QObject>
#include <QString>
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <unordered_map>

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

    // Receives a line for the operator when a client is refused or dropped. A client refused
    // again for the same reason (a tool retrying its attach) is told once, and how many times
    // more when it goes.
    void SetNoticeSink(std::function<void(const QString&)> sink) { notice_ = std::move(sink); }

    // Clients whose socket still exists (connected, or closed and not yet deleted). Safe to
    // call from any thread.
    std::size_t LiveClients() const { return liveClients_.load(); }

private:
    struct Client;

    bool ListenLocal(const QString& name);
    void Adopt(QIODevice* peer, const QString& where);
    void Forget(const QIODevice* peer);
    void OnReadable(Client& client);
    QByteArray Answer(Client& client, const QByteArray& body);
    void Refused(Client& client, const QString& reason);
    void TellRepeatedRefusals(Client& client);
    void Drop(Client& client, const QString& why);
    void Release(const Client& client);
    void Notice(const QString& text) const;

    std::shared_ptr<SimulatedMachine> machine_;
    QTcpServer* tcp_ = nullptr;
    QLocalServer* local_ = nullptr;
    QString address_;
    QString error_;
    std::function<void(const QString&)> notice_;
    // Owned here, by socket; a client is forgotten when its socket is destroyed.
    std::unordered_map<const QIODevice*, std::unique_ptr<Client>> clients_;
    std::atomic<std::size_t> liveClients_{0};
    std::array<const Client*, 2> holders_{}; // by link::ExchangeDevice
    int clientsSeen_ = 0;
};

} // namespace velmora::sim
