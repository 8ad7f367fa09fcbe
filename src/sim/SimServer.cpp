#include "sim/SimServer.h"

#include "link/socket/SocketFraming.h"
#include "sim/FrameServing.h"

#include <QHostAddress>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace velmora::sim {

SimServer::SimServer(std::shared_ptr<SimulatedMachine> machine, QObject* parent)
    : QObject(parent), machine_(std::move(machine)) {}

SimServer::~SimServer() = default;

bool SimServer::Listen(const QString& address) {
    if (address.startsWith(QLatin1String("unix:"))) {
        const QString name = address.mid(5);
        local_ = new QLocalServer(this);
        QLocalServer::removeServer(name); // a stale socket file of an earlier run
        if (!local_->listen(name)) {
            error_ = local_->errorString();
            return false;
        }
        address_ = QStringLiteral("unix:") + local_->fullServerName();
        connect(local_, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* peer = local_->nextPendingConnection()) {
                Adopt(peer);
            }
        });
        return true;
    }
    const QUrl url(address);
    const QHostAddress host(url.host());
    if (url.scheme() != QLatin1String("tcp") || host.isNull() || url.port() < 0) {
        error_ = QStringLiteral("expected tcp://127.0.0.1:PORT or unix:NAME, got ") + address;
        return false;
    }
    if (!host.isLoopback()) {
        error_ = QStringLiteral("refusing to listen on %1: only loopback addresses are served")
                     .arg(host.toString());
        return false;
    }
    tcp_ = new QTcpServer(this);
    if (!tcp_->listen(host, static_cast<quint16>(url.port()))) {
        error_ = tcp_->errorString();
        return false;
    }
    address_ = QStringLiteral("tcp://%1:%2").arg(host.toString()).arg(tcp_->serverPort());
    connect(tcp_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* peer = tcp_->nextPendingConnection()) {
            peer->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            Adopt(peer);
        }
    });
    return true;
}

void SimServer::Adopt(QIODevice* peer) {
    auto reader = std::make_shared<link::wire::FrameReader>();
    connect(peer, &QIODevice::readyRead, peer, [this, peer, reader] {
        reader->Feed(peer->readAll());
        while (const std::optional<QByteArray> body = reader->Next()) {
            const std::optional<QByteArray> answer = ServeFrame(*machine_, *body);
            if (!answer) {
                peer->close();
                return;
            }
            peer->write(*answer);
        }
        if (reader->error()) {
            peer->close();
        }
    });
    if (auto* tcp = qobject_cast<QTcpSocket*>(peer)) {
        connect(tcp, &QTcpSocket::disconnected, tcp, &QObject::deleteLater);
    } else if (auto* local = qobject_cast<QLocalSocket*>(peer)) {
        connect(local, &QLocalSocket::disconnected, local, &QObject::deleteLater);
    }
}

} // namespace velmora::sim
