#pragma once

// The diagnostics console's log timer: one for the whole run. The first time a console is
// wanted it starts reading a piece of the controller's log every 50 ms on its own thread, and it
// keeps reading until the tool shuts down; while no console is wanted the pieces it reads are
// dropped. Pieces read for a console wait in an inbox (a bounded string under a lock) until the
// console's window takes them on the UI thread, so nothing but that lock is shared.

#include "machine/console/LogPieces.h"
#include "machine/polling/PeriodicTimer.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace velmora::machine {

class ConsoleFeed {
public:
    // A console that is not drained for this long loses the newest pieces, not the memory.
    static constexpr std::size_t kInboxLimit = 64 * 1024;

    explicit ConsoleFeed(LogPieceReader reader);
    ~ConsoleFeed();
    ConsoleFeed(const ConsoleFeed&) = delete;
    ConsoleFeed& operator=(const ConsoleFeed&) = delete;

    // Tools > Diagnostics Console: a console window was opened (true) or closed (false). The
    // timer starts with the first console and is never started twice; text waiting for a
    // closed console is dropped.
    void SetWanted(bool wanted);
    bool Wanted() const;

    // UI thread: the text read for the console since the last call, in the controller's bytes.
    std::string Take();

    // Ends the timer for good (the tool shuts down); waits for a read in progress.
    void Stop();

    bool TimerRunning() const { return timer_.Running(); }
    // How often the timer was started (at most once) and how many pieces it asked for.
    int TimerStarts() const { return timerStarts_; }
    std::uint64_t Reads() const { return reads_.load(); }
    // Bytes dropped because the inbox was full.
    std::uint64_t Overflowed() const { return overflowed_.load(); }

private:
    void Tick();

    LogPieceReader reader_;
    mutable std::mutex mutex_; // guards wanted_ and inbox_
    bool wanted_ = false;
    std::string inbox_;
    std::atomic<std::uint64_t> reads_{0};
    std::atomic<std::uint64_t> overflowed_{0};
    int timerStarts_ = 0;  // UI thread only
    bool stopped_ = false; // UI thread only
    // Last: it ends (and joins its thread) before the members the tick uses.
    PeriodicTimer timer_;
};

} // namespace velmora::machine
