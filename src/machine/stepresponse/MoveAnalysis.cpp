#include "machine/stepresponse/MoveAnalysis.h"

namespace velmora::machine {

void MoveAnalysis::SetAxis(int axis) {
    if (axis == axis_) {
        return;
    }
    sampler_.Stop();
    capture_ = MoveCapture(capture_.Band());
    axis_ = axis;
    latest_.reset();
}

void MoveAnalysis::Commanded(std::optional<std::int32_t> target) {
    // What the sampler read before the move belongs to the capture first: the leg starts with the
    // last record at rest.
    Poll();
    capture_.Commanded(target);
    FollowWanted();
}

void MoveAnalysis::SetCycling(bool cycling) {
    if (cycling != capture_.Cycling()) {
        capture_.SetCycling(cycling);
        FollowWanted();
    }
}

void MoveAnalysis::Faulted() {
    if (!capture_.Wanted()) {
        return;
    }
    Poll();
    if (auto leg = capture_.Faulted()) {
        Measure(*leg);
    }
    FollowWanted();
}

void MoveAnalysis::Clear() {
    sampler_.Stop();
    capture_ = MoveCapture(capture_.Band());
    latest_.reset();
}

bool MoveAnalysis::Poll() {
    bool changed = false;
    batch_.clear();
    sampler_.Drain(batch_);
    for (const records::AxisTuningSample& record : batch_) {
        if (auto leg = capture_.Take(record)) {
            changed = Measure(*leg) || changed;
        }
    }
    FollowWanted();
    return changed;
}

bool MoveAnalysis::Measure(const CapturedLeg& leg) {
    auto figures = AnalyseStep(leg.records, capture_.Band(), leg.end, leg.commandedTarget);
    if (!figures) {
        return false;
    }
    latest_ = std::move(figures);
    return true;
}

void MoveAnalysis::FollowWanted() {
    if (capture_.Wanted() && !sampler_.Running()) {
        sampler_.Start(axis_);
    } else if (!capture_.Wanted() && sampler_.Running()) {
        sampler_.Stop();
    }
}

} // namespace velmora::machine
