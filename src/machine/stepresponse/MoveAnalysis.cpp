/*
 * Turns the sampler's records of commanded moves into figures. Poll drains the sampler into
 * capture_, which cuts the records into legs, and Measure analyses a finished leg and stores the
 * result in latest_ and measured_. The sampler is meant to run just while the capture wants
 * records, so a change to the capture is followed by FollowWanted or comes after a stop.
 */
#include "machine/stepresponse/MoveAnalysis.h"

#include <utility>

namespace velmora::machine {

void MoveAnalysis::SetAxis(int axis) {
    if (axis == axis_) {
        return;
    }
    sampler_.Stop();
    // Only the band carries over, so a leg half captured on the old axis is dropped. measured_
    // stays, as each entry holds its own axis.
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
    // Records read up to the fault are taken in before the leg is closed.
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

bool MoveAnalysis::SeenMoving() {
    if (capture_.Wanted() || !latest_) {
        return false;
    }
    // Dropping latest_ makes this true once per measurement; a second call returns false.
    latest_.reset();
    return true;
}

bool MoveAnalysis::Poll() {
    bool changed = false;
    batch_.clear();
    sampler_.Drain(batch_);
    for (const records::AxisTuningSample& record : batch_) {
        if (auto leg = capture_.Take(record)) {
            // Measure stands first so that it runs for each leg, even when changed is already
            // true.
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
    MeasuredMove move{axis_, *figures, {}, {}};
    move.errorMs.reserve(leg.records.size());
    move.errorCounts.reserve(leg.records.size());
    for (const records::AxisTuningSample& record : leg.records) {
        // Nanoseconds become seconds, then milliseconds from the command: a record at 2.5 s with
        // commandStart 2.4 lands at 100 ms, and records before the command are negative.
        move.errorMs.push_back((static_cast<double>(record.timeNs) * 1e-9 - figures->commandStart) *
                               1000.0);
        move.errorCounts.push_back(static_cast<double>(record.linPosErr));
    }
    if (measured_.size() == kMeasuredKept) {
        measured_.erase(measured_.begin());
    }
    measured_.push_back(std::move(move));
    latest_ = std::move(figures);
    return true;
}

std::vector<MeasuredMove> MoveAnalysis::TakeMeasured() {
    return std::exchange(measured_, {});
}

void MoveAnalysis::FollowWanted() {
    if (capture_.Wanted() && !sampler_.Running()) {
        sampler_.Start(axis_);
    } else if (!capture_.Wanted() && sampler_.Running()) {
        sampler_.Stop();
    }
}

} // namespace velmora::machine
