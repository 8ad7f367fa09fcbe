/*
 * Forwards listing, attaching and exchanging to a server over a local or TCP socket. SocketBackend
 * encodes a request and hands it to SocketChannel::Call, which queues it and blocks; the channel
 * thread takes jobs in order, connects when it has no socket, sends the frame and waits for one
 * answer body, which the backend decodes. Failures and malformed answers come out as an empty
 * list, no session or Gone.
 */
#include "link/socket/SocketBackend.h"

#include "link/socket/SocketFraming.h"

#include <QLocalSocket>
#include <QTcpSocket>
#include <future>

namespace velmora::link {

// Lives on the stack of Call, which stays blocked until the answer is set, so the queue can hold
// plain pointers.
struct SocketChannel::Job {
    QByteArray frame;
    std::promise<std::optional<QByteArray>> answer;
};

// Run uses the mutex, queue and stop flag as soon as it starts, so thread_ has to stay the last
// member declared.
SocketChannel::SocketChannel(DeviceChoice address)
    : address_(std::move(address)), thread_([this] { Run(); }) {}

SocketChannel::~SocketChannel() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

std::optional<QByteArray> SocketChannel::Call(const QByteArray& frame) {
    Job job{frame, {}};
    std::future<std::optional<QByteArray>> answer = job.answer.get_future();
    {
        std::lock_guard lock(mutex_);
        // A job queued after the thread has left Run would never be answered, and its caller would
        // block for good.
        if (stopping_) {
            return std::nullopt;
        }
        jobs_.push_back(&job);
    }
    wake_.notify_all();
    return answer.get(); // the channel thread answers every job, bounded by its time-outs
}

void SocketChannel::Run() {
    // The socket lives and dies on this thread.
    std::unique_ptr<QIODevice> socket;
    wire::FrameReader reader;
    const bool local = address_.kind == DeviceChoice::Kind::Local;
    const auto connectSocket = [&]() -> bool {
        if (local) {
            auto s = std::make_unique<QLocalSocket>();
            s->connectToServer(address_.name);
            if (!s->waitForConnected(kConnectTimeoutMs)) {
                return false;
            }
            socket = std::move(s);
        } else {
            auto s = std::make_unique<QTcpSocket>();
            s->connectToHost(address_.host, address_.port);
            if (!s->waitForConnected(kConnectTimeoutMs)) {
                return false;
            }
            // Turns off Nagle's algorithm, so a small request frame is not held back.
            s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            socket = std::move(s);
        }
        // Drops leftover bytes and the error state of the previous connection.
        reader = wire::FrameReader();
        return true;
    };
    const auto exchange = [&](const QByteArray& frame) -> std::optional<QByteArray> {
        if (!socket && !connectSocket()) {
            return std::nullopt;
        }
        socket->write(frame);
        // One deadline covers the whole answer: if the first bytes come after 1500 of the 2000 ms,
        // 500 ms remain for the rest. Connecting has its own limit before this.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs);
        while (true) {
            if (std::optional<QByteArray> body = reader.Next()) {
                return body;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // Zero or less is caught before the wait because Qt takes a timeout of -1 as waiting
            // without limit.
            if (reader.Error() || left.count() <= 0 ||
                !socket->waitForReadyRead(static_cast<int>(left.count()))) {
                socket.reset(); // a half-read answer would poison the next call
                return std::nullopt;
            }
            reader.Feed(socket->readAll());
        }
    };

    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        // An empty queue here means stopping; jobs queued before the stop are still answered
        // first.
        if (jobs_.empty()) {
            break;
        }
        Job* job = jobs_.front();
        jobs_.pop_front();
        // Unlocked during socket I/O so that other callers can queue meanwhile.
        lock.unlock();
        job->answer.set_value(exchange(job->frame));
        lock.lock();
    }
    lock.unlock();
    socket.reset();
}

SocketBackend::SocketBackend(DeviceChoice address) : channel_(std::move(address)) {}

std::vector<PresentDevice> SocketBackend::ListDevices() {
    const std::optional<QByteArray> body = channel_.Call(wire::EncodeList());
    if (!body) {
        return {};
    }
    return wire::DecodeListReply(*body).value_or(std::vector<PresentDevice>{});
}

std::optional<std::uint64_t> SocketBackend::AttachDevice(ExchangeDevice device) {
    const std::optional<QByteArray> body = channel_.Call(wire::EncodeAttach(device));
    if (!body) {
        lastRefusal_.clear();
        return std::nullopt;
    }
    // An accepted reply gives an empty reason, so this also clears an older refusal.
    lastRefusal_ = wire::AttachRefusalReason(*body).toStdString();
    return wire::DecodeAttachReply(*body).value_or(std::nullopt);
}

ExchangeAnswer SocketBackend::ExchangeWith(ExchangeDevice device, std::uint64_t session,
                                           std::size_t pair,
                                           std::span<const std::uint8_t> request) {
    const std::optional<QByteArray> body =
        channel_.Call(wire::EncodeExchange(device, session, pair, request));
    if (!body) {
        return {ExchangeAnswer::Outcome::Gone, {}, {}};
    }
    return wire::DecodeExchangeReply(*body).value_or(
        ExchangeAnswer{ExchangeAnswer::Outcome::Gone, {}, {}});
}

} // namespace velmora::link
