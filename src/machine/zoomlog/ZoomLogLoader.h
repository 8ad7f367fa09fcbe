#pragma once

// Reads a zoom log on a worker thread of its own, so that a window stays responsive while a long
// log is read: the progress and a cancel are atomics any thread may use, and the reading is
// handed over, once, to the function given to Start, on the worker thread (a window posts it to
// itself from there). Destroying the loader cancels a reading in progress and waits for it.

#include "machine/zoomlog/ZoomLogReader.h"

#include <functional>
#include <memory>
#include <thread>

namespace velmora::machine {

class ZoomLogLoader {
public:
    using Done = std::function<void(std::shared_ptr<ZoomLogReading> reading)>;

    ZoomLogLoader() = default;
    ~ZoomLogLoader();
    ZoomLogLoader(const ZoomLogLoader&) = delete;
    ZoomLogLoader& operator=(const ZoomLogLoader&) = delete;

    // Starts reading the log at path up to length bytes (the length taken when it was opened, so
    // that a log still growing gives no more samples than were made room for). A reading still in
    // progress is cancelled first.
    void Start(const QString& path, std::int64_t length, Done done);
    void Cancel() { progress_.cancel.store(true); }
    // The share read so far, 0 to 1.
    double Progress() const;
    bool Running() const { return running_.load(); }

private:
    void Join();

    ZoomLogProgress progress_;
    std::atomic<std::int64_t> length_{0};
    std::atomic<bool> running_{false};
    std::thread worker_;
};

} // namespace velmora::machine
