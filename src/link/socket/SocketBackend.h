#pragma once

// The `socket` transport backend: the same byte exchanges as the in-process backend, carried to
// a velmora-sim in another process (or any program that speaks the framing of
// docs/simulator.md). A lost connection reads as the device being off the bus; the next
// listing reconnects.

#include "link/DeviceChoice.h"
#include "link/socket/ExchangeBackend.h"

#include <QByteArray>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace velmora::link {

// One connection to the server, usable from any thread: calls are queued to a thread of its
// own that owns the socket (Qt sockets belong to one thread) and waited for, bounded.
class SocketChannel {
public:
    static constexpr int kConnectTimeoutMs = 1000;
    static constexpr int kAnswerTimeoutMs = 2000;

    // address: a choice of kind Tcp or Local.
    explicit SocketChannel(DeviceChoice address);
    ~SocketChannel();
    SocketChannel(const SocketChannel&) = delete;
    SocketChannel& operator=(const SocketChannel&) = delete;

    // Sends one frame and returns the answer body; nothing when the server cannot be reached or
    // does not answer in time (the connection is then dropped and made again on the next call).
    std::optional<QByteArray> Call(const QByteArray& frame);

private:
    struct Job;
    void Run();

    DeviceChoice address_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job*> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

class SocketBackend final : public ExchangeBackend {
public:
    // address: a choice of kind Tcp or Local.
    explicit SocketBackend(DeviceChoice address);

    std::string LastOpenRefusal() const override { return lastRefusal_; }

private:
    std::vector<PresentDevice> ListDevices() override;
    std::optional<std::uint64_t> AttachDevice(ExchangeDevice device) override;
    ExchangeAnswer ExchangeWith(ExchangeDevice device, std::uint64_t session, std::size_t pair,
                                std::span<const std::uint8_t> request) override;

    SocketChannel channel_;
    std::string lastRefusal_; // set and read under the device class's open lock
};

} // namespace velmora::link
