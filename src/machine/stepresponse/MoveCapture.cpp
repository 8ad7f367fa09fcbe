/*
 * Works through the records one at a time: Take compares each with the one before to find a start,
 * appends it to the open leg, then tests whether that leg is over. At most one leg is open, and
 * whichever call ends it moves it out through Close. Commanded only arms the next start, so it has
 * to come before the record that shows the command leaving rest.
 */
#include "machine/stepresponse/MoveCapture.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace velmora::machine {

void MoveCapture::Commanded(std::optional<std::int32_t> target) {
    pending_ = true;
    pendingTarget_ = target;
    pendingSince_.reset();
}

std::optional<CapturedLeg> MoveCapture::Close(LegEnd end) {
    std::optional<CapturedLeg> leg = std::exchange(open_, std::nullopt);
    if (leg) {
        leg->end = end;
    }
    // The stamps belong to the leg just ended; kept, they could let the next leg count as settled
    // too early.
    bandSince_.reset();
    flagSince_.reset();
    return leg;
}

std::optional<CapturedLeg> MoveCapture::Take(const records::AxisTuningSample& record) {
    using records::AxisTuningSample;
    std::optional<CapturedLeg> finished;
    // The command leaves rest: after a record the controller reported not moving, it reports the
    // axis moving or the command changed (a jerk-limited start may not change it by a count in
    // the first record).
    const bool starts = last_ && (last_->loopFlags & AxisTuningSample::kLoopMoving) == 0 &&
                        ((record.loopFlags & AxisTuningSample::kLoopMoving) != 0 ||
                         record.linPosCmd != last_->linPosCmd);
    if (starts) {
        if (open_) {
            finished = Close(LegEnd::NextMove);
        }
        if (pending_ || cycling_) {
            open_ =
                CapturedLeg{{*last_}, pending_ ? pendingTarget_ : std::nullopt, LegEnd::Settled};
            legStart_ = last_->timeNs;
            pending_ = false;
            pendingTarget_.reset();
        }
    }
    // The wait runs on controller time, so it is counted from the first record after Commanded and
    // not from the call itself.
    if (pending_) {
        pendingSince_ = pendingSince_.value_or(record.timeNs);
        if (record.timeNs - *pendingSince_ >= kStartWaitNs) {
            pending_ = false;
        }
    }
    last_ = record;
    if (!open_) {
        return finished;
    }
    open_->records.push_back(record);
    const bool atRest = (record.loopFlags & AxisTuningSample::kLoopMoving) == 0;
    // Widened to 64 bits first, as the difference of two 32-bit positions may not fit in 32 bits.
    const bool inBand = atRest && static_cast<std::uint64_t>(std::abs(
                                      std::int64_t{record.linPosSrc} - record.linPosCmd)) <= band_;
    const bool flagged = (record.loopFlags & AxisTuningSample::kLoopSettled) != 0;
    bandSince_ = inBand ? bandSince_.value_or(record.timeNs) : std::optional<std::int64_t>();
    flagSince_ = flagged ? flagSince_.value_or(record.timeNs) : std::optional<std::int64_t>();
    // The later of the two stamps counts: in the band since 2.00 s and flagged since 2.03 s, the
    // leg closes at the first record from 2.53 s on.
    if (bandSince_ && flagSince_ &&
        record.timeNs - std::max(*bandSince_, *flagSince_) >= kSettledTailNs) {
        finished = Close(LegEnd::Settled);
    } else if (record.timeNs - legStart_ >= kLegCapNs) {
        finished = Close(LegEnd::TimeUp);
    }
    return finished;
}

std::optional<CapturedLeg> MoveCapture::Faulted() {
    pending_ = false;
    return Close(LegEnd::Fault);
}

std::optional<CapturedLeg> MoveCapture::Finish() {
    pending_ = false;
    return Close(LegEnd::TimeUp);
}

} // namespace velmora::machine
