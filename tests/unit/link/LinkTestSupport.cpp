/*
 * Simulates the controller's side of the link and collects what the link posts back. Requests
 * written to the scripted device reach FakeController::Answer, which records them, checks their
 * check word and builds a reply; a connect request also sets the value that later requests must
 * carry. Tests change the answers from their own thread while the link thread is asking, so the
 * settings sit behind a mutex or in atomics. In the other direction, controller messages reach
 * MessageSink through the Qt event loop, which WaitUntil and Pump keep running.
 */
#include "LinkTestSupport.h"

#include "link/CheckWord.h"
#include "link/ControllerMessages.h"

#include <QCoreApplication>
#include <QtEndian>
#include <thread>

namespace velmora::link::test {

std::unique_ptr<testing::ScriptedBackend> MakeDevice() {
    testing::ScriptedCandidate controller;
    controller.ids = {kVendor, kProduct};
    return std::make_unique<testing::ScriptedBackend>(
        std::vector<testing::ScriptedCandidate>{controller});
}

// The responder captures this, so the controller must stay alive, at the same address, for as long
// as the device may be asked.
FakeController::FakeController(testing::ScriptedBackend& device) {
    device.SetResponder(
        [this](std::size_t, std::span<const std::uint8_t> request) { return Answer(request); });
}

// Takes effect with the next connect request; the value in force stays until then.
void FakeController::SetOffer(std::uint32_t protocolLevel, std::uint32_t offered) {
    const std::lock_guard lock(mutex_);
    level_ = protocolLevel;
    offered_ = offered;
}

void FakeController::SetStatus(std::uint8_t category, std::uint8_t code, std::uint8_t status) {
    const std::lock_guard lock(mutex_);
    status_[{category, code}] = status;
}

void FakeController::Override(
    std::uint8_t category, std::uint8_t code,
    std::function<testing::ScriptedAnswer(std::span<const std::uint8_t>)> answer) {
    const std::lock_guard lock(mutex_);
    overrides_[{category, code}] = std::move(answer);
}

void FakeController::SetSilent(bool silent) {
    silent_.store(silent);
}

std::vector<std::vector<std::uint8_t>> FakeController::Requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
}

// Sizes are total reply bytes, header included. Pairs not listed get the short 32-byte reply,
// which still has room for the status byte.
std::size_t FakeController::ReplySizeOf(std::uint8_t category, std::uint8_t code) {
    if (category == 13) {
        return code == 10 ? 2044 : 508;
    }
    if (category == 11 && code == 19) {
        return 1020;
    }
    static const std::vector<std::pair<int, int>> longReplies{
        {10, 0},  {10, 1},  {10, 3},  {10, 30}, {11, 15}, {11, 20}, {11, 30}, {11, 32},
        {11, 38}, {11, 51}, {12, 30}, {12, 56}, {12, 70}, {14, 10}, {14, 30}};
    for (const auto& [cat, c] : longReplies) {
        if (cat == category && c == code) {
            return 508;
        }
    }
    return 32;
}

testing::ScriptedAnswer FakeController::Answer(std::span<const std::uint8_t> request) {
    const std::lock_guard lock(mutex_);
    // Recorded before the silence check, so unanswered requests show up in Requests() too.
    requests_.emplace_back(request.begin(), request.end());
    if (silent_.load()) {
        return testing::ScriptedAnswer::Silence();
    }
    const std::uint8_t category = request[0];
    const std::uint8_t code = request[1];
    // Overrides come before the check word test, so they also answer requests with a wrong one and
    // leave the counter alone. They run with mutex_ held and must not call the methods that lock
    // it.
    if (const auto it = overrides_.find({category, code}); it != overrides_.end()) {
        return it->second(request);
    }
    std::vector<std::uint8_t> reply(ReplySizeOf(category, code), 0);
    reply[0] = category;
    reply[1] = code;
    const bool isConnect = category == 10 && code == 0;
    // A connect request is checked against 0 even on a reconnect, since the previous value ends
    // with the old connection.
    const std::uint32_t expectedValue = isConnect ? 0 : value_.load();
    if (!HasValidCheckWord(request, expectedValue)) {
        badCheckWords_.fetch_add(1);
        reply[3] = 0xEE;
        return testing::ScriptedAnswer::Reply(std::move(reply));
    }
    if (isConnect) {
        connects_.fetch_add(1);
        qToLittleEndian<std::uint32_t>(level_, reply.data() + 12);
        qToLittleEndian<std::uint32_t>(offered_, reply.data() + 16);
        // Mirrors the rule the link applies to the same two fields: level 4 with offer 0 stores
        // 0xFFFFFFFF, level 3 with offer 0 stores 0.
        value_.store(level_ >= 4 && offered_ == 0 ? 0xFFFFFFFFu : offered_);
        return testing::ScriptedAnswer::Reply(std::move(reply));
    }
    if (const auto it = status_.find({category, code}); it != status_.end()) {
        reply[3] = it->second;
    }
    return testing::ScriptedAnswer::Reply(std::move(reply));
}

bool MessageSink::event(QEvent* e) {
    const ReplyEvent* reply = ReceiveControllerMessage(e);
    if (reply == nullptr) {
        return QObject::event(e);
    }
    // Copies the reply bytes, because the event that holds them does not outlive its delivery.
    messages_.push_back(
        {reply->Message(), reply->Status(), {reply->Reply().begin(), reply->Reply().end()}});
    return true;
}

int MessageSink::Count(int type) const {
    int n = 0;
    for (const auto& m : messages_) {
        n += m.type == type ? 1 : 0;
    }
    return n;
}

// Call it on the thread that owns the sink, as posted events are delivered there. The condition is
// tested before the deadline, so one that already holds succeeds even with a zero limit.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void Pump(std::chrono::milliseconds window) {
    // The condition never holds, so the wait always lasts the whole window.
    WaitUntil([] { return false; }, window);
}

} // namespace velmora::link::test
