/*
 * Serves framed requests from TCP and local socket peers against one simulated machine. A new
 * connection gets a Client record keyed by its socket; incoming bytes go through that record's
 * frame reader, and complete bodies go to Answer, which checks who holds the device before the
 * machine sees the request. The holders are raw pointers to these records, so Release must run
 * before a record is erased. Closing has two stages: the socket is scheduled for deletion, and the
 * record goes only when the socket is destroyed, so handlers still running keep a valid client.
 */
#include "sim/SimServer.h"

#include "link/socket/SocketFraming.h"
#include "sim/FrameServing.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTime>
#include <QTimer>
#include <QUrl>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace velmora::sim {

struct SimServer::Client {
    QIODevice* io = nullptr;
    QString name; // "client 2 (127.0.0.1:40312, connected at 16:31:02)"
    link::wire::FrameReader reader;
    QTimer frameTimer; // runs while a frame is half received
    // Set by Drop and never cleared: the record outlives the drop until its socket is destroyed,
    // and data signalled in between must be ignored.
    bool dropped = false;
    QString lastRefusal;    // the reason of the refusal last told
    int refusalsUntold = 0; // refused again for that reason since
};

namespace {

// The socket file a local server name stands for on this system (Unix: a name without a
// slash lives in the temporary folder).
QString LocalSocketPath(const QString& name) {
    return name.contains(QLatin1Char('/')) ? name : QDir::temp().filePath(name);
}

bool IsSocketFile(const QString& path) {
#ifdef Q_OS_UNIX
    // QFileInfo cannot tell a socket from a pipe or a device, so the file type is asked for.
    struct stat status {};
    // lstat examines a link itself, not its target, so a symbolic link counts as no socket even
    // when it points at one. A failed lstat also gives false, and ListenLocal then leaves the path
    // alone.
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISSOCK(status.st_mode);
#else
    Q_UNUSED(path);
    return true; // local servers are named pipes here, never files
#endif
}

// QIODevice has no abort, so the concrete socket type is looked up first. Aborting discards unsent
// data and closes at once, where an orderly close would wait on a peer that may have stopped
// reading.
void Abort(QIODevice* io) {
    if (auto* tcp = qobject_cast<QTcpSocket*>(io)) {
        tcp->abort();
    } else if (auto* local = qobject_cast<QLocalSocket*>(io)) {
        local->abort();
    }
}

} // namespace

SimServer::SimServer(std::shared_ptr<SimulatedMachine> machine, QObject* parent)
    : QObject(parent), machine_(std::move(machine)) {}

// The clients go before the sockets: the sockets are children of the listening servers, deleted
// by QObject once every connection to this server is gone, so none of them calls back.
SimServer::~SimServer() = default;

bool SimServer::ListenLocal(const QString& name) {
    const QString path = LocalSocketPath(name);
    // exists() follows links and is false for a dangling one, so isSymLink is asked as well.
    if (QFileInfo(path).exists() || QFileInfo(path).isSymLink()) {
        if (!IsSocketFile(path)) {
            error_ =
                QStringLiteral("%1 exists and is not a socket; refusing to replace it").arg(path);
            return false;
        }
        // A socket file alone does not show that a server is alive, so a connection is tried. If
        // one is made within 500 ms, the name is taken and its file must stay.
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(500)) {
            error_ = QStringLiteral("another server is listening on %1").arg(path);
            return false;
        }
        QLocalServer::removeServer(name); // a stale socket file of an earlier run
    }
    local_ = new QLocalServer(this);
    if (!local_->listen(name)) {
        error_ = local_->errorString();
        return false;
    }
    address_ = QStringLiteral("unix:") + local_->fullServerName();
    connect(local_, &QLocalServer::newConnection, this, [this] {
        // One signal may stand for several waiting peers, so the queue is emptied until it returns
        // null.
        while (QLocalSocket* peer = local_->nextPendingConnection()) {
            Adopt(peer, QStringLiteral("local socket"));
        }
    });
    return true;
}

bool SimServer::Listen(const QString& address) {
    if (address.startsWith(QLatin1String("unix:"))) {
        return ListenLocal(address.mid(5));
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
            // Turns off the delay TCP may add to small writes, so a short answer is not held back
            // to be merged with later data.
            peer->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            Adopt(
                peer,
                QStringLiteral("%1:%2").arg(peer->peerAddress().toString()).arg(peer->peerPort()));
        }
    });
    return true;
}

