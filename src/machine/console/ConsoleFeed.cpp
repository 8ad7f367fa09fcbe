#include "machine/console/ConsoleFeed.h"

#include <utility>

namespace velmora::machine {

ConsoleFeed::ConsoleFeed(LogPieceReader reader) : reader_(std::move(reader)) {}

ConsoleFeed::~ConsoleFeed() {
    Stop();
}

void ConsoleFeed::SetWanted(bool wanted) {
    {
        const std::lock_guard lock(mutex_);
        wanted_ = wanted;
        if (!wanted) {
            inbox_.clear();
        }
    }
    if (wanted && !stopped_ && !timer_.Running()) {
        timer_.Start(kLogPollPeriod, [this] { Tick(); });
        ++timerStarts_;
    }
}

bool ConsoleFeed::Wanted() const {
    const std::lock_guard lock(mutex_);
    return wanted_;
}

std::string ConsoleFeed::Take() {
    const std::lock_guard lock(mutex_);
    return std::exchange(inbox_, {});
}

void ConsoleFeed::Stop() {
    stopped_ = true;
    timer_.Stop();
    timer_.Join();
}

void ConsoleFeed::Tick() {
    // Every tick reads, wanted or not: a console opened again starts with the text of now, not
    // with what piled up in the controller while none was open.
    const std::optional<std::string> piece = reader_();
    reads_.fetch_add(1);
    if (!piece || piece->empty()) {
        return;
    }
    const std::lock_guard lock(mutex_);
    if (!wanted_) {
        return;
    }
    if (inbox_.size() + piece->size() > kInboxLimit) {
        overflowed_.fetch_add(piece->size());
        return;
    }
    inbox_ += *piece;
}

} // namespace velmora::machine
