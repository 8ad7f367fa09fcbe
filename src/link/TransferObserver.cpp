/*
 * Reads the system clock as whole nanoseconds, so successive values can step backwards when the
 * clock is set.
 */
#include "link/TransferObserver.h"

#include <chrono>

namespace velmora::link {

std::int64_t ObservedTimeNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace velmora::link
