#pragma once

// Reads one axis's live servo record as fast as the link answers, on a PeriodicTimer thread of
// its own ticking every millisecond, while a test move is captured. A record whose controller
// time stamp equals the last one taken is the same record read again and is dropped. The
// records go into a fixed ring that one owner thread (the UI, or the command line) drains; the
// ring's two positions are atomics, so the timer thread and the owner share nothing else, and a
// ring the owner left full drops the newest records and counts them.

#include "link/records/AxisTuningSample.h"
#include "machine/polling/PeriodicTimer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora::link {
class LinkContext;
}

namespace velmora::machine {

class ServoSampler {
public:
    static constexpr std::chrono::milliseconds kPeriod{1};
    // Eight seconds of records at the period: the owner drains far more often.
    static constexpr std::size_t kRingSize = 8192;
    // One read of the axis's record; none when the exchange failed.
    using ReadSample = std::function<std::optional<records::AxisTuningSample>(int axis)>;

    explicit ServoSampler(ReadSample read);
    ~ServoSampler();
    ServoSampler(const ServoSampler&) = delete;
    ServoSampler& operator=(const ServoSampler&) = delete;

    // Starts reading axis (0..2) every period, from an empty ring; a sampler already running
    // is stopped first. The first record is read before it returns, on the calling thread, so a
    // move sent after Start is captured from rest. False for another axis number.
    bool Start(int axis);
    // Stops the timer and waits for a read in progress; the records taken stay to be drained.
    void Stop();
    bool Running() const { return timer_.Running() && !timer_.StopRequested(); }

    // Appends the records taken since the last drain to out, oldest first (owner thread).
    void Drain(std::vector<records::AxisTuningSample>& out);

    // Counts since the last Start.
    std::uint64_t Taken() const { return taken_.load(); }
    std::uint64_t Duplicates() const { return duplicates_.load(); }
    std::uint64_t FailedReads() const { return failed_.load(); }
    std::uint64_t Overflowed() const { return overflowed_.load(); }
    const PeriodicTimer& Timer() const { return timer_; }

private:
    void Tick();

    ReadSample read_;
    PeriodicTimer timer_;
    std::unique_ptr<records::AxisTuningSample[]> ring_;
    // Written by the timer thread only: the axis and the last stamp taken (set before it starts).
    int axis_ = 0;
    std::optional<std::int64_t> lastStamp_;
    std::atomic<std::uint64_t> head_{0}; // records written, by the timer thread
    std::atomic<std::uint64_t> tail_{0}; // records drained, by the owner
    std::atomic<std::uint64_t> taken_{0};
    std::atomic<std::uint64_t> duplicates_{0};
    std::atomic<std::uint64_t> failed_{0};
    std::atomic<std::uint64_t> overflowed_{0};
};

// The read of the axis's record over link (CMD_READ_AXIS_FEEDBACK, the reply kept rather than
// published to the views).
ServoSampler::ReadSample ReadAxisSampleFrom(link::LinkContext& link);

} // namespace velmora::machine