void SimServer::Adopt(QIODevice* peer, const QString& where) {
    // The record sits behind a unique_ptr, so its address stays fixed while the entry exists. The
    // handlers below and holders_ keep that raw address.
    Client* client = clients_.emplace(peer, std::make_unique<Client>()).first->second.get();
    liveClients_.store(clients_.size());
    client->io = peer;
    client->name = QStringLiteral("client %1 (%2, connected at %3)")
                       .arg(++clientsSeen_)
                       .arg(where, QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    client->frameTimer.setSingleShot(true);
    client->frameTimer.setInterval(kFrameTimeout);
    // Every call back into the server has the server as its context: a peer still connected
    // when the server goes is deleted with it and says "disconnected" from inside that
    // deletion, when nothing of the server may run any more. The calls hold the client by
    // pointer: it lives until its socket is destroyed, and the timer dies with it.
    connect(&client->frameTimer, &QTimer::timeout, this,
            [this, client] { Drop(*client, QStringLiteral("it left a frame half sent")); });
    connect(peer, &QIODevice::readyRead, this, [this, client] { OnReadable(*client); });
    connect(peer, &QObject::destroyed, this, [this, peer] { Forget(peer); });
    // Frees the devices as soon as the connection ends, without waiting for the socket's deletion.
    // Running after a Drop changes nothing: the devices are already free and a second deleteLater
    // has no further effect.
    const auto gone = [this, client] {
        Release(*client);
        client->frameTimer.stop();
        client->io->deleteLater();
    };
    if (auto* tcp = qobject_cast<QTcpSocket*>(peer)) {
        connect(tcp, &QTcpSocket::disconnected, this, gone);
    } else if (auto* local = qobject_cast<QLocalSocket*>(peer)) {
        connect(local, &QLocalSocket::disconnected, this, gone);
    }
}

// The destroyed signal comes from the QObject destructor, when the peer is no longer a usable
// socket, so the pointer serves only as a lookup key. Release comes before the erase, or holders_
// would keep a pointer to a freed record.
void SimServer::Forget(const QIODevice* peer) {
    const auto found = clients_.find(peer);
    if (found == clients_.end()) {
        return;
    }
    Release(*found->second);
    TellRepeatedRefusals(*found->second);
    clients_.erase(found);
    liveClients_.store(clients_.size());
}

void SimServer::OnReadable(Client& client) {
    if (client.dropped) {
        return;
    }
    QIODevice* peer = client.io;
    client.reader.Feed(peer->readAll());
    while (const std::optional<QByteArray> body = client.reader.Next()) {
        const QByteArray answer = Answer(client, *body);
        // An empty answer means ServeFrame rejected the body. The return is needed because Drop
        // has aborted the socket, and further frames must not be answered on it.
        if (answer.isEmpty()) {
            Drop(client, QStringLiteral("it sent a malformed request"));
            return;
        }
        peer->write(answer);
        // Checked after the write, so the reply that passes the limit of 1048576 bytes is already
        // queued when the client is dropped.
        if (peer->bytesToWrite() > kMaxQueuedReplyBytes) {
            Drop(client, QStringLiteral("it does not read its replies"));
            return;
        }
    }
    if (client.reader.Error()) {
        Drop(client, QStringLiteral("it sent an oversized frame"));
        return;
    }
    // A running timer is not restarted, so sending a frame one byte at a time gains a client no
    // extra time.
    if (!client.reader.HasPartialFrame()) {
        client.frameTimer.stop();
    } else if (!client.frameTimer.isActive()) {
        client.frameTimer.start();
    }
}

QByteArray SimServer::Answer(Client& client, const QByteArray& body) {
    const auto type = static_cast<link::wire::MessageType>(body.isEmpty() ? 0 : body[0]);
    const bool aimed =
        type == link::wire::MessageType::Attach || type == link::wire::MessageType::Exchange;
    // Byte 0 is the message type and byte 1 the device. A body without byte 1 gets index 2, the
    // size of holders_, which fails the range test below and leaves the verdict to ServeFrame.
    const std::size_t device =
        body.size() > 1 ? static_cast<std::uint8_t>(body[1]) : holders_.size();
    if (aimed && device < holders_.size()) {
        const Client* holder = holders_[device];
        if (type == link::wire::MessageType::Attach && holder != nullptr && holder != &client) {
            const QString reason =
                QStringLiteral("the simulated %1 is in use by %2")
                    .arg(device == 0 ? QStringLiteral("controller") : QStringLiteral("zoom device"),
                         holder->name);
            Refused(client, reason);
            return link::wire::EncodeAttachRefusal(reason);
        }
        // Also covers a device that nobody holds, since a null holder differs from the client. The
        // request never reaches the machine.
        if (type == link::wire::MessageType::Exchange && holder != &client) {
            link::ExchangeAnswer gone;
            gone.outcome = link::ExchangeAnswer::Outcome::Gone;
            return link::wire::EncodeExchangeReply(gone);
        }
    }
    const std::optional<QByteArray> answer = ServeFrame(*machine_, body);
    if (!answer) {
        return {};
    }
    // The client becomes the holder only after the machine's own reply decodes to a result; an
    // attach the machine turns down leaves holders_ unchanged.
    if (type == link::wire::MessageType::Attach) {
        const auto attached = link::wire::DecodeAttachReply(answer->mid(4));
        if (attached && *attached) {
            holders_[device] = &client;
        }
    }
    return *answer;
}

// Four refusals in a row for one reason give one notice at once and a count of 3, told when the
// reason changes or the client goes.
void SimServer::Refused(Client& client, const QString& reason) {
    if (reason == client.lastRefusal) {
        ++client.refusalsUntold;
        return;
    }
    TellRepeatedRefusals(client);
    client.lastRefusal = reason;
    Notice(QStringLiteral("refused %1: %2").arg(client.name, reason));
}

void SimServer::TellRepeatedRefusals(Client& client) {
    if (client.refusalsUntold > 0) {
        Notice(QStringLiteral("refused %1 %2 more time(s) for the same reason")
                   .arg(client.name)
                   .arg(client.refusalsUntold));
        client.refusalsUntold = 0;
    }
}

// The flag is set first because Abort can emit signals that re-enter the server. The record stays
// valid for the caller until Forget erases it.
void SimServer::Drop(Client& client, const QString& why) {
    if (client.dropped) {
        return;
    }
    client.dropped = true;
    TellRepeatedRefusals(client);
    Notice(QStringLiteral("dropped %1: %2").arg(client.name, why));
    Release(client);
    client.frameTimer.stop();
    Abort(client.io);
    client.io->deleteLater();
}

// Matches by address and clears whatever the client holds, even nothing, so the disconnect, Drop
// and Forget paths can each call it.
void SimServer::Release(const Client& client) {
    for (const Client*& holder : holders_) {
        if (holder == &client) {
            holder = nullptr;
        }
    }
}

void SimServer::Notice(const QString& text) const {
    if (notice_) {
        notice_(text);
    }
}

} // namespace velmora::sim
