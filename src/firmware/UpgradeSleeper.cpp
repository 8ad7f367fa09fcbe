/*
 * Blocks the calling thread for at least the requested duration.
 */
#include "firmware/UpgradeSleeper.h"

#include <thread>

namespace velmora::firmware {

void ThreadSleeper::SleepFor(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

} // namespace velmora::firmware
