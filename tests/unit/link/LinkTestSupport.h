#pragma once

// Shared pieces of the link tests: a controller that answers through the scripted device
// (checking every check word against the value it handed out), a receiver that records the
// controller messages posted to it, and a bounded wait that keeps the event loop running.

#include "link/ReplyEvent.h"
#include "link/testing/ScriptedBackend.h"

#include <QObject>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace velmora::link::test {

inline constexpr std::uint16_t kVendor = 0x1D50;
inline constexpr std::uint16_t kProduct = 0x61A0;

// A controller present on candidate 0 with two bulk pipe pairs.
std::unique_ptr<testing::ScriptedBackend> MakeDevice();

// Answers every request like a controller: echoes category and code, sets the status byte and
// sizes the reply as the command expects. Requests whose check word does not match the current
// connection value are refused (status 0xEE) and counted.
class FakeController {
public:
    explicit FakeController(testing::ScriptedBackend& device);

    void SetOffer(std::uint32_t protocolLevel, std::uint32_t offered);
    // Status byte of the replies to category/code (0 unless set).
    void SetStatus(std::uint8_t category, std::uint8_t code, std::uint8_t status);
    // Replaces the answer to category/code entirely.
    void Override(std::uint8_t category, std::uint8_t code,
                  std::function<testing::ScriptedAnswer(std::span<const std::uint8_t>)> answer);
    void SetSilent(bool silent);

    std::uint32_t ConnectionValue() const { return value_.load(); }
    int BadCheckWords() const { return badCheckWords_.load(); }
    int Connects() const { return connects_.load(); }
    // The requests seen, in order.
    std::vector<std::vector<std::uint8_t>> Requests() const;

    static std::size_t ReplySizeOf(std::uint8_t category, std::uint8_t code);

private:
    testing::ScriptedAnswer Answer(std::span<const std::uint8_t> request);

    mutable std::mutex mutex_;
    std::uint32_t level_ = 4;
    std::uint32_t offered_ = 0x5EED1234;
    std::map<std::pair<int, int>, std::uint8_t> status_;
    std::map<std::pair<int, int>,
             std::function<testing::ScriptedAnswer(std::span<const std::uint8_t>)>>
        overrides_;
    std::vector<std::vector<std::uint8_t>> requests_;
    std::atomic<bool> silent_{false};
    std::atomic<std::uint32_t> value_{0};
    std::atomic<int> badCheckWords_{0};
    std::atomic<int> connects_{0};
};

// Records every controller message posted to it (type, status, copy of the reply).
class MessageSink : public QObject {
public:
    struct Message {
        int type = 0;
        std::uint8_t status = 0;
        std::vector<std::uint8_t> reply;
    };

    bool event(QEvent* e) override;
    const std::vector<Message>& Messages() const { return messages_; }
    int Count(int type) const;

private:
    std::vector<Message> messages_;
};

// Runs the event loop until done() holds or limit passes; returns done().
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::milliseconds(3000));

// Lets the event loop deliver what has been posted during window.
void Pump(std::chrono::milliseconds window);

} // namespace velmora::link::test
