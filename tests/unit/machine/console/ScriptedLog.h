#pragma once

// A controller log for the log readers' tests: pieces the test queues, read from the readers'
// timer threads (an empty piece when none is queued, a failed read when the test says so), and
// waiting on conditions those threads make true. Shared only under its lock.

#include "machine/console/LogPieces.h"

#include <QCoreApplication>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace velmora::machine::test {

class ScriptedLog {
public:
    void Queue(std::string piece) {
        const std::lock_guard lock(mutex_);
        pieces_.push_back(std::move(piece));
    }
    // Every read fails while set (the link is down).
    void SetFailing(bool failing) {
        const std::lock_guard lock(mutex_);
        failing_ = failing;
    }
    bool Drained() const {
        const std::lock_guard lock(mutex_);
        return pieces_.empty();
    }
    std::size_t Reads() const {
        const std::lock_guard lock(mutex_);
        return reads_;
    }
    LogPieceReader Reader() {
        return [this]() -> std::optional<std::string> {
            const std::lock_guard lock(mutex_);
            ++reads_;
            if (failing_) {
                return std::nullopt;
            }
            if (pieces_.empty()) {
                return std::string();
            }
            std::string piece = std::move(pieces_.front());
            pieces_.pop_front();
            return piece;
        };
    }

private:
    mutable std::mutex mutex_;
    std::deque<std::string> pieces_;
    std::size_t reads_ = 0;
    bool failing_ = false;
};

// Waits (pumping the event loop) until done(); the limit only keeps a broken build from hanging.
inline bool WaitUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace velmora::machine::test
