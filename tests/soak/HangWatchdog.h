#pragma once

// The soak's hang detector: a thread that ends the whole run, naming the scenario and how to
// repeat it, when one scenario takes longer than a generous limit. It is not a measure of
// speed: the limit is many times what a scenario takes on a loaded machine.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace velmora::soak {

class HangWatchdog {
public:
    explicit HangWatchdog(std::chrono::seconds limit);
    ~HangWatchdog();
    HangWatchdog(const HangWatchdog&) = delete;
    HangWatchdog& operator=(const HangWatchdog&) = delete;

    // Starts the limit for the scenario described (its seed and plan).
    void Arm(std::string scenario);
    void Disarm();

private:
    void Watch();

    std::chrono::seconds limit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    std::string scenario_;
    std::thread thread_;
};

} // namespace velmora::soak
