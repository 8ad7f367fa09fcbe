#pragma once

// Runs the periodic exchanges of the shown views off the UI thread. A poll set is a period and
// an ordered list of steps, registered under its owner's name; each set ticks on its own
// PeriodicTimer thread and runs its steps in order. Steps exchange with the controller and hand
// their replies on by posting (the link's reply dispatcher or the controller model), so the UI
// thread only ever sees finished replies. A step must not capture anything that dies before the
// scheduler: a removed set's tick may still be finishing on its thread.
//
// Pause and Resume serve the firmware upgrade's notice: paused sets keep their registration and
// restart on Resume; registering a set while paused starts it at once (a view that connects
// restarts its polling, as it always has).

#include "machine/polling/PeriodicTimer.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace velmora::machine {

class PollScheduler {
public:
    using Step = std::function<void()>;

    PollScheduler() = default;
    ~PollScheduler();
    PollScheduler(const PollScheduler&) = delete;
    PollScheduler& operator=(const PollScheduler&) = delete;

    // Registers owner's poll set, replacing the one it had; the first tick comes one period
    // from now. An empty list or a period that is not positive removes the set.
    void SetPollSet(const std::string& owner, std::chrono::milliseconds period,
                    std::vector<Step> steps);
    // Ends owner's set: no tick starts after this call and a tick in progress skips its steps
    // not yet begun. Does not wait for that tick.
    void RemovePollSet(const std::string& owner);
    bool HasPollSet(const std::string& owner) const;

    // Stops every set's ticking (a step in progress finishes) and keeps the registrations.
    void Pause();
    // Restarts every registered set.
    void Resume();
    bool Paused() const;

private:
    struct PollSet {
        std::chrono::milliseconds period{};
        std::shared_ptr<const std::vector<Step>> steps;
        std::unique_ptr<PeriodicTimer> timer;
    };

    static void Start(PollSet& set);
    // Stops set's timer and keeps it until its thread has ended.
    void RetireLocked(PollSet& set);
    void ReapLocked();

    mutable std::mutex mutex_;
    std::map<std::string, PollSet> sets_;
    std::vector<std::unique_ptr<PeriodicTimer>> retired_;
    bool paused_ = false;
};

} // namespace velmora::machine
