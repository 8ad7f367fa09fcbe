// velmora-sim's server with more than one client: the device is held by one client at a time,
// clients that do not read or leave frames half sent are dropped, nothing of a client stays once
// it has gone, a tool retrying a refused attach is told once, and listening on a local socket
// path never removes a file that is not a stale socket.
#include "link/socket/SocketFraming.h"
#include "sim/SimBackend.h"
#include "sim/SimServer.h"
#include "sim/SimServerThread.h"
#include "support/TempDir.h"

#include <QFile>
#include <QLocalServer>
#include <QTcpSocket>
#include <QUrl>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace velmora::sim {
namespace {

// A blocking client of the server speaking the framing directly.
class RawClient {
public:
    explicit RawClient(const QString& address) {
        const QUrl url(address);
        socket_.connectToHost(url.host(), static_cast<quint16>(url.port()));
        connected_ = socket_.waitForConnected(3000);
    }

    bool Connected() const { return connected_; }
    QTcpSocket& Socket() { return socket_; }

    std::optional<QByteArray> Call(const QByteArray& frame) {
        socket_.write(frame);
        socket_.flush();
        while (true) {
            if (auto body = reader_.Next()) {
                return body;
            }
            if (!socket_.waitForReadyRead(3000)) {
                return std::nullopt;
            }
            reader_.Feed(socket_.readAll());
        }
    }

private:
    QTcpSocket socket_;
    link::wire::FrameReader reader_;
    bool connected_ = false;
};

class SimServerPeers : public ::testing::Test {
protected:
    void SetUp() override {
        address_ = server_.Listen(QStringLiteral("tcp://127.0.0.1:0"));
        ASSERT_FALSE(address_.isEmpty());
    }

