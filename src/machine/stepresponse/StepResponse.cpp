/*
 * Cuts a stream of servo samples into move legs and measures them. Take compares the command with
 * the previous one: a run of equal values is rest, a change after rest opens a leg in leg_, and
 * the leg closes once settled at a new target or when the command departs again. Measure then
 * works from leg_ and the window alone. Samples must come in time order, and after a gap
 * RestartFrom has to begin the stream anew.
 */
#include "machine/stepresponse/StepResponse.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace velmora::machine {
namespace {

// The time the normalised response first reaches level, linear between samples.
std::optional<double> FirstReach(const std::vector<StepSample>& leg, double from, double step,
                                 double level) {
    double previousY = 0.0;
    for (std::size_t i = 0; i < leg.size(); ++i) {
        // Dividing by the signed step turns a downward move upright: from 1000 to 600, a position
        // of 960 gives -40 / -400 = 0.1.
        const double y = (leg[i].linPosSrc - from) / step;
        if (y >= level) {
            if (i == 0) {
                return leg[0].time;
            }
            // previousY is below level and y is not, so the divisor is above zero. For level 0.1,
            // a y of 0.05 at 10 ms and 0.15 at 12 ms gives share 0.5, so 11 ms.
            const double share = (level - previousY) / (y - previousY);
            return leg[i - 1].time + share * (leg[i].time - leg[i - 1].time);
        }
        previousY = y;
    }
    return std::nullopt;
}

} // namespace

void StepResponseTracker::Clear() {
    leg_.clear();
    last_.reset();
    sameCount_ = 0;
    rest_ = false;
    moving_ = false;
}

void StepResponseTracker::RestartFrom(const StepSample& sample) {
    Clear();
    if (sample.settled) {
        last_ = sample;
        sameCount_ = kRestSamples;
        rest_ = true;
    } else {
        Take(sample);
    }
}

std::optional<StepResponse> StepResponseTracker::Take(const StepSample& sample) {
    const bool same = last_ && last_->linPosCmd == sample.linPosCmd;
    sameCount_ = same ? sameCount_ + 1 : 1;
    std::optional<StepResponse> finished;
    if (!same && last_ && rest_) {
        // The command leaves rest: a leg at its target ends here, the next starts from its
        // last sample at rest.
        if (moving_) {
            finished = Measure();
        }
        // last_ still holds the sample before the change; it is overwritten below, so the leg must
        // be opened first.
        leg_.assign(1, *last_);
        rest_ = false;
        moving_ = true;
    }
    last_ = sample;
    if (moving_ || !leg_.empty()) {
        leg_.push_back(sample);
    }
    if (leg_.size() > kMaxLegSamples) {
        // With moving_ off and leg_ empty, nothing more is kept until the command next leaves
        // rest.
        moving_ = false;
        leg_.clear();
    }
    if (!rest_ && sameCount_ >= kRestSamples) {
        rest_ = true;
        if (!moving_) {
            leg_.clear(); // at rest before any move: nothing to measure yet
        }
    }
    if (moving_ && rest_ && sample.settled && leg_.front().linPosCmd != sample.linPosCmd) {
        finished = Measure();
        moving_ = false;
        leg_.clear();
    }
    return finished;
}

std::optional<StepResponse> StepResponseTracker::Finish() {
    std::optional<StepResponse> finished;
    // Unlike Take, this does not ask for the settled flag, so a leg that still rings gets its
    // figures too.
    if (moving_ && rest_ && leg_.front().linPosCmd != leg_.back().linPosCmd) {
        finished = Measure();
    }
    moving_ = false;
    leg_.clear();
    return finished;
}

StepResponse StepResponseTracker::Measure() const {
    StepResponse r;
    r.window = window_;
    r.start = leg_.front().time;
    r.end = leg_.back().time;
    r.from = leg_.front().linPosCmd;
    r.target = leg_.back().linPosCmd;
    const double from = r.from;
    const double step = static_cast<double>(r.target) - from;

    const auto t10 = FirstReach(leg_, from, step, 0.1);
    const auto t90 = FirstReach(leg_, from, step, 0.9);
    if (t10 && t90) {
        r.riseTime = *t90 - *t10;
    }
    double peak = 0.0;
    for (const StepSample& s : leg_) {
        peak = std::max(peak, (s.linPosSrc - from) / step - 1.0);
        // Taken in 64 bits because the magnitude of INT32_MIN, 2147483648, does not fit the field;
        // it is clipped to 2147483647.
        r.peakError = std::max(
            r.peakError, static_cast<std::int32_t>(std::min<std::int64_t>(
                             std::llabs(std::int64_t{s.linPosErr}), std::int64_t{INT32_MAX})));
    }
    r.overshootPercent = peak * 100.0;

    // The first sample from which every later one stays within the window.
    std::optional<std::size_t> inside;
    // Walking back from the end stops at the last sample outside the window, so an early pass
    // through the window does not count as settled.
    for (std::size_t i = leg_.size(); i-- > 0;) {
        const std::int64_t off = std::int64_t{leg_[i].linPosSrc} - r.target;
        if (static_cast<std::uint64_t>(std::llabs(off)) > window_) {
            break;
        }
        inside = i;
    }
    if (inside) {
        r.settlingTime = leg_[*inside].time - r.start;
    }
    return r;
}

QString StepResponseText(const StepResponse& response) {
    const QString rise = response.riseTime
                             ? QStringLiteral("%1 ms").arg(*response.riseTime * 1000.0, 0, 'f', 1)
                             : QStringLiteral("-");
    const QString settling =
        response.settlingTime
            ? QStringLiteral("Settling %1 ms").arg(*response.settlingTime * 1000.0, 0, 'f', 0)
            : QStringLiteral("not settled");
    return QStringLiteral("Rise %1  Overshoot %2 %  %3  Peak error %4 counts")
        .arg(rise)
        .arg(response.overshootPercent, 0, 'f', 1)
        .arg(settling)
        .arg(response.peakError);
}

} // namespace velmora::machine
