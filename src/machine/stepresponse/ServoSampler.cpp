/*
 * A ring with one writer and one reader: Tick writes a record at head_, and Drain copies from
 * tail_ up to head_ before it gives those slots back. Both positions keep counting up and are
 * reduced modulo the ring size only to index. Start joins the previous timer thread before it
 * resets anything, so its own first Tick does not overlap one on the timer.
 */
#include "machine/stepresponse/ServoSampler.h"

#include "link/Commands.h"

#include <span>

namespace velmora::machine {

ServoSampler::ServoSampler(ReadSample read)
    : read_(std::move(read)), ring_(std::make_unique<records::AxisTuningSample[]>(kRingSize)) {}

// The timer's callback uses this object, so its thread has to be joined before the members are
// destroyed.
ServoSampler::~ServoSampler() {
    Stop();
}

bool ServoSampler::Start(int axis) {
    if (axis < 0 || axis > 2) {
        return false;
    }
    Stop();
    // The timer thread is joined: what is set here is seen by the next one from its start.
    axis_ = axis;
    lastStamp_.reset();
    head_.store(0);
    tail_.store(0);
    taken_.store(0);
    duplicates_.store(0);
    failed_.store(0);
    overflowed_.store(0);
    // The first read on the caller's thread: a move sent after Start is seen from rest.
    Tick();
    return timer_.Start(
        kPeriod, [this] { Tick(); }, TimerPriority::RealTime);
}

void ServoSampler::Stop() {
    timer_.Stop();
    timer_.Join();
}

void ServoSampler::Tick() {
    const std::optional<records::AxisTuningSample> sample = read_(axis_);
    if (!sample) {
        failed_.fetch_add(1);
        return;
    }
    // After Start the stamp is empty and equals no time, so the first record is taken whatever its
    // stamp.
    if (lastStamp_ == sample->timeNs) {
        duplicates_.fetch_add(1);
        return;
    }
    lastStamp_ = sample->timeNs;
    const std::uint64_t head = head_.load(std::memory_order_relaxed);
    // With head 8200 and tail 8 the ring is full. The acquire pairs with the release in Drain, so
    // a slot is reused only after it was copied out.
    if (head - tail_.load(std::memory_order_acquire) >= kRingSize) {
        overflowed_.fetch_add(1);
        return;
    }
    ring_[head % kRingSize] = *sample;
    // Released after the slot is written, so a Drain that sees the new head also sees the whole
    // record.
    head_.store(head + 1, std::memory_order_release);
    taken_.fetch_add(1);
}

void ServoSampler::Drain(std::vector<records::AxisTuningSample>& out) {
    const std::uint64_t head = head_.load(std::memory_order_acquire);
    std::uint64_t tail = tail_.load(std::memory_order_relaxed);
    for (; tail < head; ++tail) {
        out.push_back(ring_[tail % kRingSize]);
    }
    tail_.store(tail, std::memory_order_release);
}

ServoSampler::ReadSample ReadAxisSampleFrom(link::LinkContext& link) {
    // The link is held by reference and has to outlive the returned function.
    return [&link](int axis) -> std::optional<records::AxisTuningSample> {
        std::array<std::uint8_t, link::kLongReplySize> reply{};
        if (!link::CMD_READ_AXIS_FEEDBACK(link, reply)) {
            return std::nullopt;
        }
        return records::DecodeAxisTuningSample(
            std::span(reply)
                .subspan(records::AxisTuningSampleOffset(static_cast<std::size_t>(axis)))
                .first<records::AxisTuningSample::kSize>());
    };
}

} // namespace velmora::machine