    // Waits until the server has let go of every client (it sees a disconnect only when its
    // thread gets to it); the count it ended with.
    std::size_t LiveClientsOnceSettled() const {
        for (int wait = 0; wait < 1000 && server_.LiveClients() > 0; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return server_.LiveClients();
    }

    QStringList Notices() const {
        std::lock_guard lock(noticesMutex_);
        return notices_;
    }

    std::shared_ptr<SimulatedMachine> machine_ = MakeRealTimeMachine();
    mutable std::mutex noticesMutex_;
    QStringList notices_;
    SimServerThread server_{machine_, [this](const QString& line) {
                                std::lock_guard lock(noticesMutex_);
                                notices_.append(line);
                            }};
    QString address_;
};

TEST_F(SimServerPeers, ASecondClientIsRefusedAndTheFirstKeepsItsSession) {
    RawClient first(address_);
    ASSERT_TRUE(first.Connected());
    const auto attached = first.Call(link::wire::EncodeAttach(link::ExchangeDevice::Controller));
    ASSERT_TRUE(attached);
    const auto session = link::wire::DecodeAttachReply(*attached);
    ASSERT_TRUE(session && *session);

    for (int i = 0; i < 3; ++i) { // again and again: the holder never changes
        RawClient second(address_);
        ASSERT_TRUE(second.Connected());
        const auto refused =
            second.Call(link::wire::EncodeAttach(link::ExchangeDevice::Controller));
        ASSERT_TRUE(refused);
        EXPECT_EQ(link::wire::DecodeAttachReply(*refused),
                  std::optional<std::optional<std::uint64_t>>(std::optional<std::uint64_t>()));
        const QString reason = link::wire::AttachRefusalReason(*refused);
        EXPECT_TRUE(reason.contains(QStringLiteral("in use by client 1 (127.0.0.1:")))
            << reason.toStdString();
        // A guessed session gets nothing either.
        const std::uint8_t request[64] = {10, 3};
        const auto stolen = second.Call(link::wire::EncodeExchange(
            link::ExchangeDevice::Controller, **session, 0, std::span(request)));
        ASSERT_TRUE(stolen);
        EXPECT_EQ(link::wire::DecodeExchangeReply(*stolen)->outcome,
                  link::ExchangeAnswer::Outcome::Gone);
    }
    // The zoom device is a device of its own.
    RawClient zoomUser(address_);
    const auto zoom = zoomUser.Call(link::wire::EncodeAttach(link::ExchangeDevice::Zoom));
    ASSERT_TRUE(zoom);
    EXPECT_TRUE(link::wire::DecodeAttachReply(*zoom).value_or(std::nullopt).has_value());

    const std::uint8_t request[64] = {10, 3};
    const auto reply = first.Call(link::wire::EncodeExchange(link::ExchangeDevice::Controller,
                                                             **session, 0, std::span(request)));
    ASSERT_TRUE(reply);
    EXPECT_NE(link::wire::DecodeExchangeReply(*reply)->outcome,
              link::ExchangeAnswer::Outcome::Gone);

    first.Socket().disconnectFromHost();
    RawClient next(address_);
    bool taken = false;
    for (int attempt = 0; attempt < 50 && !taken; ++attempt) { // once the server saw it go
        const auto again = next.Call(link::wire::EncodeAttach(link::ExchangeDevice::Controller));
        taken = again && link::wire::DecodeAttachReply(*again).value_or(std::nullopt).has_value();
    }
    EXPECT_TRUE(taken) << "the device is free once its holder disconnected";
}

TEST_F(SimServerPeers, NothingOfAClientStaysOnceItHasGone) {
    {
        // Well-behaved clients, one that held the controller, one refused, one that left
        // half a frame behind; all gone.
        RawClient holder(address_);
        ASSERT_TRUE(holder.Call(link::wire::EncodeAttach(link::ExchangeDevice::Controller)));
        RawClient refused(address_);
        ASSERT_TRUE(refused.Call(link::wire::EncodeAttach(link::ExchangeDevice::Controller)));
        RawClient halfway(address_);
        ASSERT_TRUE(halfway.Connected());
        halfway.Socket().write(link::wire::EncodeList().repeated(3).chopped(2));
        halfway.Socket().flush();
        for (int i = 0; i < 50; ++i) {
            RawClient client(address_);
            ASSERT_TRUE(client.Call(link::wire::EncodeList())) << "client " << i;
        }
        EXPECT_GE(server_.LiveClients(), 1U);
    }
    EXPECT_EQ(LiveClientsOnceSettled(), 0U);

    // A client dropped by the server goes as well.
    RawClient slow(address_);
    ASSERT_TRUE(slow.Connected());
    slow.Socket().write(QByteArray("\x10\x00", 2));
    slow.Socket().flush();
    ASSERT_TRUE(slow.Socket().waitForDisconnected(
        static_cast<int>(SimServer::kFrameTimeout.count()) + 3000));
    EXPECT_EQ(LiveClientsOnceSettled(), 0U);
}

TEST_F(SimServerPeers, ARetriedAttachIsRefusedOnceInTheLog) {
    RawClient holder(address_);
    ASSERT_TRUE(holder.Call(link::wire::EncodeAttach(link::ExchangeDevice::Controller)));
    {
        RawClient retrying(address_); // a tool asks again and again on its one connection
        for (int attempt = 0; attempt < 20; ++attempt) {
            ASSERT_TRUE(retrying.Call(link::wire::EncodeAttach(link::ExchangeDevice::Controller)));
        }
        RawClient once(address_);
        ASSERT_TRUE(once.Call(link::wire::EncodeAttach(link::ExchangeDevice::Controller)));
    }
    holder.Socket().disconnectFromHost();
    ASSERT_EQ(LiveClientsOnceSettled(), 0U);

    const QStringList notices = Notices();
    ASSERT_EQ(notices.size(), 3) << notices.join('\n').toStdString();
    EXPECT_TRUE(notices[0].startsWith(QLatin1String("refused client 2 (")));
    EXPECT_TRUE(notices[0].contains(QLatin1String("in use by client 1 (")));
    // The second client's summary comes when it goes, after the third one's refusal or before.
    const QString summary = notices.filter(QStringLiteral("more time")).value(0);
    EXPECT_TRUE(summary.startsWith(QLatin1String("refused client 2 (")));
    EXPECT_TRUE(summary.endsWith(QLatin1String(" 19 more time(s) for the same reason")))
        << summary.toStdString();
    EXPECT_EQ(notices.filter(QStringLiteral("refused client 3 (")).size(), 1);
}

TEST(SimServerStop, ClientsStillAttachedWhenTheServerStopsAreClosed) {
    // The server goes while its clients hold both devices: their sockets are closed with it
    // and nothing of the half-destroyed server runs (the address sanitizer's build checks it).
    auto server = std::make_unique<SimServerThread>(MakeRealTimeMachine());
    const QString address = server->Listen(QStringLiteral("tcp://127.0.0.1:0"));
    ASSERT_FALSE(address.isEmpty());
    RawClient controller(address);
    RawClient zoom(address);
    for (auto [client, device] : {std::pair{&controller, link::ExchangeDevice::Controller},
                                  std::pair{&zoom, link::ExchangeDevice::Zoom}}) {
        const auto attached = client->Call(link::wire::EncodeAttach(device));
        ASSERT_TRUE(attached);
        ASSERT_TRUE(link::wire::DecodeAttachReply(*attached).value_or(std::nullopt).has_value());
    }
    server.reset();
    for (RawClient* client : {&controller, &zoom}) {
        EXPECT_TRUE(client->Socket().state() == QAbstractSocket::UnconnectedState ||
                    client->Socket().waitForDisconnected(3000));
    }
}

TEST_F(SimServerPeers, AClientThatDoesNotReadIsDropped) {
    RawClient greedy(address_);
    ASSERT_TRUE(greedy.Connected());
    const QByteArray many = link::wire::EncodeList().repeated(200000);
    bool dropped = false;
    for (int round = 0; round < 20 && !dropped; ++round) {
        greedy.Socket().write(many);
        while (greedy.Socket().bytesToWrite() > 0 && greedy.Socket().waitForBytesWritten(2000)) {
        }
        dropped = greedy.Socket().state() != QAbstractSocket::ConnectedState ||
                  greedy.Socket().waitForDisconnected(500);
    }
    EXPECT_TRUE(dropped);
}

TEST_F(SimServerPeers, AHalfSentFrameTimesOut) {
    RawClient slow(address_);
    ASSERT_TRUE(slow.Connected());
    slow.Socket().write(QByteArray("\x10\x00", 2)); // half a length field, then nothing
    slow.Socket().flush();
    EXPECT_TRUE(slow.Socket().waitForDisconnected(
        static_cast<int>(SimServer::kFrameTimeout.count()) + 3000));
}

TEST(SimServerListen, NeverRemovesAFileThatIsNotAStaleSocket) {
    test::TempDir dir;
    const QString plain = dir.File("notes.txt");
    {
        QFile file(plain);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    ASSERT_TRUE(QFile::link(plain, dir.File("link")));
    QLocalServer other; // a live server on a socket path
    ASSERT_TRUE(other.listen(dir.File("live.sock")));
    const struct {
        const char* name;
        QString path;
        const char* error;
    } cases[] = {
        {"regular file", plain, "is not a socket"},
        {"link to a file", dir.File("link"), "is not a socket"},
        {"folder", dir.Path(), "is not a socket"},
        {"live socket", dir.File("live.sock"), "another server is listening"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimServer server(MakeRealTimeMachine());
        EXPECT_FALSE(server.Listen(QStringLiteral("unix:") + c.path));
        EXPECT_TRUE(server.Error().contains(QLatin1String(c.error)))
            << server.Error().toStdString();
    }
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("keep me"));
    EXPECT_TRUE(QFile::exists(dir.File("link")));

    // A stale socket file (its server is gone, the file stayed) is replaced.
    const QByteArray stalePath = QFile::encodeName(dir.File("stale.sock"));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un name{};
    name.sun_family = AF_UNIX;
    std::memcpy(name.sun_path, stalePath.constData(), static_cast<std::size_t>(stalePath.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&name), sizeof name), 0);
    ::close(fd);
    SimServer server(MakeRealTimeMachine());
    EXPECT_TRUE(server.Listen(QStringLiteral("unix:") + dir.File("stale.sock")))
        << server.Error().toStdString();
}

} // namespace
} // namespace velmora::sim
