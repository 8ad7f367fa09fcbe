/*
 * Runs one ReadZoomLog at a time on a worker thread, sharing only atomics with the caller until
 * done receives the result.
 */
#include "machine/zoomlog/ZoomLogLoader.h"

#include <algorithm>

namespace velmora::machine {

ZoomLogLoader::~ZoomLogLoader() {
    Cancel();
    Join();
}

void ZoomLogLoader::Join() {
    if (worker_.joinable()) {
        worker_.join();
    }
}

void ZoomLogLoader::Start(const QString& path, std::int64_t length, Done done) {
    Cancel();
    // Joined before the cancel flag is cleared, or the old reading could miss it; assigning to a
    // joinable thread would also end the program.
    Join();
    progress_.cancel.store(false);
    progress_.bytesRead.store(0);
    length_.store(length);
    running_.store(true);
    worker_ = std::thread([this, path, length, done = std::move(done)] {
        auto reading = std::make_shared<ZoomLogReading>(ReadZoomLog(path, &progress_, length));
        // Cleared first, so done already sees Running() as false.
        running_.store(false);
        if (done) {
            done(std::move(reading));
        }
    });
}

double ZoomLogLoader::Progress() const {
    const std::int64_t length = length_.load();
    if (length <= 0) {
        return 0.0;
    }
    return std::clamp(static_cast<double>(progress_.bytesRead.load()) / static_cast<double>(length),
                      0.0, 1.0);
}

} // namespace velmora::machine
